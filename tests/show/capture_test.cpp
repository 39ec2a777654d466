// The capture tool run as a user runs it, in a fresh folder holding the content: its pictures
// against the golden frames of the fixed-step harness.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/manifest.h"
#include "assets/picture_loader.h"
#include "content/built_content.h"
#include "show/show_support.h"
#include "tools/show_schedule.h"

namespace {

using showtest::RunProgram;
using showtest::RunResult;
using showtest::ScratchDir;

std::string Capture() { return showtest::ProgramDir() + "/capture"; }

uint64_t Fnv1a(const uint32_t* pixels, size_t count) {
  uint64_t h = 0xcbf29ce484222325ull;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pixels);
  for (size_t i = 0; i < count * 4; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

Image LoadPng(const showtest::fs::path& path) {
  Image image;
  std::string reason;
  const std::vector<uint8_t> bytes = ReadBytes(path.string());
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), &image, &reason)) << path << ": " << reason;
  return image;
}

// The presented-frame hash of golden frame `index` (tests/show/golden_frames.txt).
std::string GoldenFrameHash(int index) {
  std::ifstream in(std::string(INTRO_SOURCE_DIR) + "/tests/show/golden_frames.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word, kind, time, canvas, frame;
    int n = -1;
    if (fields >> word >> n >> kind >> time >> canvas >> frame && word == "frame" && n == index) return frame;
  }
  ADD_FAILURE() << "no golden frame " << index;
  return "";
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// --frame T at --scale 1 is the frame the harness records at T: the loading's first frame, the
// start's white flash and one from the middle of the show; the same frame at --scale 3 is each
// pixel as a 3x3 block.
TEST(CaptureFrame, IsTheHarnessFrameAtThatTime) {
  SKIP_WITHOUT_CONTENT();
  const FrameRate goldenRate{30, 1};  // the rate of the golden run
  ScratchDir dir("capture-frame");
  dir.LinkContent();
  for (int index : {0, 1501, 181}) {  // 181 (2 s) last: f.png then holds it
    const double t = TimeOfFrame(index, goldenRate);
    SCOPED_TRACE("frame " + std::to_string(index) + " at " + std::to_string(t) + " s");
    const RunResult r = RunProgram(Capture(), {"--fps", "30", "--scale", "1", "--frame", std::to_string(t), "f.png"},
                                   dir.path, {}, 120);
    ASSERT_EQ(r.status, 0) << r.err;
    const Image image = LoadPng(dir.path / "f.png");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(Hex(Fnv1a(image.pixels, 640 * 480)), GoldenFrameHash(index));
  }

  const RunResult r =
      RunProgram(Capture(), {"--fps", "30", "--scale", "3", "--frame", "2", "big.png"}, dir.path, {}, 120);
  ASSERT_EQ(r.status, 0) << r.err;
  const Image small = LoadPng(dir.path / "f.png"), big = LoadPng(dir.path / "big.png");
  ASSERT_EQ(big.width, 1920);
  ASSERT_EQ(big.height, 1440);
  int mismatches = 0;
  for (int y = 0; y < 1440; ++y)
    for (int x = 0; x < 1920; ++x) mismatches += big.pixels[y * 1920 + x] != small.pixels[(y / 3) * 640 + x / 3];
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{"big.png", PACK_PATH, MUSIC_PATH, "f.png"}));
}

}  // namespace
