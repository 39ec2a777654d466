#include "app/manifest.h"

#include <cstdio>

// The words pop every 0.4 s from 5.3 s and stay 0.88 s, and the timeline flashes white at 5.3
// and 10.6 s: words 0-2 and 12-15 of group 1 are shown in a flash, and words 16-19 over the 3D
// ball, whose bright spikes and blurred bands leave a word little contrast at times. The facts
// (name, edition, place, days) take the nine places between, and the month the ball's first,
// where each reads for at least 90% of its time at 30 and 60 fps (text_readability). A word
// popping over the one before covers it: the name and the edition are followed by short
// words.
const char* const WORD_GROUP_1[20] = {"hello",   "come",     "to",       EVENT_NAME,      "the",
                                      EVENT_EDITION, "edition", EVENT_TOWN, EVENT_REGION, EVENT_FIRST_DAY,
                                      "to",      EVENT_LAST_DAY, "three", "days",          "in",
                                      "late",    EVENT_MONTH, "see",     "you",            "there"};
const char* const WORD_GROUP_2[10] = {"we", "will", "again", "rock", "the", "future", "with", "your", "favorite",
                                      "technology"};
const char* const WORD_GROUP_3[7] = {"the", "usual", "compos", "with", "a", "few", "surprises"};
const char* const WORD_GROUP_4[20] = {"enough", "beer", "and", "party", "spirit", "and", "the", "best", "crew", "alive",
                                      "will", "ensure", "you", "a", "pleasant", "stay", "in", "the", "year", EVENT_YEAR};

void BuildManifest(ManifestEntry (&entries)[MANIFEST_SIZE], char (&wordPaths)[57][64]) {
  for (int i = 0; i < WORD_GROUP_1_FIRST; ++i) entries[i] = {nullptr, false};  // work images
  entries[IMAGE_LOGO] = {LOGO_PICTURE, false};
  entries[IMAGE_TITLE] = {TITLE_PICTURE, false};
  entries[IMAGE_COMPETITIONS] = {COMPETITIONS_PICTURE, false};
  entries[IMAGE_FACTS] = {FACTS_PICTURE, false};
  entries[IMAGE_CREDITS] = {CREDITS_PICTURE, false};
  entries[IMAGE_BLANK] = {BLANK_PICTURE, false};

  struct Group {
    const char* const* words;
    int count;
    int first;
  };
  const Group groups[] = {{WORD_GROUP_1, 20, WORD_GROUP_1_FIRST},
                          {WORD_GROUP_2, 10, WORD_GROUP_2_FIRST},
                          {WORD_GROUP_3, 7, WORD_GROUP_3_FIRST},
                          {WORD_GROUP_4, 20, WORD_GROUP_4_FIRST}};
  int n = 0;
  for (const Group& g : groups)
    for (int i = 0; i < g.count; ++i, ++n) {
      std::snprintf(wordPaths[n], sizeof wordPaths[n], "data/%s.png", g.words[i]);
      entries[g.first + i] = {wordPaths[n], true};
    }
  entries[IMAGE_FAREWELL] = {FAREWELL_PICTURE, false};
  entries[IMAGE_LOADING] = {LOADING_PICTURE, false};
}
