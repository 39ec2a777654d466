// Progress of a capture on standard error. On a terminal one line is rewritten in place about
// four times a second; otherwise (a log, a pipe) a plain line is written every ten seconds.
// Each tells the frames written of the total, the video time, the speed as a multiple of real
// time and the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/runner/show_schedule.h"

class CaptureProgress {
 public:
  // total: frames to write; work: frames to render for them (those before --from included).
  CaptureProgress(int64_t total, int64_t work, FrameRate rate, bool terminal);
  void SetTotal(int64_t total, int64_t work);
  // After each rendered frame: written so far, rendered so far.
  void Update(int64_t written, int64_t rendered);
  // Clears the terminal line.
  void Finish();

 private:
  std::string Line(int64_t written, int64_t rendered, double elapsed) const;
  int64_t total_, work_;
  FrameRate rate_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, next_, firstWrite_;
};
