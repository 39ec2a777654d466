#include "preview/show_seeker.h"

#include <cstdlib>
#include <cstring>

#include "app/main_loop.h"
#include "app/manifest.h"
#include "app/show.h"
#include "platform/counter.h"

namespace {

// The traced operations of the frame being recorded (the stack's hook is a plain function).
std::vector<LayerCall>* recording = nullptr;
void Record(const LayerCall& call) {
  if (recording) recording->push_back(call);
}

// A copy of an image with pixels of its own (the scout's images; kept to the process's end,
// as every image of the show is).
Image* OwnCopy(const Image& from) {
  Image* copy = new Image(from);
  copy->pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(from.pixelCount) * 4));
  if (copy->pixels == nullptr) std::abort();
  std::memcpy(copy->pixels, from.pixels, static_cast<size_t>(from.pixelCount) * 4);
  copy->bytes = reinterpret_cast<uint8_t*>(copy->pixels);
  return copy;
}

}  // namespace

ShowSeeker::Images ShowSeeker::ImagesOf(ShowState& s) const {
  Images where;
  for (int i : changing_) where.images.push_back(s.workStack.items[static_cast<size_t>(i)]);
  where.images.push_back(&s.workStack.canvas);
  where.images.push_back(&s.screenStack.canvas);
  return where;
}

void ShowSeeker::Begin(ShowState* show, int64_t lastFrame) {
  show_ = show;
  lastFrame_ = lastFrame;
  next_ = 0;
  current_ = -1;
  ManifestEntry manifest[MANIFEST_SIZE];
  char wordPaths[57][64];
  BuildManifest(manifest, wordPaths);
  changing_.clear();
  for (int i = 0; i < MANIFEST_SIZE; ++i)
    if (manifest[i].path == nullptr) changing_.push_back(i);
  showImages_ = ImagesOf(*show_);
  snapshots_.clear();
  held_ = 0;
  snapshots_.resize(static_cast<size_t>(lastFrame_ / SNAPSHOT_SPACING + 1));
  Take(*show_, showImages_, 0);

  // The scout: the same state with changing images of its own.
  scout_ = *show_;
  for (size_t k = 0; k < changing_.size(); ++k)
    scout_.workStack.items[static_cast<size_t>(changing_[k])] = OwnCopy(*showImages_.images[k]);
  scout_.workStack.canvas = *OwnCopy(show_->workStack.canvas);
  scout_.screenStack.canvas = *OwnCopy(show_->screenStack.canvas);
  scoutImages_ = ImagesOf(scout_);
  scoutNext_ = 0;
  scoutDone_ = false;
}

void ShowSeeker::Take(ShowState& s, const Images& where, int64_t frame) {
  Snapshot& snap = snapshots_[static_cast<size_t>(frame / SNAPSHOT_SPACING)];
  snap.state = s;
  snap.pixels.resize(where.images.size());
  for (size_t k = 0; k < where.images.size(); ++k) {
    const Image& image = *where.images[k];
    snap.pixels[k].assign(image.pixels, image.pixels + image.pixelCount);
  }
  if (!snap.held) ++held_;
  snap.held = true;
}

void ShowSeeker::Restore(int64_t index, ShowState& s, const Images& where) {
  const Snapshot& snap = snapshots_[static_cast<size_t>(index)];
  // The state's values, its own images kept: the stacks' records come from the snapshot and
  // are pointed back at this state's pixels.
  std::vector<Image*> items = s.workStack.items;
  uint32_t* workCanvas = s.workStack.canvas.pixels;
  uint32_t* screenCanvas = s.screenStack.canvas.pixels;
  s = snap.state;
  s.workStack.items = items;
  s.workStack.canvas.pixels = workCanvas;
  s.workStack.canvas.bytes = reinterpret_cast<uint8_t*>(workCanvas);
  s.screenStack.canvas.pixels = screenCanvas;
  s.screenStack.canvas.bytes = reinterpret_cast<uint8_t*>(screenCanvas);
  for (size_t k = 0; k < where.images.size(); ++k)
    std::memcpy(where.images[k]->pixels, snap.pixels[k].data(), snap.pixels[k].size() * 4);
}

// One main-loop frame of s, at the fixed step: its clock reads the counter, which is put
// where this state's next frame stands (the shown show and the scout share it).
void ShowSeeker::Step(ShowState& s, const Images& where, int64_t* next, bool trace) {
  if (*next % SNAPSHOT_SPACING == 0 && !snapshots_[static_cast<size_t>(*next / SNAPSHOT_SPACING)].held)
    Take(s, where, *next);
  CounterSet(s.clock.startCount + s.clock.frameCount);
  if (trace) {
    calls_.clear();
    recording = &calls_;
    s.workStack.trace = Record;
  }
  MainLoopStep(s, {ComposeFrame, nullptr, nullptr});
  s.workStack.trace = nullptr;
  recording = nullptr;
  ++*next;
}

int64_t ShowSeeker::GoTo(int64_t k) {
  if (k < 0) k = 0;
  if (k > lastFrame_) k = lastFrame_;
  if (k == current_) return 0;
  // The nearest snapshot at or before k; running on is better when the shown show is
  // already between it and k.
  int64_t index = k / SNAPSHOT_SPACING;
  while (!snapshots_[static_cast<size_t>(index)].held) --index;
  const int64_t from = index * SNAPSHOT_SPACING;
  if (!(next_ <= k && next_ >= from)) {
    Restore(index, *show_, showImages_);
    next_ = from;
  }
  int64_t run = 0;
  while (next_ <= k) {
    Step(*show_, showImages_, &next_, next_ == k);
    ++run;
  }
  current_ = k;
  return run;
}

bool ShowSeeker::ScoutStep() {
  if (scoutDone_ || SnapshotsHeld() == static_cast<int64_t>(snapshots_.size())) {
    scoutDone_ = true;
    return false;
  }
  // Where the shown show has already been, the scout skips ahead to the last snapshot of the
  // held stretch in front of it.
  int64_t index = scoutNext_ / SNAPSHOT_SPACING;
  while (index + 1 < static_cast<int64_t>(snapshots_.size()) && snapshots_[static_cast<size_t>(index + 1)].held) ++index;
  if (index * SNAPSHOT_SPACING > scoutNext_) {
    Restore(index, scout_, scoutImages_);
    scoutNext_ = index * SNAPSHOT_SPACING;
  }
  Step(scout_, scoutImages_, &scoutNext_, false);  // takes the snapshot of a frame it stands at
  return true;
}

const uint32_t* ShowSeeker::Frame() const { return show_->screenStack.canvas.pixels; }

int64_t ShowSeeker::SnapshotsHeld() const { return held_; }
