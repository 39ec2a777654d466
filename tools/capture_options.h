// The capture tool's command line: what to render and where, checked as text before anything
// runs. Checks that need the file system or ffmpeg are the tool's (capture_checks.cpp).
#pragma once

#include <string>
#include <vector>

#include "app/runner/show_schedule.h"
#include "launch/command_line.h"

enum class CaptureMode { VIDEO, FRAME, SHEET };
enum class OutputKind { MP4, MKV, FOLDER, PNG };

struct CaptureOptions {
  CaptureMode mode = CaptureMode::VIDEO;
  OutputKind kind = OutputKind::MP4;
  std::string output;
  FrameRate fps;
  int scale = 2;
  // The output picture's size: 640 * scale by 480 * scale, or --size, where the frame is placed
  // as the programs place it on a screen of that size.
  int width = 0, height = 0;
  bool sized = false;
  bool fromGiven = false, toGiven = false;
  double from = 0, to = 0;  // show seconds, 0 = the music's start
  double frameTime = 0;     // --frame
  bool noLoading = false;
  bool lossless = false;
  bool force = false;   // replace an existing output file or link
  bool gentle = false;  // the gentle frames (imaging/gentle_frames.h)
  std::string preset;  // x264 preset; empty: the tool's default
  bool help = false, version = false;
};

extern const char CAPTURE_USAGE[];
extern const std::vector<OptionSpec> CAPTURE_OPTIONS;


// The x264 preset used unless --preset names another: the fastest, since at 1280x960 and 60 fps
// x264 is most of a capture's cost (figures in the README's Tools section).
extern const char DEFAULT_PRESET[];

// Parses the arguments after the program name. On a mistake returns false with a one-line
// *error (no "capture:" prefix, no newline). --help and --version set help or version and
// return true.
bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions* out, std::string* error);
