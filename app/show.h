// The show's phases: start-up, loading, the per-frame composition with its blocks, and the
// end sequence, each working on the show's state (app/show_state.h), which its caller owns.
#pragma once

#include <cstdint>
#include <functional>

#include "app/show_constants.h"
#include "app/show_state.h"

constexpr float LOADING_TIME = 4.0f;

// What the programs and the tools do differently while the show runs; any member may be empty.
struct RunHooks {
  std::function<void(float t)> loadingPresented;  // after every loading-phase frame
  std::function<void(float t)> presented;         // after every main-loop frame
  // The end sequence waits through this (milliseconds): Sleep for the programs; without a
  // sound device the headless runner mixes that much audio offline, which is what moves the
  // fade's slides. Empty means Sleep.
  std::function<void(uint32_t milliseconds)> wait;
};

// How the show meets the machine, chosen in one place before the start-up.
struct RunOptions {
  int fullscreen = 0;
  // Headless: SDL's dummy drivers (unless others are set), the in-memory presentation, the
  // music mixed offline (no sound device), and the performance counter advanced by hand at
  // counterFrequency ticks a second, from 0. Otherwise the platform is left as the program
  // set it (the real clock, window and sound card; the web page's own).
  bool headless = false;
  int64_t counterFrequency = 60;
  RunHooks hooks;
};

// Points the platform at the forms options choose (see RunOptions::headless). StartUp calls
// it; a test that starts parts of the show by hand calls it first.
void UsePlatform(const RunOptions& options);

// Window, depth buffer, random tables, music, pack, the MANIFEST_SIZE images, the mesh; ends with the
// unpacked files removed and the clock started. A missing pack ends the process (status 1).
// The window is the process's: the first start-up makes it, later ones show in it again.
void StartUp(ShowState& show, int fullscreen);
// Loading picture with noise until the clock reaches 4 s. presented, when set, runs after
// every shown frame (the capture tool advances its clock there).
void LoadingPhase(ShowState& show, const std::function<void(float t)>& presented);
// One frame of the loading phase; false once the clock has reached 4 s (nothing shown then).
// LoadingPhase is these frames back to back.
bool LoadingStep(ShowState& show, const std::function<void(float t)>& presented);
// The 45 steps that compose the canvas for time t.
void ComposeFrame(ShowState& show, float t);
void Block3D(ShowState& show, float t);
// The object's pose, draw mode and light for time t (Block3D's first part; the render
// benchmark poses the show's mesh with it).
void PoseBall(Object3D& ball, float t);
void BlockWordsAndStars(ShowState& show, float t);
void MusicVolumeStep(float t);

// The run order every program and tool goes through: start-up, the loading phase, the music's
// start, the clock restarted at 0, the main loop until 90 s or a quit request, and the end
// sequence. Returns after the end sequence; the programs then end the process. It is
// RunShowStep called until the show is done.
void RunShow(ShowState& show, const RunOptions& options);

// Runs the step show.step names and moves show.step on: the start-up (the platform chosen
// first), one loading frame (or, once the loading time is reached, nothing but the move to
// the music's start), the music's start, the clock's restart (on to the end sequence if a
// quit was requested during loading), one main-loop frame, the end sequence. A caller that
// must return to its event loop between frames (the browser, a preview) calls it once per
// turn; a caller may also change show.step between calls (the web page holds the loading
// phase until the visitor starts the show by restarting the clock and stepping back to
// LOADING). Returns the next step; ShowStep::DONE does nothing.
ShowStep RunShowStep(ShowState& show, const RunOptions& options);

// The music wound down like a stopping tape and the audio library released (waiting through
// wait; empty means Sleep).
void EndSequence(const std::function<void(uint32_t milliseconds)>& wait);
