// Helpers for tests that extract packs: a fresh working directory per test and pack building.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace paktest {

// Makes a fresh directory under the system's temporary folder with a "work" folder inside,
// and makes "work" the working directory, so a name that climbs one level out of it still
// lands inside the temporary tree where the test can see it. Everything is removed and the
// previous working directory restored at the end.
class ScopedWorkDir {
 public:
  ScopedWorkDir() {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/paktest.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
      return;
    }
    root_ = buffer.data();
    work_ = root_ + "/work";
    mkdir(work_.c_str(), 0777);
    if (chdir(work_.c_str()) != 0) ADD_FAILURE() << "chdir failed";
  }
  ~ScopedWorkDir() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot restore the directory";
    if (!root_.empty()) {
      nftw(
          root_.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
          FTW_DEPTH | FTW_PHYS);
    }
  }
  const std::string& root() const { return root_; }  // parent of the working directory

 private:
  std::string previous_, root_, work_;
};

struct PackFile {
  std::string name;
  std::string data;
};

inline std::string SizeField(uint32_t size) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return s;
}

// The 19-byte magic, then every entry with its true size.
inline std::string MakePack(const std::vector<PackFile>& entries) {
  std::string pack = "Grumblox!_quenthrix";
  for (const PackFile& e : entries) {
    pack += SizeField(static_cast<uint32_t>(e.data.size()));
    pack += static_cast<char>(e.name.size());
    pack += e.name;
    pack += e.data;
  }
  return pack;
}

inline void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

inline bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace paktest
