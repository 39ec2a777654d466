#include "preview/show_seeker.h"

#include "app/main_loop.h"
#include "app/show.h"
#include "platform/counter.h"

namespace {

// The traced operations of the frame being recorded (the stack's hook is a plain function).
std::vector<LayerCall>* recording = nullptr;
void Record(const LayerCall& call) {
  if (recording) recording->push_back(call);
}

}  // namespace

void ShowSeeker::Begin(ShowState* show, int64_t lastFrame) {
  show_ = show;
  lastFrame_ = lastFrame;
  next_ = 0;
  current_ = -1;
  snapshots_.clear();
  snapshots_.resize(static_cast<size_t>(lastFrame_ / SNAPSHOT_SPACING + 1));
  held_ = 0;
  calls_.clear();
}

void ShowSeeker::Restore(const ShowSnapshot& snapshot, int64_t next) {
  RestoreSnapshot(*show_, snapshot);
  next_ = next;
}

// One main-loop frame at the fixed step, taking the snapshot of a frame it starts from. The
// show's clock reads the counter, which is put where its next frame stands: the clock counts
// frames, whatever the counter did meanwhile.
void ShowSeeker::Step(bool trace) {
  Slot& slot = snapshots_[static_cast<size_t>(next_ / SNAPSHOT_SPACING)];
  if (next_ % SNAPSHOT_SPACING == 0 && !slot.held) {
    slot.snapshot = TakeSnapshot(*show_);
    slot.held = true;
    ++held_;
  }
  CounterSet(show_->clock.startCount + show_->clock.frameCount);
  if (trace) {
    calls_.clear();
    recording = &calls_;
    show_->workStack.trace = Record;
  }
  MainLoopStep(*show_, {ComposeFrame, nullptr, nullptr});
  show_->workStack.trace = nullptr;
  recording = nullptr;
  ++next_;
}

int64_t ShowSeeker::GoTo(int64_t k) {
  if (k < 0) k = 0;
  if (k > lastFrame_) k = lastFrame_;
  if (k == current_) return 0;
  // The nearest snapshot at or before k; running on is better when the show already stands
  // between it and k.
  int64_t index = k / SNAPSHOT_SPACING;
  while (index >= 0 && !snapshots_[static_cast<size_t>(index)].held) --index;
  // None held yet: the show has not stepped since it started (the first step takes frame 0's
  // snapshot), so it stands at frame 0 and runs on from there.
  if (index >= 0) {
    const int64_t from = index * SNAPSHOT_SPACING;
    if (!(next_ <= k && next_ >= from)) Restore(snapshots_[static_cast<size_t>(index)].snapshot, from);
  }
  int64_t run = 0;
  while (next_ <= k) {
    Step(next_ == k);
    ++run;
  }
  current_ = k;
  return run;
}

bool ShowSeeker::Scout() {
  if (held_ == static_cast<int64_t>(snapshots_.size())) return false;
  const ShowSnapshot home = TakeSnapshot(*show_);
  const int64_t homeNext = next_;
  // On from the end of the held stretch at the start (the show passing snapshots may have
  // left some further on: the pass steps over them as it reaches them).
  int64_t index = 0;
  while (index + 1 < static_cast<int64_t>(snapshots_.size()) && snapshots_[static_cast<size_t>(index + 1)].held) ++index;
  Restore(snapshots_[static_cast<size_t>(index)].snapshot, index * SNAPSHOT_SPACING);
  const int64_t before = held_;
  while (held_ == before && next_ <= lastFrame_) Step(false);
  Restore(home, homeNext);
  return true;
}

const uint32_t* ShowSeeker::Frame() const { return show_->screenStack.canvas.pixels; }
