/*
 * Fills the image table by index, taking the word entries from WORD_LISTS and the rest from fixed
 * paths.
 */
#include "app/manifest.h"

#include <cstdio>

void BuildManifest(ManifestEntry (&entries)[MANIFEST_SIZE], char (&wordPaths)[WORD_COUNT][64]) {
  for (int i = 0; i < WORD_GROUP_1_FIRST; ++i) entries[i] = {nullptr, false};  // work images
  entries[IMAGE_LOGO] = {LOGO_PICTURE, false};
  entries[IMAGE_TITLE] = {TITLE_PICTURE, false};
  entries[IMAGE_COMPETITIONS] = {COMPETITIONS_PICTURE, false};
  entries[IMAGE_FACTS] = {FACTS_PICTURE, false};
  entries[IMAGE_CREDITS] = {CREDITS_PICTURE, false};
  entries[IMAGE_BLANK] = {BLANK_PICTURE, false};

  int image = WORD_GROUP_1_FIRST;
  // image runs on across the groups: 32, the second group's first, takes slot 20, "data/we.png".
  for (const WordList& list : WORD_LISTS)
    for (int i = 0; i < list.count; ++i, ++image) {
      char* path = wordPaths[image - WORD_GROUP_1_FIRST];
      std::snprintf(path, sizeof wordPaths[0], "data/%s.png", list.words[i]);
      // The entry points into wordPaths, which must therefore outlive entries.
      entries[image] = {path, true};
    }
  entries[IMAGE_FAREWELL] = {FAREWELL_PICTURE, false};
  entries[IMAGE_LOADING] = {LOADING_PICTURE, false};
}
