#include "assets/pak_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pak_archive_test_util.h"

namespace {

using paktest::Exists;
using paktest::MakePack;
using paktest::PakEntry;
using paktest::ReadFile;
using paktest::ScopedWorkDir;
using paktest::WriteFile;

struct PakCase {
  const char* title;
  // Builds the pack; gets the temporary root (the working directory's parent) for cases that
  // name paths outside the working directory.
  std::function<std::string(const std::string& root)> pack;
  std::function<void(const std::string& root)> before;  // lays files down before extraction
  std::vector<PakEntry> written;                        // expected names and contents, in order
  std::vector<std::string> absent;                      // relative to the root: never created
  const char* message;                                  // expected in stderr; nullptr: stderr empty
  bool dataRemains;                                     // "data" still there after Cleanup
  std::function<void(const std::string& root)> after;   // extra checks after Cleanup
};

std::vector<PakCase> Cases() {
  std::vector<PakCase> cases;
  cases.push_back({"only the magic", [](const std::string&) { return MakePack({}); }, nullptr, {}, {}, nullptr, false,
                   nullptr});
  cases.push_back({"stray bytes after the last entry end it cleanly",
                   [](const std::string&) { return MakePack({{"data/a.png", "xyz"}}) + std::string("\x05\x00\x00", 3); },
                   nullptr, {{"data/a.png", "xyz"}}, {}, nullptr, false, nullptr});
  cases.push_back({"an empty entry is an empty file",
                   [](const std::string&) { return MakePack({{"data/empty", ""}, {"data/b", "b"}}); }, nullptr,
                   {{"data/empty", ""}, {"data/b", "b"}}, {}, nullptr, false, nullptr});
  cases.push_back({"an existing file is overwritten and then removed",
                   [](const std::string&) { return MakePack({{"data/old.txt", "new"}}); },
                   [](const std::string&) {
                     mkdir("data", 0777);
                     WriteFile("data/old.txt", "previous, longer contents");
                   },
                   {{"data/old.txt", "new"}}, {}, nullptr, false, nullptr});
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
                   nullptr, {{"data/first", "1"}, {"data/last", "2"}},
                   {"up.txt", "absolute.txt", "work/escape.txt", "escape2.txt", "work/other", "work/top.txt",
                    "work/data/nul"},
                   "does not lie inside data/", false, nullptr});
  cases.push_back({"a long name of 250 bytes is read as such",
                   [](const std::string&) { return MakePack({{"data/" + std::string(245, 'n'), "long"}}); }, nullptr,
                   {{"data/" + std::string(245, 'n'), "long"}}, {}, nullptr, false, nullptr});
  cases.push_back({"a symbolic link at data/x is replaced, not written through",
                   [](const std::string&) { return MakePack({{"data/x", "new"}}); },
                   [](const std::string& root) {
                     WriteFile(root + "/target.txt", "keep");
                     mkdir("data", 0777);
                     ASSERT_EQ(symlink((root + "/target.txt").c_str(), "data/x"), 0);
                   },
                   {{"data/x", "new"}}, {}, nullptr, false,
                   [](const std::string& root) { EXPECT_EQ(ReadFile(root + "/target.txt"), "keep"); }});
  cases.push_back({"a hard link at data/x is replaced, not written through",
                   [](const std::string&) { return MakePack({{"data/x", "new"}}); },
                   [](const std::string& root) {
                     WriteFile(root + "/target.txt", "keep");
                     mkdir("data", 0777);
                     ASSERT_EQ(link((root + "/target.txt").c_str(), "data/x"), 0);
                   },
                   {{"data/x", "new"}}, {}, nullptr, false,
                   [](const std::string& root) { EXPECT_EQ(ReadFile(root + "/target.txt"), "keep"); }});
  cases.push_back({"data itself as a symbolic link is not used",
                   [](const std::string&) { return MakePack({{"data/x", "new"}}); },
                   [](const std::string& root) {
                     mkdir((root + "/elsewhere").c_str(), 0777);
                     ASSERT_EQ(symlink((root + "/elsewhere").c_str(), "data"), 0);
                   },
                   {}, {"elsewhere/x"}, "output directory", true, nullptr});
  cases.push_back({"a linked directory below data is not entered",
                   [](const std::string&) { return MakePack({{"data/sub/x", "new"}, {"data/y", "y"}}); },
                   [](const std::string& root) {
                     mkdir((root + "/elsewhere").c_str(), 0777);
                     mkdir("data", 0777);
                     ASSERT_EQ(symlink((root + "/elsewhere").c_str(), "data/sub"), 0);
                   },
                   {{"data/y", "y"}}, {"elsewhere/x"}, "cannot create \"data/sub/x\"", true, nullptr});
  cases.push_back({"an output file that cannot be created is reported and skipped",
                   [](const std::string&) { return MakePack({{"data/missing/x", "x"}, {"data/y", "y"}}); }, nullptr,
                   {{"data/y", "y"}}, {"work/data/missing"}, "cannot create \"data/missing/x\"", false, nullptr});
  cases.push_back({"an entry cut short writes nothing and ends the extraction",
                   [](const std::string&) {
                     std::string pack = MakePack({{"data/a", "aaa"}});
                     return pack + paktest::SizeField(100) + '\x06' + "data/b" + std::string(10, 'b');
                   },
                   nullptr, {{"data/a", "aaa"}}, {"work/data/b"}, "\"data/b\" is cut short", false, nullptr});
  cases.push_back({"an entry cut short in its name ends the extraction",
                   [](const std::string&) { return MakePack({{"data/a", "aaa"}}) + paktest::SizeField(1) + "\x09" "da"; },
                   nullptr, {{"data/a", "aaa"}}, {}, "cut short in its name", false, nullptr});
  cases.push_back({"a skipped entry cut short ends the extraction",
                   [](const std::string&) { return MakePack({{"data/a", "a"}}) + paktest::SizeField(50) + "\x03" "../"; },
                   nullptr, {{"data/a", "a"}}, {}, "is cut short", false, nullptr});
  cases.push_back({"a file not from the pack keeps data in place",
                   [](const std::string&) { return MakePack({{"data/a", "a"}}); },
                   [](const std::string&) {
                     mkdir("data", 0777);
                     WriteFile("data/foreign", "mine");
                   },
                   {{"data/a", "a"}}, {}, nullptr, true,
                   [](const std::string&) { EXPECT_EQ(ReadFile("data/foreign"), "mine"); }});
  {
    std::vector<PakEntry> many;
    for (int i = 0; i < 300; ++i) many.push_back({"data/f" + std::to_string(i), std::to_string(i * 7)});
    cases.push_back({"more entries than the reserved 128 are all recorded and removed",
                     [many](const std::string&) { return MakePack(many); }, nullptr, many, {}, nullptr, false, nullptr});
  }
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
    bool opened = pak.Extract("data.pak");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    if (c.message == nullptr) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      EXPECT_NE(err.find("data.pak: "), std::string::npos) << err;
    }

    ASSERT_EQ(pak.count, static_cast<int32_t>(c.written.size()));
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
    for (const PakEntry& e : c.written) EXPECT_FALSE(Exists(e.name)) << e.name;
    for (const std::string& path : c.absent) EXPECT_FALSE(Exists(root + "/" + path)) << path;
    EXPECT_EQ(Exists("data"), c.dataRemains);
    if (c.after) c.after(root);
  }
}

TEST(PakArchive, MissingPackIsReportedAndCreatesNothing) {
  ScopedWorkDir dir;
  PakArchive pak;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(pak.Extract("data.pak"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("data.pak: cannot open the pack: No such file or directory"), std::string::npos) << err;
  EXPECT_EQ(pak.count, 0);
  EXPECT_FALSE(Exists("data"));
}

// A stream whose size cannot be asked (memory, pipe) finds a cut-short entry only while
// copying it: the half-written file must still be removed.
TEST(PakArchive, CutShortEntryOnAStreamLeavesNoPartialFile) {
  ScopedWorkDir dir;
  std::string pack = MakePack({{"data/a", "aaa"}}) + paktest::SizeField(200000) + '\x06' + "data/b" +
                     std::string(100000, 'b');
  std::FILE* stream = fmemopen(pack.data(), pack.size(), "rb");
  ASSERT_NE(stream, nullptr);
  PakArchive pak;
  testing::internal::CaptureStderr();
  pak.ExtractFrom(stream, "stream");
  std::string err = testing::internal::GetCapturedStderr();
  std::fclose(stream);
  EXPECT_NE(err.find("stream: entry 1 \"data/b\" is cut short"), std::string::npos) << err;
  ASSERT_EQ(pak.count, 1);
  EXPECT_FALSE(Exists("data/b"));
  pak.Cleanup();
  EXPECT_FALSE(Exists("data"));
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
