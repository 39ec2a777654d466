// The frame loop: tick the clock, compose the canvas, stop at 90 s, step the music volume,
// clear and place the frame, double the 320x200 canvas into the 640x480 frame with the
// alternating partial refresh, present.
#pragma once

#include <cstdint>
#include <functional>

#include "app/show_constants.h"  // END_TIME
#include "app/show_state.h"

constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int CANVAS_WIDTH = 320;
constexpr int CANVAS_HEIGHT = 200;

// What a frame runs besides the loop's own steps. compose and volumeStep may be null;
// presented, when set, runs after each presented frame (the capture tool grabs it there).
struct FrameSteps {
  void (*compose)(ShowState& show, float t);
  void (*volumeStep)(float t);
  const std::function<void(float t)>* presented;  // the caller's hook, or null; may be empty
};

void RunMainLoop(ShowState& show, const FrameSteps& steps);
// One frame of the loop; false when the loop ends (90 s reached, or a quit requested during
// the frame). RunMainLoop is these frames back to back.
bool MainLoopStep(ShowState& show, const FrameSteps& steps);

// The frame clears and the slides: sets and returns show.canvasTop for time t.
int PlaceCanvas(ShowState& show, float t);

// Writes three of the four frame pixels of every doubled block: with phase 1 the even
// rows in full and the odd columns of the odd rows; with phase 0 the even columns of the
// even rows and the odd rows in full. frame is 640 wide; canvas 320x200.
void DoubleCanvas(const uint32_t* canvas, uint32_t* frame, int top, int phase);

// Every pixel of the 400 doubled rows from frame row top (the loading phase's doubling).
void DoubleCanvasFull(const uint32_t* canvas, uint32_t* frame, int top);
