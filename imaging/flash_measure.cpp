#include "imaging/flash_measure.h"

#include <algorithm>
#include <cmath>

namespace {

// Times are compared in seconds, and frame times are sums of doubles: a hair of slack keeps a
// transition that ended exactly one second of frames ago out of the second before.
constexpr double TIME_SLACK = 1e-6;

struct Tables {
  uint16_t linear[256];
  uint8_t srgb[65536];
  Tables() {
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
      const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      // Rounded to 16 bits: no libm's last bit moves a value across a rounding boundary.
      linear[v] = static_cast<uint16_t>(std::lround(l * 65535.0));
    }
    // Nearest in linear light: the boundary between v and v + 1 is the midpoint of their
    // linear values (rounded up), so srgb[linear[v]] == v for every v.
    int v = 0;
    for (int l = 0; l < 65536; ++l) {
      while (v < 255 && 2 * l >= linear[v] + linear[v + 1]) ++v;
      srgb[l] = static_cast<uint8_t>(v);
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// The grid's column boundaries along a row, for the measuring loop.
constexpr int ColumnStart(int column) { return (column * FLASH_FRAME_W + FLASH_GRID - 1) / FLASH_GRID; }

}  // namespace

const char* FlashRegionName(int region) {
  static const char* const NAMES[FLASH_REGIONS] = {"top-left", "top",    "top-right",   "left",  "centre",
                                                   "right",    "bottom-left", "bottom", "bottom-right", "whole"};
  return region >= 0 && region < FLASH_REGIONS ? NAMES[region] : "?";
}

const uint16_t* LinearTable() { return TheTables().linear; }
const uint8_t* SrgbTable() { return TheTables().srgb; }

FlashLevels MeasureFlashLevels(const uint32_t* frame) {
  const uint16_t* lin = LinearTable();
  // Luminance weights 0.2126, 0.7152, 0.0722 in 16.16 (they sum to 65536): a pixel's Y is
  // at most 65535 * 65536, and a region's sum fits 64 bits many times over.
  constexpr uint32_t WR = 13933, WG = 46871, WB = 4732;
  uint64_t luma[FLASH_GRID * FLASH_GRID] = {}, red[FLASH_GRID * FLASH_GRID] = {};
  int64_t count[FLASH_GRID * FLASH_GRID] = {};
  for (int y = 0; y < FLASH_FRAME_H; ++y) {
    const uint32_t* row = frame + static_cast<size_t>(y) * FLASH_FRAME_W;
    const int gridRow = FlashRow(y) * FLASH_GRID;
    for (int c = 0; c < FLASH_GRID; ++c) {
      uint64_t sumY = 0, sumRed = 0;
      for (int x = ColumnStart(c); x < ColumnStart(c + 1); ++x) {
        const uint32_t p = row[x];
        const uint32_t r = lin[(p >> 16) & 0xFF], g = lin[(p >> 8) & 0xFF], b = lin[p & 0xFF];
        sumY += r * WR + g * WG + b * WB;
        // Red is at least 0.8 of r + g + b exactly when r >= 4 (g + b).
        if (r > 0 && r >= 4 * (g + b)) sumRed += r - g - b;
      }
      luma[gridRow + c] += sumY;
      red[gridRow + c] += sumRed;
      count[gridRow + c] += ColumnStart(c + 1) - ColumnStart(c);
    }
  }
  FlashLevels levels;
  uint64_t allY = 0, allRed = 0;
  int64_t all = 0;
  for (int i = 0; i < FLASH_GRID * FLASH_GRID; ++i) {
    levels.luminance[i] = static_cast<double>(luma[i]) / (65535.0 * 65536.0 * static_cast<double>(count[i]));
    levels.red[i] = static_cast<double>(red[i]) * 320.0 / (65535.0 * static_cast<double>(count[i]));
    allY += luma[i];
    allRed += red[i];
    all += count[i];
  }
  levels.luminance[FLASH_WHOLE] = static_cast<double>(allY) / (65535.0 * 65536.0 * static_cast<double>(all));
  levels.red[FLASH_WHOLE] = static_cast<double>(allRed) * 320.0 / (65535.0 * static_cast<double>(all));
  return levels;
}

bool TransitionTracker::IsTransition(double a, double b) const {
  return std::fabs(a - b) >= step_ && std::min(a, b) < darkBelow_;
}

void TransitionTracker::EndRun() {
  if (!counted_) return;
  if (record_) record_->push_back({fromFrame_, lastFrame_, direction_});
  ends_.push_back(lastSeconds_);
  counted_ = false;
}

void TransitionTracker::Step(double level, int64_t frame, double seconds) {
  if (!started_) {
    started_ = true;
    from_ = last_ = level;
    fromFrame_ = lastFrame_ = frame;
    lastSeconds_ = seconds;
    return;
  }
  const int change = level > last_ ? 1 : level < last_ ? -1 : 0;
  if (change != 0 && direction_ != 0 && change != direction_) {
    EndRun();  // the run turns: the next starts where it ended
    from_ = last_;
    fromFrame_ = lastFrame_;
  }
  if (change != 0) direction_ = change;
  while (!ends_.empty() && ends_.front() <= seconds - 1.0) ends_.pop_front();
  last_ = level;
  lastFrame_ = frame;
  lastSeconds_ = seconds;
  if (!counted_ && IsTransition(from_, level)) counted_ = true;
}

void TransitionTracker::Finish() {
  EndRun();
  started_ = false;
  direction_ = 0;
}

bool TransitionTracker::Blocked(double seconds, bool turning) const {
  int recent = turning && counted_ ? 1 : 0;
  for (double end : ends_) recent += end > seconds - 1.0 + TIME_SLACK;
  return recent >= 2 * FLASHES_ALLOWED - 1;
}

bool TransitionTracker::TooSoon(double level, double seconds) const {
  if (!started_) return false;
  const int change = level > last_ ? 1 : level < last_ ? -1 : 0;
  if (change != 0 && direction_ != 0 && change != direction_)
    return IsTransition(last_, level) && Blocked(seconds, true);
  return !counted_ && IsTransition(from_, level) && Blocked(seconds, false);
}

void TransitionTracker::AllowedRange(double seconds, double margin, double* low, double* high) const {
  constexpr double ANY = std::numeric_limits<double>::infinity();
  *low = -ANY;
  *high = ANY;
  if (!started_) return;
  // Going up from the last level: a turn if the run falls, else the run goes on; likewise down.
  auto limit = [&](bool turning, double start, int sign) {
    if ((!turning && counted_) || !Blocked(seconds, turning)) return sign * ANY;
    if (sign > 0) return start >= darkBelow_ ? ANY : start + step_ - margin;  // the darker end is start
    return std::min(start - step_ + margin, darkBelow_ + margin);             // or the new level
  };
  *high = std::max(last_, limit(direction_ < 0, direction_ < 0 ? last_ : from_, 1));
  *low = std::min(last_, limit(direction_ > 0, direction_ > 0 ? last_ : from_, -1));
}

FlashAnalysis::FlashAnalysis() {
  for (int r = 0; r < FLASH_REGIONS; ++r) trackers_.emplace_back(FLASH_LUMINANCE_STEP, FLASH_DARK_BELOW);
  for (int r = 0; r < FLASH_REGIONS; ++r)
    trackers_.emplace_back(FLASH_RED_STEP, std::numeric_limits<double>::infinity());
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < FLASH_REGIONS; ++r) trackers_[k * FLASH_REGIONS + r].SetRecord(&transitions[k][r]);
}

void FlashAnalysis::Add(const FlashLevels& levels, int64_t frame, double seconds) {
  if (frames++ == 0) firstFrame = frame;
  for (int r = 0; r < FLASH_REGIONS; ++r) {
    trackers_[r].Step(levels.luminance[r], frame, seconds);
    trackers_[FLASH_REGIONS + r].Step(levels.red[r], frame, seconds);
  }
}

void FlashAnalysis::Finish() {
  for (TransitionTracker& t : trackers_) t.Finish();
}

int CountFlashes(const std::vector<FlashTransition>& transitions, int64_t first, int64_t end) {
  int flashes = 0, pending = 0;  // the direction of an unpaired transition, 0 if none
  for (const FlashTransition& t : transitions) {
    if (t.endFrame < first || t.endFrame >= end) continue;
    if (pending != 0 && t.direction != pending) {
      ++flashes;
      pending = 0;
    } else {
      pending = t.direction;
    }
  }
  return flashes;
}

std::vector<FlashSpan> SpansOverLimit(const FlashAnalysis& analysis, int64_t windowFrames) {
  std::vector<FlashSpan> spans;
  const int64_t end = analysis.firstFrame + analysis.frames;
  for (int kind = 0; kind < 2; ++kind)
    for (int region = 0; region < FLASH_REGIONS; ++region) {
      const std::vector<FlashTransition>& list = analysis.transitions[kind][region];
      std::vector<FlashTransition> inWindow;
      size_t next = 0;  // the first transition ending at or after the window's start
      FlashSpan* open = nullptr;
      for (int64_t from = analysis.firstFrame; from < end; ++from) {
        while (next < list.size() && list[next].endFrame < from) ++next;
        inWindow.clear();
        for (size_t k = next; k < list.size() && list[k].endFrame < from + windowFrames; ++k)
          inWindow.push_back(list[k]);
        const int flashes = CountFlashes(inWindow, from, from + windowFrames);
        if (flashes <= FLASHES_ALLOWED) continue;
        const int64_t last = std::min(end, from + windowFrames) - 1;
        if (open && from <= open->lastFrame + 1) {
          open->lastFrame = last;
          if (flashes > open->most) {
            open->most = flashes;
            open->mostFrom = from;
          }
        } else {
          spans.push_back({region, kind == 1, from, last, flashes, from});
          open = &spans.back();
        }
      }
    }
  return spans;
}
