// The show's process-wide state and its phases: start-up, loading, the per-frame
// composition with its blocks, and the end sequence.
#pragma once

#include <cstdint>

#include "app/show_constants.h"
#include "render3d/object3d.h"

struct Star {
  int x;        // canvas column 0..319
  float speed;  // -1.0 .. 0.9 in steps of 0.1
};

struct WordOffset {
  int dx;  // -40..19 from the canvas centre
  int dy;  // -20..19
};

extern Star stars[20];
// One offset per word of each group.
extern WordOffset wordOffsets1[std::size(WORD_GROUP_1)];
extern WordOffset wordOffsets2[std::size(WORD_GROUP_2)];
extern WordOffset wordOffsets3[std::size(WORD_GROUP_3)];  // drawn like the others, read by nothing
extern WordOffset wordOffsets4[std::size(WORD_GROUP_4)];
extern Object3D spiky;

constexpr float LOADING_TIME = 4.0f;

// Window, depth buffer, random tables, music, pack, the MANIFEST_SIZE images, the mesh; ends with the
// unpacked files removed and the clock started. A missing pack ends the process (status 1).
void StartUp(int fullscreen);
// Loading picture with noise until the clock reaches 4 s. presented, when set, runs after
// every shown frame (the capture tool advances its clock there).
void LoadingPhase(void (*presented)(float t));
// One frame of the loading phase; false once the clock has reached 4 s (nothing shown then).
// LoadingPhase is these frames back to back; a caller that must return to its event loop
// between frames (the browser) calls them one at a time.
bool LoadingStep(void (*presented)(float t));
// The 45 steps that compose the canvas for time t.
void ComposeFrame(float t);
void Block3D(float t);
void BlockWordsAndStars(float t);
void MusicVolumeStep(float t);

// What the programs and the tools do differently while the show runs; any member may be null.
struct RunHooks {
  void (*loadingPresented)(float t);  // after every loading-phase frame
  void (*presented)(float t);         // after every main-loop frame
  // The end sequence waits through this (milliseconds): Sleep for the programs; without a
  // sound device the headless runner mixes that much audio offline, which is what moves the
  // fade's slides. Null means Sleep.
  void (*wait)(uint32_t milliseconds);
};

// The run order every program and tool goes through: start-up, the loading phase, the music's
// start, the clock restarted at 0, the main loop until 90 s or a quit request, and the end
// sequence. Returns after the end sequence; the programs then end the process.
void RunShow(int fullscreen, const RunHooks& hooks);

// The music wound down like a stopping tape and the audio library released (waiting through
// wait; null means Sleep).
void EndSequence(void (*wait)(uint32_t milliseconds));
