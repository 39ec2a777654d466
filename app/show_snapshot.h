// The show at one moment, to go back to: a preview takes one every few seconds and seeks by
// restoring the nearest earlier one and stepping on from there. The state's values are copied
// whole; of the pixels, only those the frames change: both stacks' canvases and the work
// images the start-up made blank (about 2.8 MB). The pictures, the black and white images and
// the spare images are the same at every moment and stay shared.
//
// The clock resumes where it was: a restore moves the clock's start by the counter ticks
// that passed since the snapshot, so the next frame's time is the one that followed the
// snapshot. The music's playback is not part of it (the player lives outside the show's
// state): a caller that restores also moves the music to the restored clock's time.
#pragma once

#include <cstdint>
#include <vector>

#include "app/show_state.h"

struct ShowSnapshot {
  ShowState state;
  std::vector<std::vector<uint32_t>> pixels;  // the changing images, in ChangingImages order
  int64_t counter = 0;                        // the performance counter when it was taken
};

// Taken after the start-up (ShowStep::LOADING or later) and restored into the same show it
// was taken from: the state's stacks point at that show's images.
ShowSnapshot TakeSnapshot(const ShowState& show);
void RestoreSnapshot(ShowState& show, const ShowSnapshot& snapshot);
