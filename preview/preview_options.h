// The preview's command line:
//   preview [--from T] [--loop A B] [--paused] [--show-dir DIR]
// checked as text before anything runs, so tests call it without a show.
#pragma once

#include <string>
#include <vector>

struct PreviewOptions {
  double from = 0;         // show seconds
  bool loopGiven = false;
  double loopA = 0, loopB = 0;
  bool paused = false;
  std::string showDir;     // empty: the working folder, else the build tree's show folder
  bool help = false, version = false;
};

// The usage text --help prints (the keys from the key table).
std::string PreviewUsage();

// Parses the arguments after the program name. On a mistake returns false with a one-line
// *error (no program name). Times must lie in the show (0 to its last frame's time) and a
// loop must end after it starts.
bool ParsePreviewOptions(const std::vector<std::string>& args, PreviewOptions* out, std::string* error);
