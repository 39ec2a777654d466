// The show's fixed image manifest: the work stack's images 0..70 in index order.
#pragma once

#include "app/show_constants.h"

extern const char* const WORD_GROUP_1[20];
extern const char* const WORD_GROUP_2[10];
extern const char* const WORD_GROUP_3[7];
extern const char* const WORD_GROUP_4[20];

// The source of one manifest entry: nullptr for a blank 320x200 work image, otherwise the
// path of the picture inside the unpacked data/ directory.
struct ManifestEntry {
  const char* path;
  bool word;  // word pictures are drawn additively
};

// Fills the 71 entries in index order; word paths are built as "data/<word>.png".
void BuildManifest(ManifestEntry (&entries)[MANIFEST_SIZE], char (&wordPaths)[57][64]);
