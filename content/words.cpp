#include "content/words.h"

#include <algorithm>

#include "app/manifest.h"

namespace {

// The event's facts (name, edition, days, month, year, place) are near white: the show adds
// word pictures onto the canvas, so the brightest letters stand out most from whatever lies
// under them (the ball, a fading flash). Other key words glow gold, every other word is ice blue.
const char* const FACT_WORDS[] = {EVENT_NAME,      EVENT_TOWN,     EVENT_REGION, EVENT_EDITION,
                                  EVENT_FIRST_DAY, EVENT_LAST_DAY, EVENT_MONTH,  EVENT_YEAR};
const char* const KEY_WORDS[] = {"party", "beer"};

const Paint FACT_PAINT = {{1.0f, 1.0f, 1.0f}, {1.0f, 0.9f, 0.62f}};
const Paint KEY_PAINT = {{1.0f, 0.92f, 0.55f}, {1.0f, 0.45f, 0.1f}};
const Paint PLAIN_PAINT = {{0.85f, 0.97f, 1.0f}, {0.25f, 0.6f, 1.0f}};

template <size_t N>
bool Among(const char* const (&list)[N], const std::string& word) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

Rgb Swapped(Rgb c) { return {c.b, c.g, c.r}; }

}  // namespace

std::vector<std::string> DistinctWords() {
  std::vector<std::string> words;
  for (const WordList& g : WORD_LISTS)
    for (int i = 0; i < g.count; ++i)
      if (std::find(words.begin(), words.end(), g.words[i]) == words.end()) words.push_back(g.words[i]);
  return words;
}

Picture MakeWordPicture(const Fonts& fonts, const std::string& word) {
  const Paint screen = Among(FACT_WORDS, word) ? FACT_PAINT : Among(KEY_WORDS, word) ? KEY_PAINT : PLAIN_PAINT;
  const TextBlock text = RenderText(fonts, FONT_BOLD, WORD_PIXEL_SIZE, word);
  constexpr int MARGIN = 1;
  Canvas c = MakeCanvas(text.mask.width + 2 * MARGIN, text.mask.height + 2 * MARGIN);
  PaintMask(c, text.mask, MARGIN, MARGIN, {Swapped(screen.top), Swapped(screen.bottom)});
  return {"data/" + word + ".png", c, true};
}

Canvas AsShown(const Canvas& stored) {
  Canvas c = stored;
  for (Rgb& p : c.pixels) p = Swapped(p);
  return c;
}
