// flash_check: runs the show headless and counts its flashes per second and per region (the
// definitions are in flash_measure.h and in the usage text below); prints the stretches over
// three a second and a summary line. --gentle measures the gentle frames instead; --sheet
// writes a contact sheet of the moments the gentle frames soften.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/manifest.h"
#include "app/runner/headless_show.h"
#include "app/runner/show_schedule.h"
#include "launch/command_line.h"
#include "tools/contact_sheet.h"
#include "imaging/flash_measure.h"
#include "imaging/gentle_frames.h"
#include "tools/picture_files.h"

namespace {

const char USAGE[] =
    "usage: flash_check [--fps N] [--from T] [--to T] [--gentle | --both] [--per-second]\n"
    "                   [--sheet FILE.png]\n"
    "\n"
    "Runs the show headless (no display, sound card or video file) and counts, in every frame,\n"
    "the flashes of each region of the picture. Run it in the folder that holds data.pak and\n"
    "the soundtrack (build/show). The show contains flashing lights that may affect\n"
    "photosensitive viewers; this tool measures them.\n"
    "\n"
    "Definitions:\n"
    "  luminance   relative luminance of sRGB: each channel decoded to linear light, then\n"
    "              0.2126 R + 0.7152 G + 0.0722 B (0 black, 1 white)\n"
    "  regions     the 640x480 frame as a 3x3 grid (top-left ... bottom-right), and the whole\n"
    "              frame; a region's level is the mean luminance of its pixels\n"
    "  transition  a monotonic change of a region's level over consecutive frames of at least\n"
    "              0.1 whose darker end is below 0.8; it counts at its last frame\n"
    "  flash       two opposing transitions; more than three in one second (any run of one\n"
    "              second's frames) is over the limit\n"
    "  red flash   the same for saturated red: pixels whose linear red is at least 0.8 of\n"
    "              R + G + B, with a red level of (R - G - B) * 320; a red transition is a\n"
    "              monotonic change of at least 20\n"
    "\n"
    "Output: a heading, one line for each stretch of the show whose every second holds more\n"
    "than three flashes in a region (times in show seconds, 0 = the music's start, the loading\n"
    "before it), then a summary line.\n"
    "\n"
    "  --fps N          frames per second of the run, 1 to 240. Default 60\n"
    "  --from T         first frame measured (the frames before it are run, not measured).\n"
    "                   Default: the loading's first frame\n"
    "  --to T           stop before T. Default: the end\n"
    "  --gentle         measure the gentle frames: every flash beyond three a second softened\n"
    "  --both           measure the show's frames, then the gentle ones, in one run: two reports\n"
    "  --per-second     also print each whole second's flashes in every region\n"
    "  --sheet FILE.png write a contact sheet of softened moments: pairs of thumbnails, the\n"
    "                   show's frame and its gentle form, labelled with the show time\n"
    "  --help           this text; --version the version. Options take --name value or\n"
    "                   --name=value\n"
    "\n"
    "Exit status: 0 nothing over the limit, 1 some stretch over it (in either report), 2 a bad\n"
    "command line or a show that cannot run.\n";

constexpr const char* PROGRAM = "flash_check";

// Exits with 2, the status of a bad command line, so that 1 keeps its single meaning: the show was
// measured and some stretch is over the limit.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
  std::exit(2);
}

// The given flags are needed because 0 is a real time, the music's start, and so cannot stand for
// an option left out.
struct Options {
  int fps = 60;
  bool fromGiven = false, toGiven = false;
  double from = 0, to = 0;
  bool gentle = false, both = false, perSecond = false;
  std::string sheet;
};

// The flag beside each name says whether the option takes a value. A repeated option overwrites
// the earlier one, so the last wins.
Options Parse(int argc, char** argv) {
  const ParsedArguments args = ParseArgumentsOrExit(
      PROGRAM, argc, argv,
      {{"--fps", true},
       {"--from", true},
       {"--to", true},
       {"--gentle", false},
       {"--both", false},
       {"--per-second", false},
       {"--sheet", true}},
      USAGE);
  Options o;
  for (const ParsedOption& a : args.options) {
    long long fps = 0;
    if (a.name == "--fps") {
      if (!ParseWholeNumber(a.value, 1, 240, &fps)) ExitWithUsageError(PROGRAM, "--fps " + a.value + ": give 1 to 240");
      o.fps = static_cast<int>(fps);
    } else if (a.name == "--from" || a.name == "--to") {
      const bool from = a.name == "--from";
      if (!ParseSeconds(a.value, from ? &o.from : &o.to))
        ExitWithUsageError(PROGRAM, a.name + " " + a.value + ": give a time in seconds, such as 12.5");
      (from ? o.fromGiven : o.toGiven) = true;
    } else if (a.name == "--gentle") {
      o.gentle = true;
    } else if (a.name == "--both") {
      o.both = true;
    } else if (a.name == "--per-second") {
      o.perSecond = true;
    } else if (a.name == "--sheet") {
      // The size is tested first because size() - 4 would wrap round for a shorter name. Five
      // characters is the least that leaves something before the suffix: "a.png" passes, ".png"
      // does not, and neither does "a.PNG", as case counts.
      if (a.value.size() < 5 || a.value.compare(a.value.size() - 4, 4, ".png") != 0)
        ExitWithUsageError(PROGRAM, "--sheet " + a.value + ": name a .png");
      o.sheet = a.value;
    }
  }
  // Checked after the loop, so that the order of the two options does not matter. Equal times are
  // refused too, because --to is exclusive and nothing would lie between them. A single bound is
  // checked in main, where the show's length is known.
  if (o.fromGiven && o.toGiven && o.to <= o.from) ExitWithUsageError(PROGRAM, "--to must be later than --from");
  return o;
}

// One softened moment for the sheet: the frame that changed most in its second of the show.
struct Moment {
  // A score of -1 is below what Difference can return, so the first softened frame of a second is
  // always taken, even with a difference of 0.
  double score = -1, seconds = 0;
  std::vector<uint32_t> normal, gentle;
};

// How much the gentle frame differs: the sum over regions of the luminance level's change.
double Difference(const uint32_t* normal, const uint32_t* gentle) {
  const FlashLevels a = MeasureFlashLevels(normal), b = MeasureFlashLevels(gentle);
  double sum = 0;
  // Absolute values keep a region that gets brighter from cancelling one that gets darker. The
  // loop stops before the whole frame, whose level would count the same change again.
  for (int r = 0; r < FLASH_WHOLE; ++r) sum += std::fabs(a.luminance[r] - b.luminance[r]);
  return sum;
}

// Eight moments spread evenly over the seconds that were softened, each beside its original.
void WriteSheet(const std::string& path, const std::map<int, Moment>& moments) {
  // The map is ordered by second, so the sheet runs in show order. The pointers stay good because
  // the map is not changed here.
  std::vector<const Moment*> all;
  for (const auto& entry : moments) all.push_back(&entry.second);
  if (all.empty()) Fail("--sheet: nothing was softened in the frames measured");
  constexpr size_t WANTED = 8;
  std::vector<SheetCell> cells;
  for (size_t k = 0; k < std::min(WANTED, all.size()); ++k) {
    // Spreads the picks from the first moment to the last. With 20 moments, k * 19 / 7 gives 0, 2,
    // 5, 8, 10, 13, 16 and 19. Above eight moments the step is more than 1, so none is picked
    // twice; with eight or fewer, all are taken in turn.
    const size_t pick = all.size() <= WANTED ? k : k * (all.size() - 1) / (WANTED - 1);
    char label[32];
    std::snprintf(label, sizeof label, "%.2f s", all[pick]->seconds);
    cells.push_back({label, all[pick]->normal});
    cells.push_back({std::string(label) + " gentle", all[pick]->gentle});
  }
  int width = 0, height = 0;
  const std::vector<uint32_t> sheet = ComposeSheet(cells, &width, &height);
  std::string error;
  if (!WritePng(path, sheet.data(), width, height, 9, &error)) Fail(error);
}

// What the gentle frames changed, for their report.
struct Softening {
  // Counted by separate tests, Softened() for the one and a comparison of pixels for the other, so
  // the two need not add up to the frames measured.
  int64_t frames = 0, identical = 0;
  std::vector<std::pair<double, double>> stretches;  // joined across gaps under half a second
};

// One analysis's report: a heading, the stretches over the limit, each second's counts if
// asked, and the summary line. True if some stretch is over the limit.
bool Report(const char* kind, const FlashAnalysis& analysis, FrameRate rate, bool perSecond,
            const Softening* softening) {
  // One second in frames, which is exact because main passes a whole rate: 60 / 1 gives a window
  // of 60.
  const int64_t windowFrames = rate.num / rate.den, first = analysis.firstFrame, measured = analysis.frames;
  std::printf("flash_check: %s frames, %lld fps, %.3f to %.3f s (%lld frames)\n", kind,
              static_cast<long long>(windowFrames), TimeOfFrame(first, rate), TimeOfFrame(first + measured - 1, rate),
              static_cast<long long>(measured));
  const std::vector<FlashSpan> spans = SpansOverLimit(analysis, windowFrames);
  int mostFlashes = 0, mostRegion = -1;
  double mostAt = 0;
  int redSpans = 0;
  for (const FlashSpan& s : spans) {
    std::printf("over %d a second: %-12s %s%7.2f to %6.2f s, up to %d flashes a second (from %.2f s)\n",
                FLASHES_ALLOWED, FlashRegionName(s.region), s.red ? "red " : "", TimeOfFrame(s.firstFrame, rate),
                TimeOfFrame(s.lastFrame, rate), s.most, TimeOfFrame(s.mostFrom, rate));
    redSpans += s.red;
    // Strictly greater, so of several equal peaks the first in the list is named. Red spans
    // compete with the others for the same maximum.
    if (s.most > mostFlashes) {
      mostFlashes = s.most;
      mostRegion = s.region;
      mostAt = TimeOfFrame(s.mostFrom, rate);
    }
  }

  if (perSecond) {
    std::printf("second");
    for (int r = 0; r < FLASH_REGIONS; ++r) std::printf(" %s", FlashRegionName(r));
    std::printf("  (flashes starting at each whole second; red ones after a slash)\n");
    // Floor, not a cast alone, because the loading has negative times: -0.5 s belongs to second
    // -1, while truncation would put it in second 0.
    for (int64_t s = static_cast<int64_t>(std::floor(TimeOfFrame(first, rate)));
         s <= static_cast<int64_t>(std::floor(TimeOfFrame(first + measured - 1, rate))); ++s) {
      // The window covers the whole second even where the measuring starts or ends inside it. With
      // --from 12.5 the row for 12 therefore holds only what was found from 12.5 on.
      const int64_t from = FrameAtTime(static_cast<double>(s), rate), to = from + windowFrames;
      std::printf("%6lld", static_cast<long long>(s));
      for (int r = 0; r < FLASH_REGIONS; ++r) {
        const int flashes = CountFlashes(analysis.transitions[0][r], from, to);
        const int red = CountFlashes(analysis.transitions[1][r], from, to);
        if (red)
          std::printf(" %d/%d", flashes, red);
        else
          std::printf(" %d", flashes);
      }
      std::printf("\n");
    }
  }

  if (softening) {
    std::printf("softened (s):");
    for (const auto& [from, to] : softening->stretches) std::printf(" %.2f-%.2f", from, to);
    std::printf("\n");
  }
  // Index 0 is luminance and 1 saturated red. The sums run over the grid's regions and the whole
  // frame, so one change of the picture can be counted several times.
  size_t transitions[2] = {0, 0};
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < FLASH_REGIONS; ++r) transitions[k] += analysis.transitions[k][r].size();
  std::printf("summary: %zu stretches over %d flashes a second (%d of them saturated red)", spans.size(),
              FLASHES_ALLOWED, redSpans);
  if (mostRegion >= 0)
    std::printf(", at most %d a second (%s, from %.2f s)", mostFlashes, FlashRegionName(mostRegion), mostAt);
  std::printf("; transitions %zu, saturated red %zu", transitions[0], transitions[1]);
  if (softening)
    std::printf("; gentle frames softened %lld of %lld (%.1f%%), identical to the show's %lld (%.1f%%)",
                static_cast<long long>(softening->frames), static_cast<long long>(measured),
                measured ? 100.0 * softening->frames / measured : 0.0, static_cast<long long>(softening->identical),
                measured ? 100.0 * softening->identical / measured : 0.0);
  std::printf("\n");
  return !spans.empty();
}

}  // namespace

// The show is run once, whatever is asked for: the callback feeds each frame to one or both
// analyses and gathers the sheet's moments, and the reports are printed after the run.
int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  // Tested before the run, so that starting in the wrong folder ends at once with a message naming
  // the file.
  for (const char* name : {PACK_PATH, MUSIC_PATH})
    if (access(name, R_OK) != 0)
      Fail(std::string(name) + ": " + std::strerror(errno) + " (run flash_check in the folder holding the show's " +
           "content, such as build/show)");

  const FrameRate rate{o.fps, 1};
  // Frame indices start at 0 with the loading and go on through the main loop: 120 loading frames
  // and 6000 others would make 6119 the last.
  const int64_t last = LoadingFrames(rate) + MainLoopFrames(rate) - 1;
  const int64_t first = o.fromGiven ? std::max<int64_t>(0, FrameAtTime(o.from, rate)) : 0;
  // The range is first to end - 1. Times outside the show are clamped to it, so a --to past the
  // end simply measures to the end.
  const int64_t end = o.toGiven ? std::min(last + 1, FrameAtTime(o.to, rate)) : last + 1;
  // Catches what Parse cannot: a --from past the end, a --to before the loading, or two times so
  // close that they fall on the same frame.
  if (first >= end) Fail("--from and --to leave no frame of the show");

  FlashAnalysis shown, softer;  // the show's frames, the gentle ones
  GentleFrames gentle;
  // A sheet needs the gentle frames even when only the show's own are reported.
  const bool wantGentle = o.gentle || o.both || !o.sheet.empty();
  std::map<int, Moment> moments;  // by whole second of the show
  Softening softening;

  HeadlessOptions h;
  h.fps = o.fps;
  // The loading has to be run, since first and end count from its first frame.
  h.withLoading = true;
  h.withAudio = false;
  // The result says whether to go on: it turns false at the last frame wanted, so that the rest of
  // the show is not run.
  h.onFrame = [&](const HeadlessFrame& f) {
    if (!f.frame) return true;
    const double t = TimeOfFrame(f.index, rate);
    // Applied before the range test below, so that the filter also sees the frames ahead of
    // --from: whether a flash is one too many depends on those just before it.
    const uint32_t* soft = wantGentle ? gentle.Apply(f.frame, t) : f.frame;
    if (f.index < first) return true;
    // --both wins if --gentle is given as well: each of these tests then lets its analysis run.
    if (!o.gentle || o.both) shown.Add(MeasureFlashLevels(f.frame), f.index, t);
    if (o.gentle || o.both) softer.Add(MeasureFlashLevels(soft), f.index, t);
    if (!wantGentle) return f.index + 1 < end;
    softening.identical += std::equal(f.frame, f.frame + FLASH_FRAME_W * FLASH_FRAME_H, soft);
    if (gentle.Softened()) {
      ++softening.frames;
      std::vector<std::pair<double, double>>& stretches = softening.stretches;
      // Softened frames at 10.00, 10.40 and 11.00 s give the stretches 10.00-10.40 and
      // 11.00-11.00: the gap of 0.4 is joined, that of 0.6 is not.
      if (!stretches.empty() && t - stretches.back().second < 0.5)
        stretches.back().second = t;
      else
        stretches.push_back({t, t});
      if (!o.sheet.empty()) {
        // Only the best pair of thumbnails is kept for a second, which bounds the memory by the
        // show's length and not by its frames. On equal scores the earlier frame stays.
        Moment& m = moments[static_cast<int>(std::floor(t))];
        const double score = Difference(f.frame, soft);
        if (score > m.score) {
          m.score = score;
          m.seconds = t;
          m.normal = Thumbnail(f.frame);
          m.gentle = Thumbnail(soft);
        }
      }
    }
    return f.index + 1 < end;
  };
  RunHeadlessShow(h);
  shown.Finish();
  softer.Finish();

  bool over = false;
  // Report stands to the left of || on purpose: with over first, a show over the limit would skip
  // the second report altogether.
  if (!o.gentle || o.both) over = Report("the show's", shown, rate, o.perSecond, nullptr) || over;
  if (o.gentle || o.both) over = Report("gentle", softer, rate, o.perSecond, &softening) || over;
  if (!o.sheet.empty()) {
    // Comes after the reports, so that they are already printed if the sheet fails and the program
    // exits with 2.
    WriteSheet(o.sheet, moments);
    std::printf("flash_check: a sheet of softened moments written to %s\n", o.sheet.c_str());
  }
  return over ? 1 : 0;
}
