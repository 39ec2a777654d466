// The start-up's guards: stop signals while the pack's files exist, and running out of memory.
#include "app/startup_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "assets/pak_archive.h"
#include "assets/pak_archive_test_util.h"
#include "platform/program_name.h"

namespace {

using paktest::Exists;
using paktest::MakePack;
using paktest::ScopedWorkDir;
using paktest::WriteFile;

// SIGINT, SIGTERM, SIGHUP and SIGQUIT while the files exist: the handler the start-up
// installs removes them (and the folder this run created), then the signal ends the process.
TEST(PakArchive, StopSignalsRemoveTheExtractedFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    ScopedWorkDir dir;
    WriteFile("data.pak", MakePack({{"data/a", "a"}, {"data/b", "b"}}));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const struct rlimit noCore = {0, 0};  // SIGQUIT would leave a core file behind
      setrlimit(RLIMIT_CORE, &noCore);
      ExtractionSignalGuard guard;
      PakArchive pak;
      if (!pak.Extract("data.pak")) _exit(3);
      if (write(ready[1], "x", 1) != 1) _exit(4);
      for (;;) pause();
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_TRUE(Exists("data/b"));
    kill(child, sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_FALSE(Exists("data/a"));
    EXPECT_FALSE(Exists("data"));
  }
}

void ExtractThenAllocateTooMuch() {
  PakArchive pak;
  if (!pak.Extract("data.pak")) std::exit(3);
  ExitOnOutOfMemory();
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = rlim_t{4} << 30;  // far below the request
  setrlimit(RLIMIT_AS, &limit);
  volatile char* huge = new char[size_t{1} << 40];
  huge[0] = 1;
  std::exit(4);
}

// Out of memory is one line and status 1, and the extracted files go first. The address
// sanitizer's allocator reports a failed allocation itself instead of calling the handler.
TEST(StartUpGuardDeathTest, OutOfMemoryIsAMessageAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer handles failed allocations itself";
#endif
  ScopedWorkDir dir;
  WriteFile("data.pak", MakePack({{"data/a", "a"}}));
  EXPECT_EXIT(ExtractThenAllocateTooMuch(), testing::ExitedWithCode(1),
              std::string("^") + ProgramName() + ": out of memory\n$");
  EXPECT_FALSE(Exists("data/a"));
  EXPECT_FALSE(Exists("data"));
}

}  // namespace
