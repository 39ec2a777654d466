#include "app/show_snapshot.h"

#include <algorithm>

#include "app/manifest.h"
#include "platform/counter.h"

namespace {

// The images a frame may change: the frame, the canvas, and the blank work images (the
// manifest's entries without a file).
std::vector<const Image*> ChangingImages(const ShowState& show) {
  std::vector<const Image*> images{&show.screenStack.canvas, &show.workStack.canvas};
  ManifestEntry manifest[MANIFEST_SIZE];
  char wordPaths[WORD_COUNT][64];
  BuildManifest(manifest, wordPaths);
  for (int i = 0; i < MANIFEST_SIZE && i < show.workStack.count; ++i)
    if (manifest[i].path == nullptr) images.push_back(show.workStack.items[static_cast<size_t>(i)]);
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
