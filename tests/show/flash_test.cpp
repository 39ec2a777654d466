// The show's flashes as flash_check measures them, its gentle frames, and what capture --gentle
// writes, run as a user runs the tools in a folder holding the content.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/manifest.h"
#include "assets/picture_loader.h"
#include "content/built_content.h"
#include "show/show_support.h"

namespace {

using showtest::RunProgram;
using showtest::RunResult;
using showtest::ScratchDir;

struct Stretch {
  std::string region;
  double from, to;
  int most;
};

// The "over 3 a second: REGION FROM to TO s, up to N flashes a second" lines.
std::vector<Stretch> StretchesIn(const std::string& out) {
  std::vector<Stretch> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("over 3 a second:", 0) != 0) continue;
    std::istringstream words(line.substr(16));
    Stretch s;
    std::string to, seconds, up, toWord;
    words >> s.region >> s.from >> to >> s.to >> seconds >> up >> toWord >> s.most;
    EXPECT_FALSE(words.fail()) << line;
    found.push_back(s);
  }
  return found;
}

std::string Tool(const char* name) { return showtest::ProgramDir() + "/" + name; }

// The whole show at 60 fps, its own frames and the gentle ones. The table is what was measured
// on a capture when the flashes were first looked at; times within 0.8 s, counts within 2.
// The whole picture's row differs: on the presented frame its swings stay just under 0.1 (at
// 34.0 s it rises by 0.097), since the doubling keeps a quarter of each frame's pixels from the
// frame before and the black bars are a sixth of the area; the frame's whole picture shows at
// most two flashes a second there, under the limit.
TEST(FlashCheck, FindsTheShowsFlashingStretchesAndNoneInTheGentleFrames) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("flash-check");
  dir.LinkContent();
  // One run, two reports: the show's frames, then the gentle ones.
  const RunResult run = RunProgram(Tool("flash_check"), {"--both"}, dir.path, {}, 600);
  ASSERT_EQ(run.status, 1) << run.err;  // 1: something over the limit
  const size_t split = run.out.find("flash_check: gentle frames");
  ASSERT_NE(split, std::string::npos) << run.out;
  const std::string normal = run.out.substr(0, split), gentle = run.out.substr(split);
  const std::vector<Stretch> found = StretchesIn(normal);

  struct Row {
    const char* region;
    double from, to;
    int most;
  };
  // Measured, as offsets from the cues the stretches follow (11.0-15.9, 32.7-38.1, 39.2-44.7 s).
  const double ball = CUE_TIMES[CUE_BALL], competitions = CUE_TIMES[CUE_COMPETITIONS];
  const double logo = CUE_TIMES[CUE_LOGO], facts = CUE_TIMES[CUE_FACTS];
  const Row table[] = {{"centre", ball + 0.4, competitions - 0.7, 10},
                       {"centre", logo - 0.4, logo + 5.0, 9},
                       {"centre", facts - 5.3, facts + 0.2, 10}};
  constexpr double TIME_TOLERANCE = 0.8;
  for (const Row& row : table) {
    SCOPED_TRACE(std::string(row.region) + " " + std::to_string(row.from) + "-" + std::to_string(row.to));
    double from = 1e9, to = -1e9;
    int most = 0;
    for (const Stretch& s : found)
      if (s.region == row.region && s.to > row.from - TIME_TOLERANCE && s.from < row.to + TIME_TOLERANCE) {
        from = std::min(from, s.from);
        to = std::max(to, s.to);
        most = std::max(most, s.most);
      }
    EXPECT_NEAR(from, row.from, TIME_TOLERANCE);
    EXPECT_NEAR(to, row.to, TIME_TOLERANCE);
    EXPECT_NEAR(most, row.most, 2);
  }
  // Nothing flashes too fast anywhere else: every stretch of every region lies in the 3D
  // object's seconds or the logo section's.
  for (const Stretch& s : found) {
    const bool object = s.from >= table[0].from - TIME_TOLERANCE && s.to <= table[0].to + TIME_TOLERANCE;
    const bool logoSection = s.from >= table[1].from - TIME_TOLERANCE && s.to <= table[2].to + TIME_TOLERANCE;
    EXPECT_TRUE(object || logoSection) << s.region << " " << s.from << "-" << s.to;
    EXPECT_NE(s.region, "whole");
  }
  EXPECT_NE(normal.find("saturated red 0\n"), std::string::npos) << normal;

  EXPECT_TRUE(StretchesIn(gentle).empty()) << gentle;
  EXPECT_NE(gentle.find("summary: 0 stretches"), std::string::npos) << gentle;
  // Every frame not softened is the show's own, pixel for pixel (compared by the tool), and
  // most are: 93% when this was written.
  long long softened = 0, frames = 0, identical = 0;
  const size_t at = gentle.find("softened ", gentle.find("summary:"));
  ASSERT_NE(at, std::string::npos) << gentle;
  ASSERT_EQ(std::sscanf(gentle.c_str() + at, "softened %lld of %lld (%*[^)]), identical to the show's %lld",
                        &softened, &frames, &identical),
            3)
      << gentle;
  EXPECT_EQ(frames, 5641);
  EXPECT_GT(softened, 0);
  EXPECT_GE(identical, frames - softened);
  EXPECT_LT(softened * 100, frames * 15) << "more than 15% of the frames softened";
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{PACK_PATH, MUSIC_PATH}));
}

std::vector<uint32_t> Pixels(const showtest::fs::path& path) {
  Image image;
  std::string reason;
  const std::vector<uint8_t> bytes = ReadBytes(path.string());
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), &image, &reason)) << path << ": " << reason;
  return std::vector<uint32_t>(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height);
}

// format=... tags of a video, "KEY=value" lines.
std::string Tags(const showtest::fs::path& file) {
  const RunResult r = RunProgram("/usr/bin/ffprobe",
                                 {"-v", "error", "-show_entries", "format_tags", "-of", "default=noprint_wrappers=1",
                                  file.string()},
                                 file.parent_path(), {}, 60);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string tags = r.out;
  std::transform(tags.begin(), tags.end(), tags.begin(), [](char c) { return c == '\n' ? '|' : c; });
  return tags;
}

// capture --gentle writes the gentle frames: the same as the show's before the first softened
// frame flash_check --gentle reports (11.93 s), different from it on; the videos' title and
// comment tags carry the warning, the gentle one's comment says what it is.
TEST(CaptureGentle, WritesTheGentleFramesAndTheVideosCarryTheWarning) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-gentle");
  dir.LinkContent();
  const RunResult check = RunProgram(Tool("flash_check"), {"--gentle", "--to", "12.2"}, dir.path, {}, 300);
  ASSERT_EQ(check.status, 0) << check.err;
  double firstSoftened = 0;
  const size_t at = check.out.find("softened (s): ");
  ASSERT_NE(at, std::string::npos) << check.out;
  ASSERT_EQ(std::sscanf(check.out.c_str() + at, "softened (s): %lf", &firstSoftened), 1);

  const std::vector<std::string> range = {"--fps", "60", "--scale", "1", "--from", "11.7", "--to", "12.2"};
  auto capture = [&](std::vector<std::string> args) {
    const RunResult r = RunProgram(Tool("capture"), args, dir.path, {}, 300);
    EXPECT_EQ(r.status, 0) << r.err;
  };
  std::vector<std::string> args = range;
  args.push_back("normal/");
  capture(args);
  args.back() = "gentle/";
  args.push_back("--gentle");
  capture(args);
  int same = 0, differ = 0;
  for (int k = 0; k < 30; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", k);
    const bool equal = Pixels(dir.path / "normal" / name) == Pixels(dir.path / "gentle" / name);
    const double t = 11.7 + k / 60.0;
    if (t < firstSoftened - 1e-6) {
      EXPECT_TRUE(equal) << "frame at " << t << " s was not softened but differs";
    }
    (equal ? same : differ) += 1;
  }
  EXPECT_GT(differ, 0);
  EXPECT_GT(same, 0);

  capture({"--gentle", "--from", "12", "--to", "12.1", "gentle.mp4"});
  capture({"--from", "12", "--to", "12.1", "normal.mkv"});
  const std::string warning = "contains flashing lights that may affect photosensitive viewers";
  const std::string gentleTags = Tags(dir.path / "gentle.mp4"), normalTags = Tags(dir.path / "normal.mkv");
  for (const std::string& tags : {gentleTags, normalTags}) {
    EXPECT_NE(tags.find("title=borvindalesk 20005 invitation (" + warning + ")"), std::string::npos) << tags;
    const bool comment = tags.find("comment=Warning: " + warning) != std::string::npos ||
                         tags.find("COMMENT=Warning: " + warning) != std::string::npos;  // Matroska's spelling
    EXPECT_TRUE(comment) << tags;
  }
  EXPECT_NE(gentleTags.find("Gentle version"), std::string::npos) << gentleTags;
  EXPECT_EQ(normalTags.find("Gentle version"), std::string::npos) << normalTags;
}

}  // namespace
