// What the show tests share: where the built show is, scratch folders holding its content,
// running a program in a fresh process, and the recorded image operations of a frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace showtest {

namespace fs = std::filesystem;

// The programs of this build tree live in its show folder. The content (pack and soundtrack)
// is there too, unless the tree is built without it (the sanitizer tree): INTRO_SHOW_CONTENT
// may then name another tree's show folder.
std::string ProgramDir();
std::string ContentDir();
bool ContentBuilt();

#define SKIP_WITHOUT_CONTENT()                                                                   \
  if (!showtest::ContentBuilt())                                                                 \
  GTEST_SKIP() << "no data.pak and soundtrack in " << showtest::ContentDir()                     \
               << " (build the content target, or set INTRO_SHOW_CONTENT to a show folder)"

// A new empty folder under the system's temporary folder, removed with everything in it at
// the end of the scope.
struct ScratchDir {
  fs::path path;
  explicit ScratchDir(const std::string& label);
  ~ScratchDir();
  // Symbolic links to the built pack and soundtrack.
  void LinkContent() const;
  // Names of everything in the folder, recursively, relative to it, sorted.
  std::vector<std::string> Listing() const;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs program with args in folder cwd; env entries are set (a value of nullptr unsets the
// variable). Output is captured outside cwd. A run longer than timeoutSeconds is killed.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                     const std::vector<std::pair<std::string, const char*>>& env, int timeoutSeconds);

// Image operations of the work stack recorded between Trace::Start and Trace::Stop, through
// the stack's trace hook.
struct BlurCall {
  bool rows;  // BlurRows, else BlurColumns
  int src, dst, radius;
};
struct AddScaledCall {
  int dst, src, level;
};
struct SpriteCall {
  int dst, sprite, cx, cy;
  float scale;
  int level;
};
struct CrossFadeCall {
  int dst, a, b, amount;
};

struct Trace {
  static void Start();  // clears the records and starts recording
  static void Stop();
  static std::vector<BlurCall> blurs;
  static std::vector<AddScaledCall> addScaled;
  static std::vector<SpriteCall> sprites;
  static std::vector<CrossFadeCall> crossFades;
  static void Clear();
};

}  // namespace showtest
