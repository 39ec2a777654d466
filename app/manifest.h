// The show's fixed image manifest: the work stack's images 0..MANIFEST_SIZE - 1 in index order.
#pragma once

#include "app/show_constants.h"

// The source of one manifest entry: nullptr for a blank 320x200 work image, otherwise the
// path of the picture inside the unpacked data/ directory.
struct ManifestEntry {
  const char* path;
  bool word;  // word pictures are drawn additively
};

// Fills the entries in index order; word paths are built as "data/<word>.png".
void BuildManifest(ManifestEntry (&entries)[MANIFEST_SIZE], char (&wordPaths)[WORD_COUNT][64]);
