// Where frames and sound fall in a headless run at a given frame rate.
//
// Frame rates are fractions, num/den frames per second, so 60000/1001 is exact. The virtual
// counter ticks num times a second and a frame advances it by den ticks; the clock's time of
// tick count c is then float(c / num) in double, as the show's clock computes it.
//
// The sound of frame i (0 = the first frame shown, loading included) is the output samples
// SamplesBefore(i) .. SamplesBefore(i + 1) with SamplesBefore(i) = floor(i * 44100 * den / num).
// Frame sizes differ by at most one sample and the remainder is carried by the formula itself:
// n frames always hold floor(n * 44100 * den / num) samples, less than one sample short of the
// exact length however long the run.
//
// Show time: 0 is the music's start, the first main-loop frame. The loading frames come before
// it, one frame apart like every other: frame i is shown at (i - LoadingFrames) * den / num s.
#pragma once

#include <cstdint>

constexpr int64_t AUDIO_RATE = 44100;  // stereo output samples per second

struct FrameRate {
  int64_t num = 60;
  int64_t den = 1;

  double PerSecond() const { return static_cast<double>(num) / static_cast<double>(den); }
  double Seconds(int64_t frames) const {
    return static_cast<double>(frames) * static_cast<double>(den) / static_cast<double>(num);
  }
};

// Output samples from the start of the run to the start of frame i (i >= 0).
inline int64_t SamplesBefore(int64_t frame, FrameRate rate) { return frame * AUDIO_RATE * rate.den / rate.num; }

// The clock's time after `frames` frames of its phase, exactly as the show's clock computes it.
float ClockTime(int64_t frames, FrameRate rate);

// Frames shown by the loading phase: it presents until its clock reaches the loading time, and
// the frame that reaches it is shown too (121 at 30 fps).
int64_t LoadingFrames(FrameRate rate);

// Main-loop frames shown: every frame whose time is before the end (the frame at the end is
// composed but not shown; 2700 at 30 fps).
int64_t MainLoopFrames(FrameRate rate);

// The index of the frame shown at show time t (nearest frame; may be negative or past the end:
// callers check the range).
int64_t FrameAtTime(double t, FrameRate rate);

// The show time of frame i.
double TimeOfFrame(int64_t frame, FrameRate rate);
