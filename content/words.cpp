/*
 * Turns the show's word lists into pictures: DistinctWords flattens the lists, MakeWordPicture
 * renders one word in a gold or a blue gradient, and AsShown recovers the screen colours from the
 * stored ones. The last two share Swapped, which is its own inverse.
 */
#include "content/words.h"

#include <algorithm>

#include "app/manifest.h"

namespace {

// The facts of the invitation (name, place, dates) glow gold; every other word is ice blue.
const char* const KEY_WORDS[] = {EVENT_NAME,      EVENT_TOWN,     EVENT_REGION, EVENT_EDITION,
                                 EVENT_FIRST_DAY, EVENT_LAST_DAY, EVENT_MONTH,  EVENT_YEAR,
                                 "invited",       "party",        "beer"};

const Paint KEY_PAINT = {{1.0f, 0.92f, 0.55f}, {1.0f, 0.45f, 0.1f}};
const Paint PLAIN_PAINT = {{0.85f, 0.97f, 1.0f}, {0.25f, 0.6f, 1.0f}};

Rgb Swapped(Rgb c) { return {c.b, c.g, c.r}; }

}  // namespace

std::vector<std::string> DistinctWords() {
  std::vector<std::string> words;
  // The search keeps the first occurrence: lists {a, b} and {b, c} give a, b, c.
  for (const WordList& g : WORD_LISTS)
    for (int i = 0; i < g.count; ++i)
      if (std::find(words.begin(), words.end(), g.words[i]) == words.end()) words.push_back(g.words[i]);
  return words;
}

Picture MakeWordPicture(const Fonts& fonts, const std::string& word) {
  // The word is a std::string, so entries match by their whole text, case included, not by
  // pointer.
  const bool key = std::find(std::begin(KEY_WORDS), std::end(KEY_WORDS), word) != std::end(KEY_WORDS);
  const Paint screen = key ? KEY_PAINT : PLAIN_PAINT;
  const TextBlock text = RenderText(fonts, FONT_BOLD, WORD_PIXEL_SIZE, word);
  constexpr int MARGIN = 1;
  // A 40x32 mask gives a 42x34 canvas with the mask's corner at (1, 1).
  Canvas c = MakeCanvas(text.mask.width + 2 * MARGIN, text.mask.height + 2 * MARGIN);
  PaintMask(c, text.mask, MARGIN, MARGIN, {Swapped(screen.top), Swapped(screen.bottom)});
  return {"data/" + word + ".png", c, true};
}

Canvas AsShown(const Canvas& stored) {
  Canvas c = stored;
  for (Rgb& p : c.pixels) p = Swapped(p);
  return c;
}
