#include "imaging/gentle_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int PIXELS = FLASH_FRAME_W * FLASH_FRAME_H;
constexpr int CELLS = FLASH_GRID * FLASH_GRID;
// The blend aims this far inside the limits; rounding back to 8 bits moves a region's level by
// far less (about 0.002 at most), and the measured result is checked anyway.
constexpr double LUMINANCE_MARGIN = 0.01, RED_MARGIN = 2.0;
constexpr int HALVINGS = 4;
constexpr int ALPHA_ONE = 4096;  // blend weights in 4.12 fixed point

// A pixel's blend weight is the least, over the cells, of the cell's weight plus FEATHER_STEP
// for every pixel of distance (the larger of across and down) from the cell: its own cell's
// weight at most, and a held-back cell's hold fades out over FEATHER pixels around it instead
// of ending in an edge. Distances of each x (y) from each column (row) of cells:
constexpr int FEATHER = 64;
constexpr int FEATHER_STEP = ALPHA_ONE / FEATHER;

struct Distances {
  int columns[FLASH_GRID][FLASH_FRAME_W];
  int rows[FLASH_GRID][FLASH_FRAME_H];
  Distances() {
    for (int c = 0; c < FLASH_GRID; ++c) {
      for (int x = 0; x < FLASH_FRAME_W; ++x)
        columns[c][x] = FlashColumn(x) == c ? 0 : std::min(FEATHER, Gap(x, c, FLASH_FRAME_W));
      for (int y = 0; y < FLASH_FRAME_H; ++y)
        rows[c][y] = FlashRow(y) == c ? 0 : std::min(FEATHER, Gap(y, c, FLASH_FRAME_H));
    }
  }
  // Pixels from p to the nearest pixel of cell c along a side of `size` pixels.
  static int Gap(int p, int c, int size) {
    const int first = (c * size + FLASH_GRID - 1) / FLASH_GRID;
    const int end = ((c + 1) * size + FLASH_GRID - 1) / FLASH_GRID;
    return p < first ? first - p : p - (end - 1);
  }
};

const Distances& TheDistances() {
  static const Distances distances;
  return distances;
}

// How far towards `target` a level may move from `last` and stay in [low, high]: 0..1.
double Reach(double last, double target, double low, double high) {
  if (target > high) return std::max(0.0, (high - last) / (target - last));
  if (target < low) return std::max(0.0, (low - last) / (target - last));
  return 1.0;
}

}  // namespace

GentleFrames::GentleFrames() { Reset(); }

void GentleFrames::Reset() {
  trackers_.clear();
  for (int r = 0; r < FLASH_REGIONS; ++r) trackers_.emplace_back(FLASH_LUMINANCE_STEP, FLASH_DARK_BELOW);
  for (int r = 0; r < FLASH_REGIONS; ++r)
    trackers_.emplace_back(FLASH_RED_STEP, std::numeric_limits<double>::infinity());
  out_.assign(PIXELS, 0);
  candidate_.assign(PIXELS, 0);
  started_ = false;
  softened_ = false;
  frames_ = 0;
}

bool GentleFrames::AnyTooSoon(const FlashLevels& levels, double seconds, bool failing[FLASH_REGIONS]) const {
  bool any = false;
  for (int r = 0; r < FLASH_REGIONS; ++r) {
    failing[r] = trackers_[r].TooSoon(levels.luminance[r], seconds) ||
                 trackers_[FLASH_REGIONS + r].TooSoon(levels.red[r], seconds);
    any = any || failing[r];
  }
  return any;
}

void GentleFrames::Step(const FlashLevels& levels, double seconds) {
  for (int r = 0; r < FLASH_REGIONS; ++r) {
    trackers_[r].Step(levels.luminance[r], frames_, seconds);
    trackers_[FLASH_REGIONS + r].Step(levels.red[r], frames_, seconds);
  }
  ++frames_;
}

namespace {

// The least, over the cells, of a cell's weight plus FEATHER_STEP for every pixel of distance
// from it, and at most `cap`: a cell's own weight inside it, fading over FEATHER pixels around.
int Feathered(const int weights[CELLS], int x, int y, int cap) {
  const Distances& d = TheDistances();
  int w = cap;
  for (int i = 0; i < FLASH_GRID; ++i)
    for (int j = 0; j < FLASH_GRID; ++j)
      w = std::min(w, weights[i * FLASH_GRID + j] + FEATHER_STEP * std::max(d.rows[i][y], d.columns[j][x]));
  return w;
}

// Calls pixel(index, x, y) for every pixel of the frame, row by row.
template <typename Pixel>
void EachPixel(Pixel pixel) {
  for (int y = 0; y < FLASH_FRAME_H; ++y)
    for (int x = 0; x < FLASH_FRAME_W; ++x) pixel(static_cast<size_t>(y) * FLASH_FRAME_W + x, x, y);
}

}  // namespace

// out = last + alpha * (frame - last) per channel in linear light, alpha feathered from the
// cells' weights; a weight of 1 takes the new pixel and 0 the last one as they are.
void GentleFrames::Blend(const uint32_t* frame, const int alpha[CELLS], uint32_t* out) const {
  const uint16_t* linear = LinearTable();
  const uint8_t* srgb = SrgbTable();
  EachPixel([&](size_t i, int x, int y) {
    const int a = Feathered(alpha, x, y, ALPHA_ONE);
    const uint32_t now = frame[i], was = out_[i];
    if (a >= ALPHA_ONE || now == was) {
      out[i] = now;
    } else if (a <= 0) {
      out[i] = was;
    } else {
      uint32_t pixel = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int from = linear[(was >> shift) & 0xFF], to = linear[(now >> shift) & 0xFF];
        pixel |= static_cast<uint32_t>(srgb[from + a * (to - from) / ALPHA_ONE]) << shift;
      }
      out[i] = pixel;
    }
  });
}

// The frame's own pixels, each cell's light scaled in linear light: out = gain * in, then
// out + lift * (1 - out). A cell's level is then exactly gain * level, or level + lift *
// (1 - level). Gains fade up to 1, and lifts down to 0, over FEATHER pixels around a cell.
void GentleFrames::Adjust(const uint32_t* frame, const int gain[CELLS], const int lift[CELLS], uint32_t* out) const {
  const uint16_t* linear = LinearTable();
  const uint8_t* srgb = SrgbTable();
  int lowered[CELLS];  // lifts as weights that fade the same way: -lift
  for (int c = 0; c < CELLS; ++c) lowered[c] = -lift[c];
  EachPixel([&](size_t i, int x, int y) {
    const int g = Feathered(gain, x, y, ALPHA_ONE), b = -Feathered(lowered, x, y, 0);
    const uint32_t now = frame[i];
    if (g >= ALPHA_ONE && b <= 0) {
      out[i] = now;
      return;
    }
    uint32_t pixel = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int scaled = linear[(now >> shift) & 0xFF] * g / ALPHA_ONE;
      pixel |= static_cast<uint32_t>(srgb[scaled + (65535 - scaled) * b / ALPHA_ONE]) << shift;
    }
    out[i] = pixel;
  });
}

const uint32_t* GentleFrames::Apply(const uint32_t* frame, double seconds) {
  const FlashLevels wanted = MeasureFlashLevels(frame);
  bool failing[FLASH_REGIONS];
  if (!started_ || !AnyTooSoon(wanted, seconds, failing)) {
    started_ = true;
    softened_ = false;
    std::memcpy(out_.data(), frame, sizeof(uint32_t) * PIXELS);
    Step(wanted, seconds);
    return out_.data();
  }

  softened_ = true;
  double low[FLASH_REGIONS], high[FLASH_REGIONS];
  for (int r = 0; r < FLASH_REGIONS; ++r) trackers_[r].AllowedRange(seconds, LUMINANCE_MARGIN, &low[r], &high[r]);

  // First the frame itself, each cell (and the whole) dimmed or lifted just enough to keep
  // its level in range: the picture stays current, only its light is held back. The gains
  // and lifts are corrected from the measured result twice before giving up on them.
  double gain[CELLS], lift[CELLS];
  for (int c = 0; c < CELLS; ++c) {
    gain[c] = 1;
    lift[c] = 0;
  }
  FlashLevels got = wanted;
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (int r = 0; r < FLASH_REGIONS; ++r) {
      const double level = got.luminance[r];
      for (int c = 0; c < CELLS; ++c) {
        if (r != FLASH_WHOLE && r != c) continue;
        if (level > high[r] && level > 0) gain[c] *= high[r] / level;
        if (level < low[r] && level < 1) lift[c] = 1 - (1 - lift[c]) * (1 - low[r]) / (1 - level);
      }
    }
    int gains[CELLS], lifts[CELLS];
    for (int c = 0; c < CELLS; ++c) {
      gains[c] = static_cast<int>(std::floor(gain[c] * ALPHA_ONE));
      lifts[c] = static_cast<int>(std::ceil(lift[c] * ALPHA_ONE));
    }
    Adjust(frame, gains, lifts, candidate_.data());
    got = MeasureFlashLevels(candidate_.data());
    if (!AnyTooSoon(got, seconds, failing)) {
      out_.swap(candidate_);
      Step(got, seconds);
      return out_.data();
    }
  }

  // Then a blend with the last frame given out.
  // How far each region may go towards the new frame, as if the whole region blended alike.
  double reach[FLASH_REGIONS];
  for (int r = 0; r < FLASH_REGIONS; ++r) {
    reach[r] = Reach(trackers_[r].Last(), wanted.luminance[r], low[r], high[r]);
    double redLow, redHigh;
    const TransitionTracker& red = trackers_[FLASH_REGIONS + r];
    red.AllowedRange(seconds, RED_MARGIN, &redLow, &redHigh);
    reach[r] = std::min(reach[r], Reach(red.Last(), wanted.red[r], redLow, redHigh));
  }
  int alpha[CELLS];
  for (int c = 0; c < CELLS; ++c)
    alpha[c] = static_cast<int>(std::floor(std::min(reach[c], reach[FLASH_WHOLE]) * ALPHA_ONE));

  for (int attempt = 0; attempt <= HALVINGS; ++attempt) {
    Blend(frame, alpha, candidate_.data());
    got = MeasureFlashLevels(candidate_.data());
    if (!AnyTooSoon(got, seconds, failing)) {
      out_.swap(candidate_);
      Step(got, seconds);
      return out_.data();
    }
    // The failing cells first; their neighbours too once that has not been enough, since a
    // cell's edges take part of their weights from the cells beside it.
    const int reach = attempt < HALVINGS / 2 ? 0 : 1;
    for (int c = 0; c < CELLS; ++c) {
      bool halve = failing[FLASH_WHOLE];
      for (int r = 0; r < CELLS && !halve; ++r)
        halve = failing[r] && std::abs(c / FLASH_GRID - r / FLASH_GRID) <= reach &&
                std::abs(c % FLASH_GRID - r % FLASH_GRID) <= reach;
      if (halve) alpha[c] /= 2;
    }
  }
  // Held: nothing changes, which is never too soon.
  FlashLevels held;
  for (int r = 0; r < FLASH_REGIONS; ++r) {
    held.luminance[r] = trackers_[r].Last();
    held.red[r] = trackers_[FLASH_REGIONS + r].Last();
  }
  Step(held, seconds);
  return out_.data();
}
