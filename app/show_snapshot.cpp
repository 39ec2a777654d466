#include "app/show_snapshot.h"

#include <algorithm>

#include "app/manifest.h"
#include "platform/counter.h"

namespace {

// The manifest's entries without a file: the blank work images. The manifest is fixed, so
// they are worked out once, not at every snapshot.
const std::vector<int>& BlankImages() {
  static const std::vector<int> blanks = [] {
    ManifestEntry manifest[MANIFEST_SIZE];
    char wordPaths[WORD_COUNT][64];
    BuildManifest(manifest, wordPaths);
    std::vector<int> indices;
    for (int i = 0; i < MANIFEST_SIZE; ++i)
      if (manifest[i].path == nullptr) indices.push_back(i);
    return indices;
  }();
  return blanks;
}

// The images a frame may change: the frame, the canvas, and the blank work images.
std::vector<const Image*> ChangingImages(const ShowState& show) {
  std::vector<const Image*> images{&show.screenStack.canvas, &show.workStack.canvas};
  for (int i : BlankImages())
    if (i < show.workStack.count) images.push_back(show.workStack.items[static_cast<size_t>(i)]);
  return images;
}

}  // namespace

ShowSnapshot TakeSnapshot(const ShowState& show) {
  ShowSnapshot snapshot{show, {}, 0};
  QueryPerformanceCounter(&snapshot.counter);
  for (const Image* image : ChangingImages(show))
    snapshot.pixels.emplace_back(image->pixels, image->pixels + image->pixelCount);
  return snapshot;
}

void RestoreSnapshot(ShowState& show, const ShowSnapshot& snapshot) {
  show = snapshot.state;
  int64_t now = 0;
  QueryPerformanceCounter(&now);
  show.clock.startCount += now - snapshot.counter;
  const std::vector<const Image*> images = ChangingImages(show);
  for (size_t i = 0; i < images.size() && i < snapshot.pixels.size(); ++i)
    std::copy(snapshot.pixels[i].begin(), snapshot.pixels[i].end(), images[i]->pixels);
}
