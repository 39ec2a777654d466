#include "assets/pak_archive.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "pak_archive_test_util.h"

namespace {

using paktest::Exists;
using paktest::MakePack;
using paktest::PackFile;
using paktest::ReadFile;
using paktest::ScopedWorkDir;
using paktest::WriteFile;

struct PakCase {
  const char* title;
  // Builds the pack; gets the temporary root (the working directory's parent) for cases that
  // name paths outside the working directory.
  std::function<std::string(const std::string& root)> pack;
  std::function<void(const std::string& root)> before;  // lays files down before extraction
  bool extracted;                                       // what Extract returns
  std::vector<PackFile> written;                        // expected names and contents, in order
  std::vector<std::string> absent;                      // relative to the root: never created
  const char* message;                                  // expected in stderr; nullptr: stderr empty
  bool dataRemains;                                     // "data" still there after Cleanup
  std::function<void(const std::string& root)> after;   // checks after Cleanup: the user's files
};

void MakeData() { ASSERT_EQ(mkdir("data", 0777), 0); }

// The user's own file at an entry's name, or something planted on the way to it.
PakCase Refused(const char* title, std::function<void(const std::string& root)> before,
                std::function<void(const std::string& root)> after, const char* message = "\"data/x\" already exists") {
  return {title,
          [](const std::string&) { return MakePack({{"data/a", "first"}, {"data/x", "new"}, {"data/z", "last"}}); },
          before, false, {}, {"work/data/a", "work/data/z"}, message, true, after};
}

std::vector<PakCase> Cases() {
  std::vector<PakCase> cases;
  cases.push_back({"only the magic", [](const std::string&) { return MakePack({}); }, nullptr, true, {}, {}, nullptr,
                   false, nullptr});
  cases.push_back({"stray bytes after the last entry end it cleanly",
                   [](const std::string&) { return MakePack({{"data/a.png", "xyz"}}) + std::string("\x05\x00\x00", 3); },
                   nullptr, true, {{"data/a.png", "xyz"}}, {}, nullptr, false, nullptr});
  cases.push_back({"an empty entry is an empty file",
                   [](const std::string&) { return MakePack({{"data/empty", ""}, {"data/b", "b"}}); }, nullptr, true,
                   {{"data/empty", ""}, {"data/b", "b"}}, {}, nullptr, false, nullptr});
  cases.push_back({"a name repeated in the pack is written once, with the later data",
                   [](const std::string&) { return MakePack({{"data/a", "old"}, {"data/b", "b"}, {"data/a", "new"}}); },
                   nullptr, true, {{"data/b", "b"}, {"data/a", "new"}}, {}, nullptr, false, nullptr});
  cases.push_back({"names outside data/ are skipped and the entries after them stay in step",
                   [](const std::string& root) {
                     return MakePack({{"../up.txt", "climb"},
                                      {"data/first", "1"},
                                      {root + "/absolute.txt", "abs"},
                                      {"data/../escape.txt", "climb"},
                                      {"data/x/../../escape2.txt", "climb"},
                                      {"other/file", "outside"},
                                      {"top.txt", "outside"},
                                      {"", "empty name"},
                                      {"data/", "directory"},
                                      {"data//double", "empty part"},
                                      {"data/./dot", "dot part"},
                                      {std::string("data/nul\0../x", 13), "zero byte"},
                                      {"data/last", "2"}});
                   },
                   nullptr, true, {{"data/first", "1"}, {"data/last", "2"}},
                   {"up.txt", "absolute.txt", "work/escape.txt", "escape2.txt", "work/other", "work/top.txt",
                    "work/data/nul"},
                   "does not lie inside data/", false, nullptr});
  cases.push_back({"a long name of 250 bytes is read as such",
                   [](const std::string&) { return MakePack({{"data/" + std::string(245, 'n'), "long"}}); }, nullptr,
                   true, {{"data/" + std::string(245, 'n'), "long"}}, {}, nullptr, false, nullptr});
  cases.push_back({"an output file that cannot be created is reported and skipped",
                   [](const std::string&) { return MakePack({{"data/missing/x", "x"}, {"data/y", "y"}}); }, nullptr,
                   true, {{"data/y", "y"}}, {"work/data/missing"}, "cannot create \"data/missing/x\"", false, nullptr});
  cases.push_back({"an entry cut short writes nothing and ends the extraction",
                   [](const std::string&) {
                     std::string pack = MakePack({{"data/a", "aaa"}});
                     return pack + paktest::SizeField(100) + '\x06' + "data/b" + std::string(10, 'b');
                   },
                   nullptr, true, {{"data/a", "aaa"}}, {"work/data/b"}, "\"data/b\" is cut short", false, nullptr});
  cases.push_back({"an entry cut short in its name ends the extraction",
                   [](const std::string&) { return MakePack({{"data/a", "aaa"}}) + paktest::SizeField(1) + "\x09" "da"; },
                   nullptr, true, {{"data/a", "aaa"}}, {}, "cut short in its name", false, nullptr});
  cases.push_back({"a skipped entry cut short ends the extraction",
                   [](const std::string&) { return MakePack({{"data/a", "a"}}) + paktest::SizeField(50) + "\x03" "../"; },
                   nullptr, true, {{"data/a", "a"}}, {}, "is cut short", false, nullptr});
  cases.push_back({"a data folder that was there before stays, with the user's files in it",
                   [](const std::string&) { return MakePack({{"data/a", "a"}}); },
                   [](const std::string&) {
                     MakeData();
                     WriteFile("data/foreign", "mine");
                   },
                   true, {{"data/a", "a"}}, {}, nullptr, true,
                   [](const std::string&) { EXPECT_EQ(ReadFile("data/foreign"), "mine"); }});
  cases.push_back({"an empty data folder that was there before is not removed",
                   [](const std::string&) { return MakePack({{"data/a", "a"}}); }, [](const std::string&) { MakeData(); },
                   true, {{"data/a", "a"}}, {}, nullptr, true, nullptr});
  {
    std::vector<PackFile> many;
    for (int i = 0; i < PAK_MAX_ENTRIES; ++i) many.push_back({"data/f" + std::to_string(i), std::to_string(i * 7)});
    cases.push_back({"as many entries as the limit are all written and removed",
                     [many](const std::string&) { return MakePack(many); }, nullptr, true, many, {}, nullptr, false,
                     nullptr});
    // One more, even an empty one outside data/, and nothing is written: the limit is checked
    // before "data" is made.
    cases.push_back({"one entry more than the limit is refused before anything is written",
                     [many](const std::string&) { return MakePack(many) + MakePack({{"", ""}}).substr(19); }, nullptr,
                     false, {}, {"work/data"}, "data.pak: holds more than 512 entries", false, nullptr});
  }

  // Anything already standing at a name stops the extraction before the first file, and stays.
  cases.push_back(Refused(
      "the user's own file", [](const std::string&) { MakeData(), WriteFile("data/x", "mine"); },
      [](const std::string&) { EXPECT_EQ(ReadFile("data/x"), "mine"); }));
  cases.push_back(Refused(
      "a symbolic link to a file outside",
      [](const std::string& root) {
        WriteFile(root + "/target.txt", "keep");
        MakeData();
        ASSERT_EQ(symlink((root + "/target.txt").c_str(), "data/x"), 0);
      },
      [](const std::string& root) {
        EXPECT_EQ(ReadFile(root + "/target.txt"), "keep");
        char target[512] = {};
        EXPECT_GT(readlink("data/x", target, sizeof target - 1), 0) << "the link itself stays";
      }));
  cases.push_back(Refused(
      "a dangling symbolic link",
      [](const std::string& root) {
        MakeData();
        ASSERT_EQ(symlink((root + "/nowhere").c_str(), "data/x"), 0);
      },
      [](const std::string& root) {
        EXPECT_FALSE(Exists(root + "/nowhere"));
        EXPECT_TRUE(Exists("data/x"));
      }));
  cases.push_back(Refused(
      "a hard link to a file outside",
      [](const std::string& root) {
        WriteFile(root + "/target.txt", "keep");
        MakeData();
        ASSERT_EQ(link((root + "/target.txt").c_str(), "data/x"), 0);
      },
      [](const std::string& root) {
        EXPECT_EQ(ReadFile(root + "/target.txt"), "keep");
        EXPECT_EQ(ReadFile("data/x"), "keep");
      }));
  cases.push_back(Refused(
      "a directory", [](const std::string&) { MakeData(), mkdir("data/x", 0777); },
      [](const std::string&) {
        struct stat info;
        EXPECT_TRUE(lstat("data/x", &info) == 0 && S_ISDIR(info.st_mode));
      }));
  cases.push_back({"a linked directory below data is not entered",
                   [](const std::string&) { return MakePack({{"data/y", "y"}, {"data/sub/x", "new"}}); },
                   [](const std::string& root) {
                     mkdir((root + "/elsewhere").c_str(), 0777);
                     MakeData();
                     ASSERT_EQ(symlink((root + "/elsewhere").c_str(), "data/sub"), 0);
                   },
                   false, {}, {"elsewhere/x", "work/data/y"}, "\"data/sub/x\" already exists", true, nullptr});
  cases.push_back({"data itself as a symbolic link is not used",
                   [](const std::string&) { return MakePack({{"data/x", "new"}}); },
                   [](const std::string& root) {
                     mkdir((root + "/elsewhere").c_str(), 0777);
                     ASSERT_EQ(symlink((root + "/elsewhere").c_str(), "data"), 0);
                   },
                   false, {}, {"elsewhere/x"}, "cannot use \"data\" as the output folder: it is a symbolic link", true,
                   nullptr});
  cases.push_back({"data as a plain file is not used",
                   [](const std::string&) { return MakePack({{"data/x", "new"}}); },
                   [](const std::string&) { WriteFile("data", "mine"); }, false, {}, {}, "Not a directory", true,
                   [](const std::string&) { EXPECT_EQ(ReadFile("data"), "mine"); }});
  return cases;
}

TEST(PakArchive, ExtractAndCleanupCases) {
  for (const PakCase& c : Cases()) {
    SCOPED_TRACE(c.title);
    ScopedWorkDir dir;
    const std::string& root = dir.root();
    if (c.before) c.before(root);
    WriteFile("data.pak", c.pack(root));

    PakArchive pak;
    testing::internal::CaptureStderr();
    const bool extracted = pak.Extract("data.pak");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(extracted, c.extracted);
    if (c.message == nullptr) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      EXPECT_NE(err.find("data.pak: "), std::string::npos) << err;
    }

    ASSERT_EQ(pak.names.size(), c.written.size());
    for (size_t i = 0; i < c.written.size(); ++i) {
      EXPECT_EQ(pak.names[i], c.written[i].name);
      struct stat info;
      ASSERT_EQ(lstat(c.written[i].name.c_str(), &info), 0) << c.written[i].name;
      EXPECT_TRUE(S_ISREG(info.st_mode)) << c.written[i].name;
      EXPECT_EQ(ReadFile(c.written[i].name), c.written[i].data) << c.written[i].name;
    }
    for (const std::string& path : c.absent) EXPECT_FALSE(Exists(root + "/" + path)) << path;

    pak.Cleanup();
    for (const PackFile& e : c.written) EXPECT_FALSE(Exists(e.name)) << e.name;
    for (const std::string& path : c.absent) EXPECT_FALSE(Exists(root + "/" + path)) << path;
    EXPECT_EQ(Exists("data"), c.dataRemains);
    if (c.after) c.after(root);
  }
}

// The parser alone, on bytes: where each entry's data lies and what is wrong with it.
TEST(PakParser, EntriesOffsetsAndStates) {
  struct Expected {
    std::string name;
    size_t offset;
    uint32_t size;
    PakEntryState state;
  };
  struct {
    const char* title;
    std::string pack;
    std::vector<Expected> entries;
  } const cases[] = {
      {"shorter than the magic", "Grumblox", {}},
      {"only the magic", MakePack({}), {}},
      {"two entries", MakePack({{"data/a", "xy"}, {"data/bb", ""}}),
       {{"data/a", 19 + 5 + 6, 2, PAK_ENTRY_OK}, {"data/bb", 19 + 13 + 5 + 7, 0, PAK_ENTRY_OK}}},
      {"three stray bytes", MakePack({{"data/a", "x"}}) + "abc", {{"data/a", 30, 1, PAK_ENTRY_OK}}},
      {"a size field and nothing more", MakePack({}) + paktest::SizeField(3), {{"", 0, 3, PAK_ENTRY_NAME_CUT_SHORT}}},
      {"a name cut short", MakePack({}) + paktest::SizeField(3) + "\x07" "dat", {{"dat", 0, 3, PAK_ENTRY_NAME_CUT_SHORT}}},
      {"data cut short", MakePack({}) + paktest::SizeField(4000000000u) + "\x06" "data/a" "xyz",
       {{"data/a", 30, 4000000000u, PAK_ENTRY_DATA_CUT_SHORT}}},
      {"an outside name is read past", MakePack({{"/etc/x", "12345"}, {"data/a", "z"}}),
       {{"/etc/x", 30, 5, PAK_ENTRY_OUTSIDE_DATA}, {"data/a", 46, 1, PAK_ENTRY_OK}}},
      {"a repeated name", MakePack({{"data/a", "1"}, {"data/a", "2"}}),
       {{"data/a", 30, 1, PAK_ENTRY_REPEATED}, {"data/a", 42, 1, PAK_ENTRY_OK}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::vector<PakEntry> got =
        ParsePak(reinterpret_cast<const uint8_t*>(c.pack.data()), c.pack.size());
    ASSERT_EQ(got.size(), c.entries.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.entries[i].name) << i;
      EXPECT_EQ(got[i].state, c.entries[i].state) << i;
      EXPECT_EQ(got[i].size, c.entries[i].size) << i;
      if (got[i].state == PAK_ENTRY_OK) {
        EXPECT_EQ(got[i].offset, c.entries[i].offset) << i;
        EXPECT_EQ(c.pack.substr(got[i].offset, got[i].size).size(), got[i].size) << i;
      }
    }
  }
}

// A pack that cannot be read is refused before "data" is created: missing, not a regular file
// (a FIFO would block a plain open for good), or larger than the limit.
TEST(PakArchive, UnreadablePacksAreRefusedAndCreateNothing) {
  struct {
    const char* title;
    std::function<void()> make;
    const char* message;
  } const cases[] = {
      {"missing", [] {}, "data.pak: cannot read the pack: cannot open: No such file or directory\n"},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("data.pak", 0666), 0); }, "data.pak: cannot read the pack: is a FIFO, not a regular file\n"},
      {"a directory", [] { ASSERT_EQ(mkdir("data.pak", 0777), 0); },
       "data.pak: cannot read the pack: is a directory, not a regular file\n"},
      {"too large",
       [] { ASSERT_EQ(truncate((WriteFile("data.pak", MakePack({})), "data.pak"), MAX_PACK_BYTES + 1), 0); },
       "data.pak: cannot read the pack: file of 67108865 bytes is larger than the limit of 67108864 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScopedWorkDir dir;
    c.make();
    PakArchive pak;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pak.Extract("data.pak"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_TRUE(pak.names.empty());
    EXPECT_FALSE(Exists("data"));
  }
}

std::promise<void>* waitingPromise = nullptr;

// A second program in the same folder never mixes with the first: it waits while the first
// holds "data" and refuses after its limit, or goes on once the first has cleaned up (and
// removed the folder it created, which the waiter then makes anew).
TEST(PakArchive, SecondExtractionWaitsForTheFirstOrRefuses) {
  ScopedWorkDir dir;
  WriteFile("one.pak", MakePack({{"data/a", "one"}}));
  WriteFile("two.pak", MakePack({{"data/b", "two"}}));
  PakArchive first;
  ASSERT_TRUE(first.Extract("one.pak"));

  PakArchive second;
  second.lockWaitMilliseconds = 100;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(second.Extract("two.pak"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("two.pak: \"data\" is in use by another program in this folder; waiting"), std::string::npos) << err;
  EXPECT_NE(err.find("still in use by another program in this folder after"), std::string::npos) << err;
  EXPECT_FALSE(Exists("data/b"));
  EXPECT_EQ(ReadFile("data/a"), "one");

  second.lockWaitMilliseconds = 20000;
  bool extracted = false;
  std::promise<void> waiting;
  waitingPromise = &waiting;
  pakHooks.waiting = [] { waitingPromise->set_value(); };
  testing::internal::CaptureStderr();
  std::thread waiter([&] { extracted = second.Extract("two.pak"); });
  waiting.get_future().wait();  // the second has found "data" held and waits for it
  EXPECT_FALSE(Exists("data/b")) << "the second wrote while the first held data";
  first.Cleanup();
  waiter.join();
  pakHooks.waiting = nullptr;
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(extracted);
  EXPECT_FALSE(Exists("data/a"));
  EXPECT_EQ(ReadFile("data/b"), "two");
  second.Cleanup();
  EXPECT_FALSE(Exists("data")) << "the second created data anew, so it removes it";
}

// ---- a run killed during its extraction, and the run after it ----

int killAfterFiles = 0;
int readyFd = -1;

// Extracts data.pak in a child process and kills it with SIGKILL once `files` files are
// written: what `kill -9` or a power cut during start-up leaves behind (no handler runs).
void KillDuringExtraction(int files) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  killAfterFiles = files;
  readyFd = ready[1];
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    pakHooks.written = [](int created) {
      if (created != killAfterFiles) return;
      if (write(readyFd, "x", 1) != 1) _exit(4);
      for (;;) pause();
    };
    PakArchive pak;
    (void)pak.Extract("data.pak");
    _exit(3);  // never reached while the hook holds it
  }
  close(ready[1]);
  char byte;
  const ssize_t got = read(ready[0], &byte, 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child ended before writing " << files << " files: status " << status;
  ASSERT_TRUE(Exists(std::string("data/") + PAK_JOURNAL_NAME));
}

// The next run cleans up after a killed one: it removes the files the journal lists that still
// hold exactly the pack's bytes, then the journal, says so in one line and unpacks. Whatever
// else stands there stays the user's and is refused as always: a listed file that was changed,
// every file when there is no journal, something of the user's at the journal's name.
TEST(PakArchive, NextRunCleansUpAfterAKilledOneAndLeavesTheUsersFiles) {
  const std::string pack = MakePack({{"data/a", "aaa"}, {"data/b", "bbb"}, {"data/c", "ccc"}});
  const std::string journal = std::string("data/") + PAK_JOURNAL_NAME;
  struct {
    const char* title;
    std::function<void()> before;   // before the killed run
    int killedAfter;                // files written when it was killed; 0: no killed run
    std::function<void()> between;  // between the killed run and the next
    bool extracted;
    std::vector<const char*> said;  // each in stderr
    int lines;                      // on stderr
    std::vector<PackFile> stay;     // the user's files, still there after the next run's Cleanup
    bool dataRemains;
  } const cases[] = {
      {"killed after two files: the next run removes them and data/, and unpacks", nullptr, 2, nullptr, true,
       {"data.pak: cleaned up after an earlier run in this folder that did not finish: removed 2 files it had "
        "unpacked\n"},
       1, {}, false},
      {"data/ was there before the killed run: it stays", [] { MakeData(); }, 3, nullptr, true,
       {"removed 3 files it had unpacked"}, 1, {}, true},
      {"a listed file the user changed stays and is refused", nullptr, 2, [] { WriteFile("data/a", "mine"); }, false,
       {"removed 1 file it had unpacked; 1 file it listed differs from the pack and was left, \"data/a\" first\n",
        "data.pak: \"data/a\" already exists and is not this program's"},
       2, {{"data/a", "mine"}}, true},
      {"without the journal the same bytes are the user's", nullptr, 2, [] { unlink(("data/" + std::string(PAK_JOURNAL_NAME)).c_str()); },
       false, {"data.pak: \"data/a\" already exists and is not this program's"}, 1,
       {{"data/a", "aaa"}, {"data/b", "bbb"}}, true},
      {"the user's own file at the journal's name is refused", [] { MakeData(), WriteFile("data/.unpack-journal", "notes"); },
       0, nullptr, false, {"data.pak: \"data/.unpack-journal\" already exists and is not this program's"}, 1,
       {{"data/.unpack-journal", "notes"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScopedWorkDir dir;
    WriteFile("data.pak", pack);
    if (c.before) c.before();
    if (c.killedAfter > 0) KillDuringExtraction(c.killedAfter);
    if (c.between) c.between();

    PakArchive next;
    testing::internal::CaptureStderr();
    EXPECT_EQ(next.Extract("data.pak"), c.extracted);
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* s : c.said) EXPECT_NE(err.find(s), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << err;
    if (c.extracted) {
      EXPECT_EQ(next.names, (std::vector<std::string>{"data/a", "data/b", "data/c"}));
      EXPECT_EQ(ReadFile("data/c"), "ccc");
    }
    next.Cleanup();
    for (const PackFile& f : c.stay) EXPECT_EQ(ReadFile(f.name), f.data) << f.name;
    for (const char* name : {"data/a", "data/b", "data/c", journal.c_str()}) {
      bool kept = false;
      for (const PackFile& f : c.stay) kept = kept || f.name == name;
      if (!kept) {
        EXPECT_FALSE(Exists(name)) << name;
      }
    }
    EXPECT_EQ(Exists("data"), c.dataRemains);
  }
}

// A write that fails (a full disk; here the file size limit, which fails writes the same way)
// ends the extraction with one line naming the cause, and everything written so far, the
// journal included, is removed. The limit is set in a child process and SIGXFSZ keeps its
// default action there: the extraction itself must turn it into a failed write.
TEST(PakArchiveDeathTest, FileSizeLimitIsOneLineAndLeavesNothing) {
  // Past the limit of 50000 bytes: the second file, or the journal itself (the list of 210
  // long names); the line on stderr stays below the limit.
  std::vector<PackFile> longNames;
  for (int i = 0; i < 210; ++i) longNames.push_back({"data/" + std::string(240, 'n') + std::to_string(i), "x"});
  struct {
    std::string pack;
    const char* message;
  } const cases[] = {
      {MakePack({{"data/small", "s"}, {"data/big", std::string(100000, 'b')}, {"data/z", "z"}}),
       "^data\\.pak: cannot write \"data/big\": File too large \\(the file size limit, ulimit -f\\); "
       "nothing was unpacked\n$"},
      {MakePack(longNames),
       "^data\\.pak: cannot write in \"data\": File too large \\(the file size limit, ulimit -f\\); "
       "nothing was unpacked\n$"},
  };
  for (const auto& c : cases) {
    ScopedWorkDir dir;
    WriteFile("data.pak", c.pack);
    EXPECT_EXIT(
        {
          signal(SIGXFSZ, SIG_DFL);
          struct rlimit small;
          small.rlim_cur = 50000;
          small.rlim_max = RLIM_INFINITY;
          if (setrlimit(RLIMIT_FSIZE, &small) != 0) std::exit(2);
          PakArchive pak;
          std::exit(pak.Extract("data.pak") ? 0 : 3);
        },
        testing::ExitedWithCode(3), c.message);
    EXPECT_FALSE(Exists("data"));
  }
}

// A folder the program may not write in is reported with the real cause, once. The check runs
// as an unprivileged user (root writes anywhere), in a child process.
TEST(PakArchiveDeathTest, ReadOnlyFolderNamesTheRealCause) {
  struct {
    bool dataThere;  // a read-only data/ of the user's, else a read-only working folder
    const char* message;
  } const cases[] = {
      {false, "^data.pak: cannot create the folder \"data\": Permission denied\n$"},
      {true, "^data.pak: cannot write in \"data\": Permission denied; nothing was unpacked\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataThere);
    ScopedWorkDir dir;
    WriteFile("data.pak", MakePack({{"data/a", "a"}, {"data/b", "b"}}));
    ASSERT_EQ(chmod(dir.root().c_str(), 0755), 0);
    if (c.dataThere) {
      ASSERT_EQ(mkdir("data", 0555), 0);
    }
    ASSERT_EQ(chmod(".", 0555), 0);
    EXPECT_EXIT(
        {
          if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(2);
          PakArchive pak;
          std::exit(pak.Extract("data.pak") ? 0 : 3);
        },
        testing::ExitedWithCode(3), c.message);
    EXPECT_EQ(Exists("data"), c.dataThere);
    EXPECT_FALSE(Exists("data/a"));
    chmod(".", 0755);
  }
}

TEST(PakArchive, ProcessWideHookRemovesTheActiveArchivesFiles) {
  ScopedWorkDir dir;
  WriteFile("data.pak", MakePack({{"data/a", "a"}, {"data/b", "b"}}));
  {
    PakArchive pak;
    ASSERT_TRUE(pak.Extract("data.pak"));
    ASSERT_TRUE(Exists("data/b"));
    CleanupExtractedFiles();
    EXPECT_FALSE(Exists("data/a"));
    EXPECT_FALSE(Exists("data/b"));
    EXPECT_FALSE(Exists("data"));
    // The archive's own Cleanup afterwards finds nothing left and does no harm.
    pak.Cleanup();
  }
  // No archive is active any more: the hook does nothing, and a new data/ is left alone.
  mkdir("data", 0777);
  CleanupExtractedFiles();
  EXPECT_TRUE(Exists("data"));
}

TEST(PakArchive, NameRule) {
  struct {
    const char* name;
    bool inside;
  } const cases[] = {
      {"data/a.png", true},  {"data/sub/a", true},     {"data/..a", true},     {"data/a..", true},
      {"data", false},       {"data/", false},         {"data/a/", false},     {"data//a", false},
      {"data/.", false},     {"data/..", false},       {"data/a/../b", false}, {"/data/a", false},
      {"./data/a", false},   {"Data/a", false},        {"datax/a", false},     {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PakNameInsideData(c.name, std::strlen(c.name)), c.inside) << c.name;
}

}  // namespace
