// The gentle frames: the show's finished 640x480 frames with every flash beyond three a second
// softened, for viewers who ask for it (capture --gentle, flash_check --gentle, the page's
// switch). A frame passes unchanged unless it would make some region's transition (see
// flash_measure.h) too soon, a seventh within one second (TransitionTracker::TooSoon). Then the frame is blended, in linear
// light, with the last frame given out, each cell of the 3x3 grid by as much as its region and
// the whole picture may change, a held-back cell's hold fading out over 64 pixels
// into the cells around it, so no edge shows. A blend whose measured result is still too soon is halved (the failing cell,
// then also its neighbours; everything for the whole picture) up to four times, and after
// that the last frame is held. So no region of the output has more than six transitions, three
// flashes, in any second, by the analysis's own measure; where nothing flashes too fast the
// output is the input, bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/flash_measure.h"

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
  void Blend(const uint32_t* frame, const int alpha[FLASH_GRID * FLASH_GRID], uint32_t* out) const;

  std::vector<TransitionTracker> trackers_;  // luminance per region, then red per region
  std::vector<uint32_t> out_, candidate_;
  bool started_ = false, softened_ = false;
  int64_t frames_ = 0;
};
