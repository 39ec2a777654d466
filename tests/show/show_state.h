// The show started once in this test process, as the programs start it, but with the
// headless presentation and the offline mixer; and helpers to look at its canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/show_state.h"

struct StartedShow {
  ShowState show;                       // the tests' show
  std::vector<std::string> leftOnDisk;  // the start-up folder's content after start-up
};

// Runs StartUp in a scratch folder holding the content, then starts the music (the clock and
// the loading phase are left to the tests). Only call it when the content is built.
StartedShow& StartShowOnce();
// The started show's state (StartShowOnce must have run).
ShowState& Show();

// Composes the canvas for time t as the main loop does (the clock reads t too).
void Compose(float t);

// The canvas columns that the star columns may touch at time t (a negative column puts its
// dots at 320 + column), marked true.
std::vector<bool> StarColumns(float t);

inline int Red(uint32_t p) { return (p >> 16) & 0xff; }
inline int Green(uint32_t p) { return (p >> 8) & 0xff; }
inline int Blue(uint32_t p) { return p & 0xff; }
inline bool Grey(uint32_t p) { return Red(p) == Green(p) && Green(p) == Blue(p); }
