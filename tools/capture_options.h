// The capture tool's command line: what to render and where, checked as text before anything
// runs. Checks that need the file system or ffmpeg are the tool's (capture.cpp).
#pragma once

#include <string>
#include <vector>

#include "tools/show_schedule.h"

enum class CaptureMode { VIDEO, FRAME, SHEET };
enum class OutputKind { MP4, MKV, FOLDER, PNG };

struct CaptureOptions {
  CaptureMode mode = CaptureMode::VIDEO;
  OutputKind kind = OutputKind::MP4;
  std::string output;
  FrameRate fps;
  int scale = 2;
  bool fromGiven = false, toGiven = false;
  double from = 0, to = 0;  // show seconds, 0 = the music's start
  double frameTime = 0;     // --frame
  bool noLoading = false;
  bool lossless = false;
  bool force = false;  // replace an existing output file or link
  std::string preset;  // x264 preset; empty: the tool's default
  bool help = false;
};

extern const char CAPTURE_USAGE[];

// The x264 preset used unless --preset names another: the fastest, since at 1280x960 and 60 fps
// x264 is most of a capture's cost (figures in the README's Tools section).
extern const char DEFAULT_PRESET[];

// Parses the arguments after the program name. On a mistake returns false with a one-line
// *error (no "capture:" prefix, no newline). --help sets help and returns true.
bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions* out, std::string* error);
