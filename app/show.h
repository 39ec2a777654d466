// The show's process-wide state and its phases: start-up, loading, the per-frame
// composition with its blocks, and the end sequence.
#pragma once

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
extern WordOffset wordOffsets1[20];
extern WordOffset wordOffsets2[10];
extern WordOffset wordOffsets3[7];  // drawn like the others, read by nothing
extern WordOffset wordOffsets4[20];
extern Object3D spiky;

constexpr const char* WINDOW_TITLE = "borvindalesk 20005 invitation";
constexpr float LOADING_TIME = 4.0f;

// Window, depth buffer, random tables, music, pack, the 71 images, the mesh; ends with the
// unpacked files removed and the clock started. A missing pack ends the process (status 1).
void StartUp(int fullscreen);
// Loading picture with noise until the clock reaches 4 s. presented, when set, runs after
// every shown frame (the capture tool advances its clock there).
void LoadingPhase(void (*presented)(float t));
// One frame of it; false, drawing nothing, once the clock has reached 4 s.
bool LoadingFrame(void (*presented)(float t));
// The 45 steps that compose the canvas for time t.
void ComposeFrame(float t);
void Block3D(float t);
void BlockWordsAndStars(float t);
void MusicVolumeStep(float t);
// Fades the music out, stamps the clock and ends the process with status 0.
[[noreturn]] void EndSequence();
