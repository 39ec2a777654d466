#include "app/manifest.h"

#include <cstdio>

const char* const WORD_GROUP_1[20] = {"hello", "you", "are", "hereby", "invited", "to", "the", "10th", "edition", "of",
                                      "borvindalesk", "in", "vorl", "quarne", "11th", "to", "13th", "of", "november",
                                      "20005"};
const char* const WORD_GROUP_2[10] = {"we", "will", "again", "rock", "the", "future", "with", "your", "favorite",
                                      "technology"};
const char* const WORD_GROUP_3[7] = {"the", "usual", "compos", "with", "a", "few", "surprises"};
const char* const WORD_GROUP_4[20] = {"enough", "beer", "and", "party", "spirit", "and", "the", "best", "crew", "alive",
                                      "will", "ensure", "you", "a", "pleasant", "stay", "in", "the", "year", "20005"};

void BuildManifest(ManifestEntry (&entries)[MANIFEST_SIZE], char (&wordPaths)[57][64]) {
  static const char* const pictures[] = {
      nullptr, nullptr, nullptr, nullptr,          // 0..3 work images
      "data/mirtalo.png", "data/title.png",        // 4, 5
      nullptr, nullptr,                            // 6, 7 the 3D object and its trail
      "data/compo.png", "data/end.png", "data/cred.png", "data/blank.png",  // 8..11
  };
  for (int i = 0; i < 12; ++i) entries[i] = {pictures[i], false};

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
  entries[69] = {"data/seeyou.png", false};
  entries[70] = {"data/loading.png", false};
}
