#include "app/startup_guard.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "assets/pak_archive.h"
#include "platform/program_name.h"
#include "platform/win32.h"

namespace {

const int STOP_SIGNALS[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Async-signal-safe: the removal only unlinks, and SA_RESETHAND has restored the default action,
// so the signal raised again (delivered when the handler returns) ends the process with it.
void RemoveFilesAndStop(int signal) {
  RemoveExtractedFilesFromSignal();
  raise(signal);
}

// Made when the handler is installed: nothing is allocated once memory has run out.
char outOfMemoryLine[128];

void OutOfMemory() {
  ssize_t ignored = write(STDERR_FILENO, outOfMemoryLine, std::strlen(outOfMemoryLine));
  (void)ignored;
  CleanupExtractedFiles();
  ExitProcess(1);
}

}  // namespace

ExtractionSignalGuard::ExtractionSignalGuard() {
  struct sigaction action = {};
  action.sa_handler = RemoveFilesAndStop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : STOP_SIGNALS) sigaddset(&action.sa_mask, s);
  for (int i = 0; i < 4; ++i) sigaction(STOP_SIGNALS[i], &action, &previous_[i]);
}

ExtractionSignalGuard::~ExtractionSignalGuard() {
  for (int i = 0; i < 4; ++i) sigaction(STOP_SIGNALS[i], &previous_[i], nullptr);
}

void ExitOnOutOfMemory() {
  std::snprintf(outOfMemoryLine, sizeof outOfMemoryLine, "%s: out of memory\n", ProgramName());
  std::set_new_handler(OutOfMemory);
}
