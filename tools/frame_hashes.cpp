// frame_hashes: runs the real show headless (virtual clock, one frame = 1/fps s exactly, no
// display, no sound card) and prints what identifies a run: the random tables drawn at
// start-up and FNV-1a hashes of chosen frames. Two runs must print the same; the golden
// frames of the show tests are this tool's --golden output.
//   frame_hashes [--fps N] [--tables] [--every K] [--golden] [--dump DIR]
// --dump also writes every printed frame as DIR/frame_<n>.ppm, to look at what a changed
// hash shows. Run it in a folder that holds data.pak and the soundtrack (build/show): the show unpacks
// into ./data there and removes it again.
//
// Output, one record a line:
//   star <k> <x> <speed>                      the star table (--tables)
//   offsets <group> <i> <dx> <dy>             the four word offset tables (--tables)
//   frame <n> <loading|show> <t> <canvas hash> <frame hash>
//                                             n counts every shown frame from 0 (loading ones
//                                             too); t is the clock's time, 6 decimals
//   end <shown main-loop frames> <last time>  after the last frame
// Lines starting with '#' are comments.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/runner/fnv1a.h"
#include "app/runner/headless_show.h"
#include "app/show.h"
#include "launch/command_line.h"

namespace {

// The golden run: frame rate and the main-loop times whose frames are recorded. The times
// fall in the white start, the title, the 3D object (outlines, then filled, then its slide),
// the competitions picture with its double blur, the logo with the radial blur, the facts and
// credits pictures on black, the farewell picture, and the fade to black.
constexpr int GOLDEN_FPS = 30;
const double GOLDEN_TIMES[] = {0.0, 2.0, 6.0, 11.0, 12.0, 14.0, 18.0, 22.5, 30.0, 35.0,
                               42.0, 46.0, 55.0, 62.0, 70.0, 76.0, 85.0, 89.9};

void PrintTables(const ShowState& show) {
  const auto& stars = show.stars;
  for (size_t k = 0; k < std::size(stars); ++k)
    std::printf("star %zu %d %.1f\n", k, stars[k].x, static_cast<double>(stars[k].speed));
  struct Table {
    const WordOffset* offsets;
    size_t count;
  };
  const Table tables[] = {{show.wordOffsets1, std::size(show.wordOffsets1)},
                          {show.wordOffsets2, std::size(show.wordOffsets2)},
                          {show.wordOffsets3, std::size(show.wordOffsets3)},
                          {show.wordOffsets4, std::size(show.wordOffsets4)}};
  for (size_t g = 0; g < std::size(tables); ++g)
    for (size_t i = 0; i < tables[g].count; ++i)
      std::printf("offsets %zu %zu %d %d\n", g + 1, i, tables[g].offsets[i].dx, tables[g].offsets[i].dy);
}

// Binary PPM of the presented frame (pixels 0x00RRGGBB).
void DumpFrame(const std::string& dir, int index, const uint32_t* frame) {
  const std::string path = dir + "/frame_" + std::to_string(index) + ".ppm";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "frame_hashes: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fprintf(out, "P6\n640 480\n255\n");
  std::vector<unsigned char> row(640 * 3);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint32_t p = frame[y * 640 + x];
      row[x * 3] = static_cast<unsigned char>(p >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(p);
    }
    std::fwrite(row.data(), 1, row.size(), out);
  }
  std::fclose(out);
}

const char USAGE[] =
    "usage: frame_hashes [--fps N] [--tables] [--every K] [--golden] [--dump DIR]\n"
    "\n"
    "Runs the show headless on a virtual clock and prints what identifies a run: the random\n"
    "tables and FNV-1a hashes of chosen frames. Run it in the folder holding data.pak and the\n"
    "soundtrack (build/show).\n"
    "\n"
    "  --fps N      frames per second, 1 to 240. Default 30 (the golden frames' rate)\n"
    "  --tables     print the star and word offset tables drawn at start-up\n"
    "  --every K    print every K-th frame\n"
    "  --golden     print the golden frames (tests/show/golden_frames.txt)\n"
    "  --dump DIR   also write every printed frame as DIR/frame_<n>.ppm\n"
    "  --help       this text; --version the version\n";

}  // namespace

int main(int argc, char** argv) {
  HeadlessOptions options;
  options.fps = GOLDEN_FPS;
  options.withAudio = false;  // the hashes are of pictures; the music still loads and plays
  bool tables = false, golden = false, fpsGiven = false;
  int every = 0;
  std::string dumpDir;
  const ParsedArguments args = ParseArgumentsOrExit(
      "frame_hashes", argc, argv,
      {{"--fps", true}, {"--every", true}, {"--tables", false}, {"--dump", true}, {"--golden", false}}, USAGE);
  for (const ParsedOption& o : args.options) {
    long long number = 0;
    if (o.name == "--fps") {
      if (!ParseWholeNumber(o.value, 1, 240, &number)) ExitWithUsageError("frame_hashes", "--fps: give 1 to 240");
      options.fps = static_cast<int>(number);
      fpsGiven = true;
    } else if (o.name == "--every") {
      if (!ParseWholeNumber(o.value, 1, 1 << 30, &number))
        ExitWithUsageError("frame_hashes", "--every: give a whole number from 1");
      every = static_cast<int>(number);
    } else if (o.name == "--tables") {
      tables = true;
    } else if (o.name == "--dump") {
      dumpDir = o.value;
    } else if (o.name == "--golden") {
      golden = true;
    }
  }
  if (golden && fpsGiven && options.fps != GOLDEN_FPS) {
    std::fprintf(stderr, "frame_hashes: the golden frames are taken at %d fps\n", GOLDEN_FPS);
    return 2;
  }

  if (golden) {
    std::printf(
        "# Golden frames of the show: FNV-1a 64 of the 320x200 canvas and of the presented 640x480\n"
        "# frame, the show run headless at %d fps with the virtual clock from a fresh process.\n"
        "# Checked by test_show (GoldenFrames). When a change of the picture is intended, regenerate\n"
        "# them on purpose and review the diff:\n"
        "#   cd build/show && ./frame_hashes --golden > ../../tests/show/golden_frames.txt\n",
        GOLDEN_FPS);
  }
  // Main-loop frame k shows time k / fps; the golden frames are the ones nearest their times.
  std::vector<int> goldenFrames;
  for (double t : GOLDEN_TIMES) goldenFrames.push_back(static_cast<int>(std::lround(t * options.fps)));

  ShowState show;
  int shown = 0, loadingFrames = 0;
  float lastTime = 0;
  bool tablesPrinted = false;
  options.onFrame = [&](const HeadlessFrame& f) {
    if (!f.frame) return true;  // the closing fade's audio
    if (tables && !tablesPrinted) {
      PrintTables(show);
      tablesPrinted = true;
    }
    bool print = every > 0 && f.index % every == 0;
    if (f.loading) {
      ++loadingFrames;
      if (golden && f.index == 0) print = true;
    } else {
      const int k = f.index - loadingFrames;
      for (int g : goldenFrames) print = print || (golden && g == k);
      ++shown;
      lastTime = f.time;
    }
    if (print && !dumpDir.empty()) DumpFrame(dumpDir, f.index, f.frame);
    if (print)
      std::printf("frame %d %s %.6f %016llx %016llx\n", f.index, f.loading ? "loading" : "show",
                  static_cast<double>(f.time), static_cast<unsigned long long>(Fnv1a(f.canvas, 320 * 200)),
                  static_cast<unsigned long long>(Fnv1a(f.frame, 640 * 480)));
    return true;
  };
  RunHeadlessShow(show, options);
  std::printf("end %d %.6f\n", shown, static_cast<double>(lastTime));
  return 0;
}
