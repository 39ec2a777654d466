// Runs the real show without a display, sound card or wall clock: the presentation keeps
// frames in memory, the counter advances exactly one frame per shown frame, and the audio
// library renders offline. The capture tool, the frame tool and the show tests use it.
#pragma once

#include <cstdint>
#include <functional>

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

// Points the platform at its headless forms: SDL's dummy drivers unless others are set, the
// in-memory presentation, the music mixed offline, and the counter advanced by hand at fps
// ticks per second (the runner advances it fpsDen ticks a frame).
void UseHeadlessPlatform(int fps);

// Runs start-up (in the current directory, which must hold the pack and the soundtrack),
// the loading phase and the main loop; returns after the last frame instead of ending the
// process. If the audio was rendered, the closing fade is rendered too and passed to
// onFrame as a last item with frame == nullptr.
void RunHeadlessShow(const HeadlessOptions& options);
