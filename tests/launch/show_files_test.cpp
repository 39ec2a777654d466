// Where the programs look for the show's files, where a run folder may go, and the removal of a
// run folder: the pieces of an installed run that can go wrong without a whole show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/show_constants.h"
#include "launch/show_files.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with everything in it.
struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "launch-test-XXXXXX").string();
    path = mkdtemp(&pattern[0]);
  }
  ~Scratch() {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(path);
  }
  void Put(const std::string& name, const std::string& text = "x") const {
    fs::create_directories((path / name).parent_path());
    std::ofstream(path / name) << text;
  }
};

// Sets or unsets an environment variable for the scope.
struct Env {
  std::string name;
  std::string old;
  bool had;
  Env(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
    if (had) old = std::getenv(n);
    if (value) setenv(n, value, 1); else unsetenv(n);
  }
  ~Env() {
    if (had) setenv(name.c_str(), old.c_str(), 1); else unsetenv(name.c_str());
  }
};

TEST(ShowFiles, InstalledFoldersAreFoundFromTheProgramsBinFolder) {
  const auto folders = InstalledDataFolders("/opt/show/bin");
  ASSERT_GE(folders.size(), 1u);
  EXPECT_EQ(folders[0], "/opt/show/share/borvindalesk-invitation");  // "bin/../share/..." written plainly
  for (size_t i = 1; i < folders.size(); ++i) EXPECT_NE(folders[i], folders[0]);  // no repeats
  EXPECT_EQ(InstalledDataFolders("").size(), folders.size() - 1);  // unknown executable: the built-in one only
}

// Both files, as readable regular files, make a source; either name, as anything, makes the
// working folder the show's own (it then reports a bad file itself).
TEST(ShowFiles, WhatCountsAsHoldingTheFiles) {
  Scratch s;
  const std::string dir = s.path.string();
  EXPECT_FALSE(HoldsShowFiles(dir));
  EXPECT_FALSE(HasEitherShowFile(dir));
  fs::create_directory(s.path / MUSIC_PATH);  // a folder by the soundtrack's name
  EXPECT_TRUE(HasEitherShowFile(dir));
  s.Put(PACK_PATH);
  EXPECT_FALSE(HoldsShowFiles(dir));
  fs::remove(s.path / MUSIC_PATH);
  fs::create_symlink(s.path / "nowhere", s.path / MUSIC_PATH);  // a dangling link
  EXPECT_TRUE(HasEitherShowFile(dir));
  EXPECT_FALSE(HoldsShowFiles(dir));
  fs::remove(s.path / MUSIC_PATH);
  s.Put(MUSIC_PATH);
  EXPECT_TRUE(HoldsShowFiles(dir));
}

TEST(ShowFiles, RunFolderBaseFallsBackInOrder) {
  Scratch runtime, tmp;
  {
    Env x("XDG_RUNTIME_DIR", runtime.path.c_str()), t("TMPDIR", tmp.path.c_str());
    EXPECT_EQ(RunFolderBase(), runtime.path.string());
  }
  for (const char* unusable : {static_cast<const char*>(nullptr), "relative/dir", "/nonexistent-folder-xyz", ""}) {
    Env x("XDG_RUNTIME_DIR", unusable), t("TMPDIR", tmp.path.c_str());
    EXPECT_EQ(RunFolderBase(), tmp.path.string()) << (unusable ? unusable : "(unset)");
  }
  Env x("XDG_RUNTIME_DIR", nullptr), t("TMPDIR", nullptr);
  EXPECT_EQ(RunFolderBase(), "/tmp");
}

// The removal takes the folder and everything below it, but never what a link inside points to.
TEST(ShowFiles, RemoveTreeDoesNotFollowLinks) {
  Scratch s;
  s.Put("outside/keep.txt");
  s.Put("run/data/title.png");
  s.Put("run/data.pak");
  fs::create_directory_symlink(s.path / "outside", s.path / "run/link");
  fs::create_symlink(s.path / "outside/keep.txt", s.path / "run/data/file-link");
  RemoveTree((s.path / "run").string());
  EXPECT_FALSE(fs::exists(s.path / "run"));
  EXPECT_TRUE(fs::exists(s.path / "outside/keep.txt"));
}

// A program away from its files, with none installed: one line naming every folder searched,
// status 1, and nothing written anywhere.
TEST(ShowFiles, NowhereNamesEveryFolderSearched) {
  for (const std::string& folder : InstalledDataFolders(INTRO_PROGRAM_DIR))
    if (HoldsShowFiles(folder)) GTEST_SKIP() << "the show is installed in " << folder;
  Scratch here, runtime;
  const std::string out = (runtime.path / "stderr").string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(here.path.c_str()) != 0 || !freopen(out.c_str(), "w", stderr)) _exit(99);
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string program = std::string(INTRO_PROGRAM_DIR) + "/intro_windowed";
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(out);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said.find(std::string("intro_windowed: ") + PACK_PATH + " and \"" + MUSIC_PATH +
                      "\" are in none of the folders searched: " + fs::canonical(here.path).string() + ", "),
            0u)
      << said;
  for (const std::string& folder : InstalledDataFolders(fs::canonical(INTRO_PROGRAM_DIR).string()))
    EXPECT_NE(said.find(folder), std::string::npos) << folder << " not named in: " << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(fs::is_empty(here.path));
  EXPECT_EQ(std::distance(fs::directory_iterator(runtime.path), fs::directory_iterator()), 1);  // the stderr file
}

}  // namespace
