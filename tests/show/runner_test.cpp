// The show as one value: one process runs the whole headless show several times, by the
// runner and step by step, and every run shows the same frames and plays the same sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/runner/fnv1a.h"
#include "app/runner/headless_show.h"
#include "app/runner/show_schedule.h"
#include "app/show.h"
#include "app/show_snapshot.h"
#include "show/show_support.h"

namespace {

using showtest::ScratchDir;

// What a run showed: per frame, FNV-1a over its canvas, its presented frame and its sound;
// the closing fade's sound as one more entry.
struct RunRecord {
  std::vector<uint64_t> frames;
  int loadingFrames = 0;
  uint64_t fade = FNV1A_START;
};

HeadlessOptions Recording(RunRecord* record) {
  HeadlessOptions options;
  options.fps = 10;  // every part of the show, in fewer frames
  options.onFrame = [record](const HeadlessFrame& f) {
    if (f.frame == nullptr) {
      record->fade = Fnv1a(record->fade, f.audio, static_cast<size_t>(f.audioFrames) * 4);
      return true;
    }
    uint64_t h = Fnv1a(f.canvas, 320 * 200);
    h = Fnv1a(h, f.frame, 640 * 480 * 4);
    h = Fnv1a(h, f.audio, static_cast<size_t>(f.audioFrames) * 4);
    record->frames.push_back(h);
    record->loadingFrames += f.loading;
    return true;
  };
  return options;
}

// Runs in a scratch folder holding the content; the working folder is restored afterwards.
template <typename Run>
void InContentFolder(Run run) {
  ScratchDir dir("runner");
  dir.LinkContent();
  const showtest::fs::path back = showtest::fs::current_path();
  showtest::fs::current_path(dir.path);
  run();
  showtest::fs::current_path(back);
}

void ExpectSameRun(const RunRecord& got, const RunRecord& want, const char* which) {
  ASSERT_EQ(got.frames.size(), want.frames.size()) << which;
  EXPECT_EQ(got.loadingFrames, want.loadingFrames) << which;
  for (size_t i = 0; i < want.frames.size(); ++i) ASSERT_EQ(got.frames[i], want.frames[i]) << which << ": frame " << i;
  EXPECT_EQ(got.fade, want.fade) << which << ": the closing fade";
}

TEST(ShowState, TheShowRunsAgainInTheSameProcessAndStepByStep) {
  SKIP_WITHOUT_CONTENT();
  RunRecord first, second, stepped;
  InContentFolder([&] { RunHeadlessShow(Recording(&first)); });
  // Every frame the schedule names was shown.
  const FrameRate rate{10, 1};
  ASSERT_EQ(first.loadingFrames, LoadingFrames(rate));
  ASSERT_EQ(static_cast<int64_t>(first.frames.size()), LoadingFrames(rate) + MainLoopFrames(rate));
  EXPECT_NE(first.fade, FNV1A_START) << "the closing fade was rendered";

  InContentFolder([&] { RunHeadlessShow(Recording(&second)); });
  ExpectSameRun(second, first, "second run");

  // The same show with one step per call, as the web page and a preview drive it; every
  // step it names is passed through in order.
  InContentFolder([&] {
    const HeadlessOptions options = Recording(&stepped);
    ShowState show;
    HeadlessRun run(show, options);
    std::vector<ShowStep> order;
    while (show.step != ShowStep::DONE) {
      if (order.empty() || order.back() != show.step) order.push_back(show.step);
      RunShowStep(show, run.Options());
    }
    EXPECT_EQ(order, (std::vector<ShowStep>{ShowStep::START_UP, ShowStep::LOADING, ShowStep::MUSIC_START,
                                            ShowStep::CLOCK_RESTART, ShowStep::MAIN_LOOP, ShowStep::END_SEQUENCE}));
  });
  ExpectSameRun(stepped, first, "step by step");
}

// A snapshot taken in the main loop and restored brings back the show at that moment: the
// frames after it are the same each time they are run from it. From 14 s the frame keeps a
// quarter of the previous one's pixels and the object its trail; from 34.5 s the one-shot
// clear at 35 s is still due. Only the pictures are compared: the music plays on outside the
// state. Restoring twice shows the snapshot is not changed by the run.
TEST(ShowState, ARestoredSnapshotShowsTheSameFramesAgain) {
  SKIP_WITHOUT_CONTENT();
  InContentFolder([] {
    std::vector<uint64_t> shown;
    HeadlessOptions options;
    options.fps = 10;
    options.withAudio = false;
    options.onFrame = [&shown](const HeadlessFrame& f) {
      if (f.frame) shown.push_back(Fnv1a(Fnv1a(f.canvas, 320 * 200), f.frame, 640 * 480 * 4));
      return true;
    };
    ShowState show;
    HeadlessRun run(show, options);
    auto stepUntil = [&](float t) {
      while (show.step != ShowStep::MAIN_LOOP || show.clock.time < t) RunShowStep(show, run.Options());
    };
    for (const float at : {14.0f, 34.5f}) {
      SCOPED_TRACE(at);
      stepUntil(at);
      const ShowSnapshot snapshot = TakeSnapshot(show);
      auto framesFromSnapshot = [&] {
        RestoreSnapshot(show, snapshot);
        shown.clear();
        stepUntil(at + 1.5f);
        return shown;
      };
      const std::vector<uint64_t> first = framesFromSnapshot();
      ASSERT_EQ(first.size(), 15u);
      EXPECT_EQ(framesFromSnapshot(), first);
      EXPECT_EQ(framesFromSnapshot(), first);
    }
    while (RunShowStep(show, run.Options()) != ShowStep::DONE) {
    }
  });
}

}  // namespace
