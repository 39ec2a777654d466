/*
 * Judges legibility by comparing the brightness of letter pixels with that of the gaps around them
 * on the finished canvas. Draw calls collect in calls_ through Record while a frame is composed;
 * Frame then measures that canvas, adds the frame's length to the running totals and empties the
 * list. Frame must therefore follow the composition it belongs to, once per frame and in time
 * order. The source pictures are loaded by the first Frame, and Print and FactsReadableFrom only
 * summarise what has been gathered.
 */
#include "tools/fact_readability.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/main_loop.h"
#include "app/show_constants.h"

namespace {

constexpr int W = CANVAS_WIDTH, H = CANVAS_HEIGHT;

// Forward receives no object, so the measure that is to get the calls is kept here.
FactReadability* attached = nullptr;
void Forward(const LayerCall& call) {
  if (attached) attached->Record(call);
}

std::vector<int> LumaOf(const uint32_t* pixels, int count) {
  std::vector<int> luma(count);
  for (int i = 0; i < count; ++i) luma[i] = Luma(pixels[i]);
  return luma;
}

// Contrast and clarity of letters against gaps, given their luminance sums.
LineReading Reading(double letters, size_t letterCount, double gaps, double gaps2, size_t gapCount) {
  letters /= std::max<size_t>(1, letterCount);
  const double n = std::max<size_t>(1, gapCount);
  // The spread is the gaps' standard deviation; rounding can push the variance just below zero,
  // hence the max before the root.
  const double mean = gaps / n, spread = std::sqrt(std::max(0.0, gaps2 / n - mean * mean));
  const double contrast = std::fabs(letters - mean);
  // The floor of 4 keeps perfectly even gaps from dividing by zero. A contrast of 60 over a spread
  // of 2 gives clarity 15, not 30.
  return {contrast, contrast / std::max(spread, 4.0)};
}

}  // namespace

LineReading ReadLine(const uint32_t* canvas, const TextLine& line, int shift) {
  LineReading best;
  for (int dy = -shift; dy <= shift; ++dy)
    for (int dx = -shift; dx <= shift; ++dx) {
      auto at = [&](int index) {
        const int x = index % W + dx, y = index / W + dy;
        // x and y are tested separately, so a shifted pixel that leaves the side counts as black
        // rather than being read from the neighbouring row.
        return x < 0 || y < 0 || x >= W || y >= H ? 0 : Luma(canvas[y * W + x]);
      };
      double letters = 0, gaps = 0, gaps2 = 0;
      for (int i : line.letters) letters += at(i);
      for (int i : line.gaps) {
        const double v = at(i);
        gaps += v;
        gaps2 += v * v;
      }
      const LineReading r = Reading(letters, line.letters.size(), gaps, gaps2, line.gaps.size());
      // The placement is chosen by contrast alone; its clarity comes along with it.
      if (r.contrast > best.contrast) best = r;
    }
  return best;
}

FactReadability::FactReadability(LayerStack& workStack) : stack_(workStack) {
  const char* const facts[] = {EVENT_NAME,      EVENT_EDITION, EVENT_FIRST_DAY, EVENT_LAST_DAY,
                               EVENT_MONTH,     EVENT_YEAR,    EVENT_TOWN,      EVENT_REGION};
  const int firsts[] = {WORD_GROUP_1_FIRST, WORD_GROUP_2_FIRST, WORD_GROUP_3_FIRST, WORD_GROUP_4_FIRST};
  static_assert(std::size(firsts) == std::size(WORD_LISTS));
  // Compares text, not pointers. Each match gets its own report, in word-list order, and a fact
  // that is in no list gets none. An image number is its group's first image plus the place in the
  // list.
  for (size_t g = 0; g < std::size(WORD_LISTS); ++g)
    for (int i = 0; i < WORD_LISTS[g].count; ++i)
      for (const char* fact : facts)
        if (std::string(WORD_LISTS[g].words[i]) == fact) {
          FactWordReport r;
          r.image = firsts[g] + i;
          r.word = fact;
          words_.push_back(r);
        }
  // Index k means the same word in words_ and pictures_.
  pictures_.resize(words_.size());
}

FactReadability::~FactReadability() { Detach(); }

void FactReadability::Attach() {
  attached = this;
  stack_.trace = Forward;
}

void FactReadability::Detach() {
  // If another measure has attached since, the trace belongs to it and must stay.
  if (attached != this) return;
  attached = nullptr;
  stack_.trace = nullptr;
}

void FactReadability::Record(const LayerCall& call) { calls_.push_back(call); }

void FactReadability::Load() {
  loaded_ = true;
  for (size_t k = 0; k < words_.size(); ++k) {
    const int image = words_[k].image;
    WordPicture& p = pictures_[k];
    p.width = stack_.Width(image);
    p.height = stack_.Height(image);
    const std::vector<int> luma = LumaOf(stack_.Pixels(image), p.width * p.height);
    const int brightest = luma.empty() ? 0 : *std::max_element(luma.begin(), luma.end());
    p.letter.assign(luma.size(), 0);
    p.letterTop = p.height;
    p.letterBottom = 0;
    for (size_t i = 0; i < luma.size(); ++i) {
      // With a brightest pixel of 200, letters start at 100. Pixels that are neither letter nor
      // gap, such as soft edges, stay 0 and are not measured. The test for brightest > 0 keeps an
      // all-black picture from becoming all letter; its letterBottom then stays below letterTop.
      if (brightest > 0 && 2 * luma[i] >= brightest) {
        p.letter[i] = 1;
        p.letterTop = std::min(p.letterTop, static_cast<int>(i) / p.width);
        p.letterBottom = std::max(p.letterBottom, static_cast<int>(i) / p.width + 1);
      } else if (luma[i] < GAP_LUMA) {
        p.letter[i] = 2;
      }
    }
  }
  factsLines_ = FindTextLines(LumaOf(stack_.Pixels(IMAGE_FACTS), W * H), W, H);
}

// The sprite's pixels where DrawSpriteScaled puts them: the same origin, steps and index-only
// clipping, so a word that runs off the left or right edge is read where it wraps.
LineReading FactReadability::ReadWord(const uint32_t* canvas, const LayerCall& call, const WordPicture& p) const {
  const int sw = p.width, sh = p.height, cx = call.args[2], cy = call.args[3];
  const float scale = call.scale;
  const int x0 = static_cast<int>(cx - sw * 0.5), y0 = static_cast<int>(cy - sh * 0.5);
  // scale is a number of rows added to the sprite's height, negative to shrink it, and the columns
  // follow in proportion. A 100x40 word at scale 20 covers 150x60 pixels, and offX -25 and offY
  // -10 keep it centred.
  const float rows = static_cast<float>(sh) + scale;
  const float cols = static_cast<float>(sw) + static_cast<float>(sw) * scale / static_cast<float>(sh);
  const float stepY = static_cast<float>(sh) / rows, stepX = static_cast<float>(sw) / cols;
  const int offX = static_cast<int>(-0.5 * sw * static_cast<double>(scale) / sh);
  const int offY = static_cast<int>(-0.5 * static_cast<double>(scale));
  const int64_t start = (static_cast<int64_t>(y0) + offY) * W + x0 + offX;
  double letters = 0, gaps = 0, gaps2 = 0;
  size_t letterCount = 0, gapCount = 0;
  float fy = 0.0f;
  for (int j = 0; static_cast<float>(j) < rows; ++j, fy += stepY) {
    // The steps are added up in floats and may reach sh at the end, so the source row is held to
    // the last one; the column likewise.
    const int sy = std::min(static_cast<int>(fy), sh - 1);
    float fx = 0.0f;
    for (int i = 0; static_cast<float>(i) < cols; ++i, fx += stepX) {
      const int64_t index = start + static_cast<int64_t>(j) * W + i;
      if (index < 0 || index >= W * H) continue;
      const int kind = p.letter[sy * sw + std::min(static_cast<int>(fx), sw - 1)];
      const double v = Luma(canvas[index]);
      if (kind == 1) {
        letters += v;
        ++letterCount;
      } else if (kind == 2) {
        gaps += v;
        gaps2 += v * v;
        ++gapCount;
      }
    }
  }
  // With no letter on the canvas, the letters' mean would be 0 and bright gaps alone could pass as
  // contrast.
  if (letterCount == 0) return {};
  return Reading(letters, letterCount, gaps, gaps2, gapCount);
}

void FactReadability::Frame(double time, const uint32_t* canvas, double frameSeconds) {
  if (!loaded_) Load();
  int flash = 0;
  bool factsShown = false;
  // A pass of its own, because a fade can come after the word in the list and must still count for
  // it.
  for (const LayerCall& c : calls_) {
    if (c.op == OP_CROSS_FADE && c.args[0] == SLOT_CANVAS && c.args[2] == SLOT_WHITE)
      flash = std::max(flash, std::min(c.args[3], 255));
    if (c.op == OP_ADD_SCALED && c.args[0] == SLOT_CANVAS && c.args[1] == IMAGE_FACTS && c.args[2] > 0)
      factsShown = true;
  }
  for (const LayerCall& c : calls_) {
    if (c.op != OP_DRAW_SPRITE_SCALED || c.args[0] != SLOT_CANVAS) continue;
    for (size_t k = 0; k < words_.size(); ++k) {
      if (words_[k].image != c.args[1]) continue;
      const WordPicture& p = pictures_[k];
      const float rows = static_cast<float>(p.height) + c.scale;
      if (!(rows > 0.0f)) continue;
      FactWordReport& r = words_[k];
      if (r.start < 0) r.start = time;
      r.onCanvas += frameSeconds;
      r.flashAmount = std::max(r.flashAmount, flash);
      // Letters 20 rows tall in a 40-row picture, drawn 12 rows high, come to exactly 6 and are
      // still measured; at 11 rows they come to 5.5 and are not. Time on canvas and flash are
      // already counted by then.
      if ((p.letterBottom - p.letterTop) * rows / p.height < MIN_LETTER_ROWS) continue;
      r.display += frameSeconds;
      const LineReading reading = ReadWord(canvas, c, p);
      if (reading.Reads()) r.readable += frameSeconds;
      if (frames_)
        std::fprintf(frames_, "%.3f %-12s %5.0f/%4.1f%s\n", time, r.word.c_str(), reading.contrast, reading.clarity,
                     reading.Reads() ? "+" : "-");
    }
  }
  if (factsShown) {
    // Every line has to read, and a picture in which no lines were found never does.
    bool all = !factsLines_.empty();
    for (const TextLine& line : factsLines_) all = all && ReadLine(canvas, line, 3).Reads();
    if (all) {
      // Half a frame of tolerance absorbs rounding in the times. With 0.02 s frames, a span ending
      // at 1.02 is extended by the frame at 1.02, but the one at 1.04 starts a new span.
      if (!factsSpans_.empty() && std::fabs(factsSpans_.back().second - time) < 0.5 * frameSeconds)
        factsSpans_.back().second = time + frameSeconds;
      else
        factsSpans_.push_back({time, time + frameSeconds});
    }
    if (factsFrom_ < 0) factsFrom_ = time;
  }
  calls_.clear();
}

double FactReadability::FactsReadableFrom() const {
  for (const auto& span : factsSpans_)
    if (span.second - span.first >= 0.5) return span.first;
  return -1;
}

void FactReadability::Print(std::FILE* out) const {
  std::fprintf(out, "fact words (readable share of the display; display = letters %d rows or taller):\n",
               MIN_LETTER_ROWS);
  // A word that was never drawn shows its start as -1.00. The temporary flash string lives until
  // fprintf returns, so its c_str() stays valid.
  for (const FactWordReport& r : words_)
    std::fprintf(out, "  %-14s image %2d at %6.2f s: on canvas %.2f s, display %.2f s, readable %.2f s = %3.0f%%%s\n",
                 r.word.c_str(), r.image, r.start, r.onCanvas, r.display, r.readable, 100 * r.Share(),
                 r.flashAmount > 0 ? (", white flash " + std::to_string(r.flashAmount)).c_str() : "");
  const double from = FactsReadableFrom();
  if (from < 0)
    std::fprintf(out, "facts picture from %.2f s: never readable for half a second\n", factsFrom_);
  else
    std::fprintf(out, "facts picture from %.2f s: readable from %.2f s (%.2f s after it starts)\n", factsFrom_, from,
                 from - factsFrom_);
}
