// Any frame of the show, quickly and exactly. The show's frames depend on every frame before
// them (feedback images, the generator, the frame's alternating half refresh), so frame k is
// only ever reached by running frames 0 .. k at the fixed step, as the programs and capture
// do; the seeker keeps snapshots of the show's whole state (app/show_snapshot.h) every
// SNAPSHOT_SPACING frames and runs from the nearest one at or before k instead of from 0.
//
// Snapshots are taken whenever the show passes a snapshot's frame, and by a first pass that
// the preview runs a few frames at a time while it has nothing else to do: the shown show
// itself runs on from the furthest snapshot, then returns to the frame it shows through a
// snapshot of that moment (one show, so one set of images and one depth buffer).
#pragma once

#include <cstdint>
#include <vector>

#include "app/show_snapshot.h"
#include "app/show_state.h"

class ShowSeeker {
 public:
  // Half a second at 60 frames a second: at most 30 frames to run after a restore (0.6 ms a
  // frame on average on an idle core, 1.7 ms at the 99th percentile), for 180 snapshots of
  // about 3.9 MB.
  static constexpr int64_t SNAPSHOT_SPACING = 30;

  // show stands at the start of the main loop (its clock just restarted, no frame run): it
  // becomes the seeker's show and snapshot 0 is taken. lastFrame is the show's last shown
  // frame. The virtual counter must be in use.
  void Begin(ShowState* show, int64_t lastFrame);
  // Frame k composed, doubled and in the show's frame. Returns the frames run.
  int64_t GoTo(int64_t k);
  // One stretch of the first pass: from the end of the held snapshots on to the next one (at
  // most SNAPSHOT_SPACING + 1 frames), then back to the frame shown before. False once every
  // snapshot is held (nothing run).
  bool Scout();
  // The frame shown last (640x480), and its index (-1 before the first GoTo).
  const uint32_t* Frame() const;
  int64_t Current() const { return current_; }
  // The timeline's traced operations of the frame shown last.
  const std::vector<LayerCall>& Calls() const { return calls_; }
  // Snapshots held; all of them (one every SNAPSHOT_SPACING frames to the last frame) once
  // the first pass is done.
  int64_t SnapshotsHeld() const { return held_; }
  int64_t SnapshotsWanted() const { return static_cast<int64_t>(snapshots_.size()); }

 private:
  struct Slot {
    bool held = false;
    ShowSnapshot snapshot;
  };
  void Restore(const ShowSnapshot& snapshot, int64_t next);
  void Step(bool trace);

  ShowState* show_ = nullptr;
  int64_t lastFrame_ = 0;
  int64_t next_ = 0;      // the show's next frame to run
  int64_t current_ = -1;  // the frame it shows
  std::vector<Slot> snapshots_;
  int64_t held_ = 0;
  std::vector<LayerCall> calls_;
};
