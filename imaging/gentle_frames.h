// The gentle frames: the show's finished 640x480 frames with every flash beyond three a second
// softened, for viewers who ask for it (capture --gentle, flash_check --gentle, the page's
// switch). A frame passes unchanged unless it would make some region's transition (see
// flash_measure.h) too soon, a seventh within one second (TransitionTracker::TooSoon). Then,
// in linear light and cell by cell of the 3x3 grid:
//  1. the frame itself, each cell's light scaled down (or lifted towards white) just enough to
//     keep its level, and the whole picture's, in range: the picture stays current;
//  2. failing that, the frame blended with the last frame given out, each cell by as much as
//     its region and the whole picture may change, halved up to four times (the failing cell,
//     then also its neighbours; everything for the whole picture);
//  3. failing that, the last frame held.
// A cell's scale or blend fades out over 64 pixels into the cells around it. Each candidate is
// measured and taken only if no region's transition comes too soon, and holding is never too
// soon; so no region of the output has more than six transitions, three flashes, in any
// second, by the analysis's own measure. Where nothing flashes too fast the output is the
// input, bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/flash_measure.h"

class GentleFrames {
 public:
  GentleFrames();
  // The gentle form of `frame` (640x480, 0x00RRGGBB), shown at `seconds`; frames come in
  // order of time. The result stays valid until the next call or Reset.
  const uint32_t* Apply(const uint32_t* frame, double seconds);
  // Forgets the frames so far (the next frame passes as it is).
  void Reset();
  // Whether the last result differs from its input.
  bool Softened() const { return softened_; }

 private:
  bool AnyTooSoon(const FlashLevels& levels, double seconds, bool failing[FLASH_REGIONS]) const;
  void Step(const FlashLevels& levels, double seconds);
  void Adjust(const uint32_t* frame, const int gain[FLASH_GRID * FLASH_GRID], const int lift[FLASH_GRID * FLASH_GRID],
              uint32_t* out) const;
  void Blend(const uint32_t* frame, const int alpha[FLASH_GRID * FLASH_GRID], uint32_t* out) const;

  std::vector<TransitionTracker> trackers_;  // luminance per region, then red per region
  std::vector<uint32_t> out_, candidate_;
  bool started_ = false, softened_ = false;
  int64_t frames_ = 0;
};
