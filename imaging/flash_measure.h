// Flashes in the show's 640x480 frames: how often a part of the picture swings between bright
// and dark. The flash tool, the gentle frames and the tests share these definitions.
//
//  - Relative luminance of an sRGB pixel: each channel v/255 decoded to linear light,
//    c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055)^2.4, then Y = 0.2126 R + 0.7152 G + 0.0722 B.
//  - Regions: the frame split into a 3x3 grid (columns start at x = 214 and 427, rows at y = 160 and
//    320), plus the whole frame. A region's level is the mean Y of its pixels.
//  - A transition: a monotonic run of a region's level over consecutive frames (all rising or
//    all falling; a frame without change continues either) whose change is at least 0.1 and
//    whose darker end is below 0.8. It counts at its last frame.
//  - A flash: two opposing transitions. In any one second (any run of one second's frames) a
//    region may show three; a second with more is over the limit.
//  - Saturated red: a pixel whose linear red is at least 0.8 of R + G + B; its red level is
//    (R - G - B) * 320, 0 for other pixels, and a region's red level is the mean. A red
//    transition is a monotonic run of the red level changing by at least 20 (no darker-end
//    condition); red flashes are two opposing red transitions, counted like the others.
// (The general-flash and red-flash rules of broadcast and web accessibility practice.)
//
// Levels are computed in fixed point from a table of linear channel values (scale 65535), so
// every build and the web edition measure the same bits.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

constexpr int FLASH_FRAME_W = 640, FLASH_FRAME_H = 480;
constexpr int FLASH_GRID = 3;
constexpr int FLASH_REGIONS = FLASH_GRID * FLASH_GRID + 1;  // the grid row by row, then the whole
constexpr int FLASH_WHOLE = FLASH_REGIONS - 1;
constexpr double FLASH_LUMINANCE_STEP = 0.1, FLASH_DARK_BELOW = 0.8;
constexpr double FLASH_RED_STEP = 20.0;
constexpr int FLASHES_ALLOWED = 3;  // a second

// "top-left" ... "bottom-right", "whole".
const char* FlashRegionName(int region);

// Linear light of each 8-bit sRGB channel value, 0..65535 (256 entries).
const uint16_t* LinearTable();
// The 8-bit sRGB value whose linear light is nearest to each linear value (65536 entries).
const uint8_t* SrgbTable();

// Column and row of the grid for x and y.
inline int FlashColumn(int x) { return x * FLASH_GRID / FLASH_FRAME_W; }
inline int FlashRow(int y) { return y * FLASH_GRID / FLASH_FRAME_H; }

struct FlashLevels {
  double luminance[FLASH_REGIONS];  // 0..1
  double red[FLASH_REGIONS];        // 0..320
};

// The levels of a 640x480 frame (0x00RRGGBB pixels).
FlashLevels MeasureFlashLevels(const uint32_t* frame);

struct FlashTransition {
  int64_t startFrame, endFrame;  // the run's first frame (its level before the change) and last
  int direction;                 // +1 brighter (redder), -1 darker
};

// Follows one region's level frame by frame and finds its transitions. The gentle frames also
// ask it which next levels would make a transition too soon after the last one.
class TransitionTracker {
 public:
  // darkBelow: a transition's darker end must be below it (infinity: no such condition).
  TransitionTracker(double step, double darkBelow) : step_(step), darkBelow_(darkBelow) {}

  // The level of frame `frame` shown at `seconds`; frames come in order. Transitions are
  // appended to *record when it is set.
  void Step(double level, int64_t frame, double seconds);
  // Ends the run in progress (the series is over).
  void Finish();
  void SetRecord(std::vector<FlashTransition>* record) { record_ = record; }

  // Whether a frame at `seconds` with this level would make a run a transition too soon: when
  // the transitions that ended in the second before (the run in progress included, if this
  // level turns it) already number 2 * FLASHES_ALLOWED - 1, so one more could complete a
  // fourth flash. A transition counts at its end, which comes at or after the frame that
  // makes it one; so if each is allowed only then, no second of ends holds more than six.
  bool TooSoon(double level, double seconds) const;
  // The levels for a frame at `seconds` that are not too soon, short of each limit by
  // `margin`; always includes the last level (nothing changes).
  void AllowedRange(double seconds, double margin, double* low, double* high) const;

  double Last() const { return last_; }

 private:
  bool IsTransition(double a, double b) const;
  // Whether a transition counted at `seconds` would be too soon; turning: the run in progress
  // ends at the last frame first.
  bool Blocked(double seconds, bool turning) const;
  void EndRun();

  double step_, darkBelow_;
  std::vector<FlashTransition>* record_ = nullptr;
  bool started_ = false;
  int direction_ = 0;           // of the run in progress, 0 before the level first changes
  bool counted_ = false;        // the run in progress is a transition
  double from_ = 0, last_ = 0;  // the run's first level and its latest
  int64_t fromFrame_ = 0, lastFrame_ = 0;
  double lastSeconds_ = 0;
  std::deque<double> ends_;  // when the transitions of about the last second ended
};

// Every region's luminance and red transitions over a run of frames.
class FlashAnalysis {
 public:
  FlashAnalysis();
  void Add(const FlashLevels& levels, int64_t frame, double seconds);
  void Finish();
  // [0] luminance, [1] red; one list per region, in order of their end.
  std::vector<FlashTransition> transitions[2][FLASH_REGIONS];
  int64_t firstFrame = 0, frames = 0;  // the frames added

 private:
  std::vector<TransitionTracker> trackers_;
};

// Flashes among transitions that end in [first, end): opposing neighbours paired in order.
int CountFlashes(const std::vector<FlashTransition>& transitions, int64_t first, int64_t end);

// A stretch of the frames added covered by one-second windows (windowFrames frames, one
// starting at every frame) that each hold more than FLASHES_ALLOWED flashes of a region: from
// the first such window's first frame to the last one's last frame.
struct FlashSpan {
  int region;
  bool red;
  int64_t firstFrame, lastFrame;
  int most;          // the most flashes in one window
  int64_t mostFrom;  // the first such window's first frame
};

std::vector<FlashSpan> SpansOverLimit(const FlashAnalysis& analysis, int64_t windowFrames);
