// Any frame of the show, quickly and exactly. The show's frames depend on every frame before
// them (feedback images, the generator, the frame's alternating half refresh), so frame k is
// only ever reached by running frames 0 .. k at the fixed step, as the programs and capture
// do; the seeker keeps snapshots of the show's whole state every SNAPSHOT_SPACING frames
// and runs from the nearest one at or before k instead of from 0.
//
// Snapshots come from a first pass (a second copy of the show, the scout, run a few frames
// at a time while the preview has nothing else to do) and from the shown show itself
// whenever it passes a snapshot's frame. A snapshot holds the state's values and the pixels
// of the images that change while the show runs (the work images the manifest leaves blank
// and both canvases); the loaded pictures never change and are shared.
#pragma once

#include <cstdint>
#include <vector>

#include "app/show_state.h"

class ShowSeeker {
 public:
  // 1 s at 60 frames a second: at most 60 frames to run after a restore (measured 0.6 ms a
  // frame on average, 1.7 ms at the 99th percentile), and about 4 MB a snapshot.
  static constexpr int64_t SNAPSHOT_SPACING = 30;

  // show stands at the start of the main loop (its clock just restarted, no frame run): it
  // becomes the seeker's shown show, snapshot 0 is taken and the scout starts there.
  // lastFrame is the show's last shown frame. The virtual counter must be in use.
  void Begin(ShowState* show, int64_t lastFrame);
  // Frame k composed, doubled and in the shown show's frame. Returns the frames run.
  int64_t GoTo(int64_t k);
  // One frame of the first pass; false once it has reached the last frame.
  bool ScoutStep();
  // The frame shown last (640x480), and its index (-1 before the first GoTo).
  const uint32_t* Frame() const;
  int64_t Current() const { return current_; }
  // The timeline's traced operations of the frame shown last.
  const std::vector<LayerCall>& Calls() const { return calls_; }
  // Snapshots held; all of them (one every SNAPSHOT_SPACING frames to the last frame) once
  // the first pass is done.
  int64_t SnapshotsHeld() const;
  bool ScoutDone() const { return scoutDone_; }

 private:
  struct Images {  // where a state's changing images live
    std::vector<Image*> images;
  };
  struct Snapshot {
    bool held = false;
    ShowState state;
    std::vector<std::vector<uint32_t>> pixels;  // in the order of Images
  };

  Images ImagesOf(ShowState& s) const;
  void Take(ShowState& s, const Images& where, int64_t frame);
  void Restore(int64_t index, ShowState& s, const Images& where);
  void Step(ShowState& s, const Images& where, int64_t* next, bool trace);

  ShowState* show_ = nullptr;
  Images showImages_;
  int64_t lastFrame_ = 0;
  int64_t next_ = 0;      // the shown show's next frame to run
  int64_t current_ = -1;  // the frame it shows
  ShowState scout_;
  Images scoutImages_;
  int64_t scoutNext_ = 0;
  bool scoutDone_ = false;
  std::vector<int> changing_;  // work stack items that change (blank in the manifest)
  std::vector<Snapshot> snapshots_;
  int64_t held_ = 0;
  std::vector<LayerCall> calls_;
};
