// When the zooming words appear. Word i of a group appears at its largest ("pops") at
// start + float(i) * spacing, in float as the timeline compares it with the frame's time, and
// then shrinks away. The timeline draws them (app/timeline_blocks.cpp); the content builder
// writes the music's beats onto the same moments, and the analysis tool measures them.
#pragma once

#include <iterator>

#include "app/show_constants.h"

struct WordPops {
  int firstImage;  // the group's first word picture
  int words;
  float start;    // seconds
  float spacing;  // seconds between two words
  constexpr float PopTime(int i) const { return start + static_cast<float>(i) * spacing; }
  constexpr float LastPop() const { return PopTime(words - 1); }
};

// Group 3 (images 42..48) is loaded but never drawn, so it has no entry.
constexpr WordPops WORD_POPS[] = {
    {WORD_GROUP_1_FIRST, ListOf(WORD_GROUP_1).count, static_cast<float>(CUE_TIMES[CUE_WORDS]), 0.4f},
    {WORD_GROUP_2_FIRST, ListOf(WORD_GROUP_2).count, static_cast<float>(CUE_TIMES[CUE_SECOND_WORDS]), 0.4f},
    {WORD_GROUP_4_FIRST, ListOf(WORD_GROUP_4).count, static_cast<float>(CUE_TIMES[CUE_THIRD_WORDS]), 0.42f},
};
constexpr int WORD_GROUP_COUNT = static_cast<int>(std::size(WORD_POPS));
