// Runs a fuzz target's entry point once over every file named on the command line, or every
// file of a named directory: the committed corpora replayed as a regression test in builds
// without libFuzzer. A finding aborts, so the test fails; the file is named first.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", path.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "%s\n", path.c_str());
  // A copy of exactly the file's size, so reading past the end is caught by the sanitizers.
  uint8_t* copy = new uint8_t[bytes.size() ? bytes.size() : 1];
  std::copy(bytes.begin(), bytes.end(), copy);
  LLVMFuzzerTestOneInput(copy, bytes.size());
  delete[] copy;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 0, failures = 0;
  for (int i = 1; i < argc; ++i) {
    struct stat info;
    if (stat(argv[i], &info) != 0) {
      std::fprintf(stderr, "%s: not found\n", argv[i]);
      ++failures;
      continue;
    }
    std::vector<std::string> paths;
    if (S_ISDIR(info.st_mode)) {
      DIR* dir = opendir(argv[i]);
      while (dirent* e = dir ? readdir(dir) : nullptr) {
        const std::string path = std::string(argv[i]) + "/" + e->d_name;
        if (e->d_name[0] != '.' && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) paths.push_back(path);
      }
      if (dir) closedir(dir);
    } else {
      paths.push_back(argv[i]);
    }
    for (const std::string& p : paths) {
      failures += RunFile(p);
      ++files;
    }
  }
  std::printf("%d inputs replayed\n", files);
  return failures == 0 && files > 0 ? 0 : 1;
}
