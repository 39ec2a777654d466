// Runs the real show without a display, sound card or wall clock: the presentation keeps
// frames in memory, the counter advances exactly one frame per shown frame, and the audio
// library renders offline. The capture tool, the frame tool, the benchmarks and the show tests
// use it; a process may run it any number of times, each run from the show's start.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/show.h"

struct HeadlessFrame {
  int index;               // 0 for the first frame shown
  bool loading;            // a loading-phase frame (before the music starts)
  float time;              // the clock's time of the frame
  const uint32_t* frame;   // 640x480 presented frame
  const uint32_t* canvas;  // 320x200 canvas it was doubled from
  const int16_t* audio;    // the frame's share of the soundtrack, stereo 44100 Hz
  int audioFrames;         // number of stereo frames in audio
};

struct HeadlessOptions {
  int fps = 60;
  int fpsDen = 1;           // frames per second are fps / fpsDen (60000/1001 is exact)
  bool withLoading = true;  // also show the four seconds of loading
  bool withAudio = true;    // render the soundtrack offline (needs the audio library)
  // Return false to stop; the show then ends as after Escape.
  std::function<bool(const HeadlessFrame&)> onFrame;
};

// The run options of a headless run at options' frame rate: the platform's headless forms
// (RunOptions::headless) with the counter at fps ticks a second, and the hooks that pass
// every frame and its sound to options.onFrame, advancing the counter fpsDen ticks a frame.
// The hooks report on show and refer to options and to the run's own record of where it is
// (frames passed, audio carried), kept in this object: show and options must outlive it.
// A caller that drives the steps itself (RunShowStep) runs a headless show with it.
class HeadlessRun {
 public:
  HeadlessRun(ShowState& show, const HeadlessOptions& options);
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;
  const RunOptions& Options() const { return run_; }

 private:
  struct Progress {
    int frameIndex = 0;
    bool loadingPhase = true;
    bool stopRequested = false;
    uint32_t carriedTenths = 0;  // the fade's waits: tenths of an output frame not yet mixed
    std::vector<int16_t> audio;
  };
  Progress progress_;
  RunOptions run_;
};

// Runs start-up (in the current directory, which must hold the pack and the soundtrack),
// the loading phase and the main loop on a fresh show state; returns after the last frame
// instead of ending the process. If the audio was rendered, the closing fade is rendered
// too and passed to onFrame as a last item with frame == nullptr.
void RunHeadlessShow(const HeadlessOptions& options);
// The same on the caller's state, which must be fresh (ShowState{}); it holds the show's
// end afterwards.
void RunHeadlessShow(ShowState& show, const HeadlessOptions& options);
