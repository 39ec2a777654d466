// The preview's frames are the show's: any frame reached through its snapshots, its seeks,
// steps and loop is the frame a run from 0 shows at that time (as capture writes it), and R
// shows a changed pack's picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "app/main_loop.h"
#include "app/show_constants.h"
#include "app/runner/fnv1a.h"
#include "app/runner/headless_show.h"
#include "app/runner/show_schedule.h"
#include "assets/music_player.h"
#include "assets/pak_archive.h"
#include "platform/bass.h"
#include "preview/preview_session.h"
#include "show/show_support.h"

namespace {

using C = PreviewCommand;
using showtest::ScratchDir;

uint64_t Hash(const uint32_t* frame) { return Fnv1a(frame, static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT); }

// The frames of a headless run from 0 at 60 fps, by main-loop frame index: the frames
// capture writes.
std::map<int64_t, uint64_t> ReferenceHashes(const std::set<int64_t>& frames) {
  std::map<int64_t, uint64_t> hashes;
  const int64_t loading = LoadingFrames(PREVIEW_RATE);
  HeadlessOptions o;
  o.withAudio = false;
  o.onFrame = [&](const HeadlessFrame& f) {
    if (f.frame && frames.count(f.index - loading)) hashes[f.index - loading] = Hash(f.frame);
    return hashes.size() < frames.size();
  };
  RunHeadlessShow(o);
  return hashes;
}

// Runs in a scratch copy of the show's folder (the show unpacks its pack into the working
// folder, and the reload test rewrites the pack).
struct InShowCopy {
  ScratchDir dir{"preview"};
  std::string before;
  InShowCopy() {
    for (const char* name : {PACK_PATH, MUSIC_PATH})
      showtest::fs::copy_file(showtest::ContentDir() + "/" + name, dir.path / name);
    char here[4096];
    before = getcwd(here, sizeof here) ? here : ".";
    EXPECT_EQ(chdir(dir.path.c_str()), 0);
  }
  ~InShowCopy() { EXPECT_EQ(chdir(before.c_str()), 0); }
};

int64_t F(double seconds) { return PreviewFrameAt(seconds, MainLoopFrames(PREVIEW_RATE) - 1); }

// Every section of the show: the title and its flash, the words, inside the ball's stretch
// (outlines, filled, the slide and the clear at 12 s), the competitions, the solarize and the
// white flash, the logo's slide and feedback, the edge trace, the exclusive-or noise, the
// facts, the closing fade, credits, farewell and the last frame.
const double TIMES[] = {0,    0.5,  3.0,  5.35, 10.65, 11.2, 11.9, 12.05, 13.7, 16.7, 21.9, 22.3, 27.6, 33.2,
                        35.1, 41.2, 44.6, 45.5, 49.4,  52.6, 56,   61,    65,   70,   75,   82.5, 89.983};

TEST(PreviewSeek, EveryFrameReachedThroughSnapshotsIsTheFrameOfARunFromZero) {
  SKIP_WITHOUT_CONTENT();
  InShowCopy here;
  std::set<int64_t> frames;
  for (double t : TIMES) frames.insert(F(t));
  // The frames the step and loop keys reach below.
  // The cues the keys below go to, by name, so that the test follows a moved cue.
  const int64_t ball = F(CUE_TIMES[CUE_BALL]), logo = F(CUE_TIMES[CUE_LOGO]), words = F(CUE_TIMES[CUE_WORDS]);
  for (int64_t f : {ball, ball + 1, ball + 2, logo, logo - 1, int64_t{600 + 49}, words, F(57), int64_t{1}}) frames.insert(f);
  const std::map<int64_t, uint64_t> want = ReferenceHashes(frames);
  ASSERT_EQ(want.size(), frames.size());

  PreviewSession session;
  session.control.paused = true;
  session.Start(true);
  ASSERT_EQ(Hash(session.Frame()), want.at(0));

  // On demand, before the first pass: far forward (snapshots taken on the way), then back.
  session.control.frame = F(56);
  session.Press(C::FORWARD_SECOND);
  EXPECT_EQ(Hash(session.Frame()), want.at(F(57))) << "57 s, forward from 0";
  session.Press(C::HOME);
  EXPECT_EQ(Hash(session.Frame()), want.at(0)) << "back to 0";

  while (session.Scout()) {
  }
  EXPECT_EQ(session.Seeker().SnapshotsHeld(), (MainLoopFrames(PREVIEW_RATE) - 1) / ShowSeeker::SNAPSHOT_SPACING + 1);
  EXPECT_EQ(Hash(session.Frame()), want.at(0)) << "the first pass returns to the frame shown";
  session.Press(C::FRAME_FORWARD);  // and the show goes on from there
  EXPECT_EQ(Hash(session.Frame()), want.at(1)) << "the frame after the one the first pass returned to";

  // The table's times in an order that jumps back and forth across the show.
  std::vector<double> order(std::begin(TIMES), std::end(TIMES));
  std::reverse(order.begin() + static_cast<long>(order.size() / 2), order.end());
  std::rotate(order.begin(), order.begin() + 7, order.end());
  for (double t : order) {
    const int64_t frames = session.Seeker().GoTo(F(t));
    EXPECT_LE(frames, ShowSeeker::SNAPSHOT_SPACING + 1) << t << " s";
    EXPECT_EQ(Hash(session.Frame()), want.at(F(t))) << t << " s (frame " << F(t) << ")";
  }

  // The preview's own keys: cue, step, loop.
  session.control.frame = ball - 36;
  session.Press(C::NEXT_CUE);
  EXPECT_EQ(Hash(session.Frame()), want.at(ball)) << "C from before the ball";
  session.Press(C::FRAME_FORWARD);
  session.Press(C::FRAME_FORWARD);
  EXPECT_EQ(Hash(session.Frame()), want.at(ball + 2)) << "two frames on";
  session.Press(C::FRAME_BACK);
  EXPECT_EQ(Hash(session.Frame()), want.at(ball + 1)) << "one frame back";
  session.control.frame = logo;
  session.Press(C::FRAME_BACK);
  EXPECT_EQ(Hash(session.Frame()), want.at(logo - 1)) << "a frame back";
  session.Press(C::PREVIOUS_CUE);
  session.Press(C::PREVIOUS_CUE);
  session.Press(C::PREVIOUS_CUE);
  session.Press(C::PREVIOUS_CUE);
  session.Press(C::PREVIOUS_CUE);
  EXPECT_EQ(session.control.frame, words);
  EXPECT_EQ(Hash(session.Frame()), want.at(words)) << "Shift+C back to the words";

  session.control.frame = 600;
  session.Press(C::LOOP_START);
  session.control.frame = 660;
  session.Press(C::LOOP_END);
  session.Press(C::TOGGLE_LOOP);
  session.control.frame = 650;
  session.Press(C::TOGGLE_PAUSE);
  session.Play(1.0);  // 10 frames to the loop's end, then from its start
  EXPECT_EQ(session.control.frame, 600 + 49);
  EXPECT_EQ(Hash(session.Frame()), want.at(600 + 49)) << "looped";

  // The sound stands at the frame's own sample: 735 stereo samples of 4 bytes a frame.
  EXPECT_EQ(BASS_ChannelGetPosition(music.stream), static_cast<QWORD>(649) * 735 * 4);
}

// R reads the pack again: with the title's and the competitions' pictures swapped in the
// pack, the title's moment shows another picture; swapped back, the first one again.
TEST(PreviewReload, ShowsTheChangedPacksPicture) {
  SKIP_WITHOUT_CONTENT();
  InShowCopy here;
  auto swapPictures = [] {
    std::ifstream in(PACK_PATH, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Entries: u32 size, u8 name length, name, data (after a 19-byte magic).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    size_t at = PAK_MAGIC_LENGTH;
    while (at + 5 <= bytes.size()) {
      uint32_t size;
      std::memcpy(&size, &bytes[at], 4);
      const size_t nameLength = bytes[at + 4];
      const std::string name(reinterpret_cast<const char*>(&bytes[at + 5]), nameLength);
      const size_t data = at + 5 + nameLength;
      entries.push_back({name, std::vector<uint8_t>(bytes.begin() + static_cast<long>(data),
                                                    bytes.begin() + static_cast<long>(data + size))});
      at = data + size;
    }
    std::vector<uint8_t>* title = nullptr;
    std::vector<uint8_t>* competitions = nullptr;
    for (auto& e : entries) {
      if (e.first == TITLE_PICTURE) title = &e.second;
      if (e.first == COMPETITIONS_PICTURE) competitions = &e.second;
    }
    ASSERT_TRUE(title && competitions);
    std::swap(*title, *competitions);
    std::ofstream out(PACK_PATH, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), PAK_MAGIC_LENGTH);
    for (const auto& e : entries) {
      const uint32_t size = static_cast<uint32_t>(e.second.size());
      const uint8_t length = static_cast<uint8_t>(e.first.size());
      out.write(reinterpret_cast<const char*>(&size), 4);
      out.write(reinterpret_cast<const char*>(&length), 1);
      out.write(e.first.data(), length);
      out.write(reinterpret_cast<const char*>(e.second.data()), static_cast<long>(size));
    }
  };

  PreviewSession session;
  session.control.paused = true;
  session.control.frame = F(2.0);
  session.Start(true);
  const uint64_t original = Hash(session.Frame());
  swapPictures();
  session.Press(C::RELOAD);
  EXPECT_EQ(session.control.frame, F(2.0));
  EXPECT_NE(Hash(session.Frame()), original) << "the title's moment after the pack changed";
  swapPictures();
  session.Press(C::RELOAD);
  EXPECT_EQ(Hash(session.Frame()), original) << "the pack as it was";
}

}  // namespace
