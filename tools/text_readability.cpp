// text_readability: runs the real show headless and measures, frame by frame, whether the
// text of the competitions, facts, credits and farewell pictures can be read on the canvas
// while the timeline shows them, through its blurs, flashes, shakes and fades.
//   text_readability [--fps N] [--dump DIR] [--at T]... [--frames]
// --dump DIR with --at T writes the 320x200 canvas nearest each time T as DIR/t<T>.ppm (for a
// contact sheet, scripts/readability-sheet.sh) and prints "dump <file> <t> s: <verdicts>";
// --frames prints every measured frame's contrast/clarity per line, + where it reads.
//
// The measure. Each picture is split into its lines (tools/text_lines.h): bands of rows holding
// letter pixels (luminance >= 128; glows and decoration stay below it). Per line, "letters" are
// its letter pixels and "gaps" the dark pixels (luminance < 40) between the letters of the band.
// On the canvas a line's contrast is |mean(letters) - mean(gaps)| (the solarize turns bright
// letters dark, and dark letters on a light ground read as well) and its clarity that contrast
// over the spread (standard deviation) of the gaps: a blur pulls the letters into the gaps, a
// flash lifts both, and noise in the gaps widens the spread. The canvas jumps by up to three
// pixels (the shake), so the best of the offsets -3..3 each way counts. A line reads when its
// contrast is at least 48 (of 255) and its clarity at least 1.5; a picture reads when every
// line does. Those limits were set by looking at frames: below them a line shows as a smear
// or as letters lost in the noise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/runner/headless_show.h"
#include "app/show_constants.h"
#include "launch/command_line.h"
#include "tools/text_lines.h"

namespace {

constexpr int W = CANVAS_WIDTH, H = CANVAS_HEIGHT;
constexpr double MIN_CONTRAST = 48, MIN_CLARITY = 1.5;

struct Shown {
  const char* name = "";
  int slot = 0;
  double from = 0, to = 0;  // seconds the timeline adds the picture onto the canvas
  std::vector<TextLine> lines = {};
  double readableSeconds = 0;
  std::vector<double> lineSeconds = {};
  std::vector<std::pair<double, double>> spans = {};  // readable intervals
};

std::vector<int> LumaOf(const uint32_t* pixels) {
  std::vector<int> luma(W * H);
  for (int i = 0; i < W * H; ++i) luma[i] = Luma(pixels[i]);
  return luma;
}

struct Reading {
  double contrast = 0, clarity = 0;
};

Reading Measure(const uint32_t* canvas, const TextLine& line) {
  Reading best;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      auto at = [&](int index) {
        const int x = index % W + dx, y = index / W + dy;
        return x < 0 || y < 0 || x >= W || y >= H ? 0 : Luma(canvas[y * W + x]);
      };
      double letters = 0, gaps = 0, gaps2 = 0;
      for (int i : line.letters) letters += at(i);
      for (int i : line.gaps) {
        const double v = at(i);
        gaps += v;
        gaps2 += v * v;
      }
      letters /= std::max<size_t>(1, line.letters.size());
      const double n = std::max<size_t>(1, line.gaps.size());
      const double mean = gaps / n, spread = std::sqrt(std::max(0.0, gaps2 / n - mean * mean));
      const double contrast = std::fabs(letters - mean);
      const Reading r{contrast, contrast / std::max(spread, 4.0)};
      if (r.contrast > best.contrast) best = r;
    }
  return best;
}

const char USAGE[] =
    "usage: text_readability [--fps N] [--dump DIR] [--at T]... [--frames]\n"
    "\n"
    "Runs the show headless and reports, per picture of text, how long each line can be read.\n"
    "Run it in the folder holding data.pak and the soundtrack (build/show).\n"
    "\n"
    "  --fps N      frames per second of the run, 1 to 240. Default 30\n"
    "  --dump DIR   with --at: write the canvas nearest each time as DIR/t<T>.ppm\n"
    "  --at T       a show time in seconds to dump (repeatable)\n"
    "  --frames     print every measured frame's contrast and clarity\n"
    "  --help       this text; --version the version\n";

}  // namespace

int main(int argc, char** argv) {
  HeadlessOptions options;
  options.fps = 30;
  options.withLoading = false;
  options.withAudio = false;
  std::string dumpDir;
  std::vector<double> dumpTimes;
  bool frames = false;
  const ParsedArguments args = ParseArgumentsOrExit(
      "text_readability", argc, argv, {{"--fps", true}, {"--dump", true}, {"--at", true}, {"--frames", false}}, USAGE);
  for (const ParsedOption& o : args.options) {
    long long fps = 0;
    double at = 0;
    if (o.name == "--fps") {
      if (!ParseWholeNumber(o.value, 1, 240, &fps)) ExitWithUsageError("text_readability", "--fps: give 1 to 240");
      options.fps = static_cast<int>(fps);
    } else if (o.name == "--dump") {
      dumpDir = o.value;
    } else if (o.name == "--at") {
      if (!ParseSeconds(o.value, &at)) ExitWithUsageError("text_readability", "--at " + o.value + ": not a time");
      dumpTimes.push_back(at);
    } else if (o.name == "--frames") {
      frames = true;
    }
  }

  // Windows of the timeline in which each picture is added (image slots of the work stack).
  std::vector<Shown> shown(4);
  shown[0] = {"competitions", IMAGE_COMPETITIONS, CUE_TIMES[CUE_COMPETITIONS], CUE_TIMES[CUE_SECOND_WORDS]};
  shown[1] = {"facts", IMAGE_FACTS, CUE_TIMES[CUE_FACTS], BLACK_END};
  shown[2] = {"credits", IMAGE_CREDITS, CREDITS_IN_TIME, FAREWELL_IN_TIME};
  shown[3] = {"farewell", IMAGE_FAREWELL, FAREWELL_IN_TIME, FAREWELL_GONE_TIME};
  std::map<int, double> dumpAt;  // frame index -> wanted time
  for (double t : dumpTimes) dumpAt[static_cast<int>(std::lround(t * options.fps))] = t;
  const double frameSeconds = 1.0 / options.fps;

  ShowState show;
  options.onFrame = [&](const HeadlessFrame& f) {
    if (!f.frame) return true;
    if (shown[0].lines.empty())
      for (Shown& s : shown) {
        s.lines = FindTextLines(LumaOf(show.workStack.Pixels(s.slot)), W, H);
        s.lineSeconds.assign(s.lines.size(), 0.0);
      }
    const double t = f.time;
    std::string verdict;  // "facts reads, credits no" for this frame
    for (Shown& s : shown) {
      if (t < s.from || t >= s.to) continue;
      bool all = true;
      if (frames) std::printf("%.3f %-12s", t, s.name);
      for (size_t k = 0; k < s.lines.size(); ++k) {
        const Reading r = Measure(f.canvas, s.lines[k]);
        const bool reads = r.contrast >= MIN_CONTRAST && r.clarity >= MIN_CLARITY;
        if (frames) std::printf(" %5.0f/%4.1f%s", r.contrast, r.clarity, reads ? "+" : "-");
        if (reads) s.lineSeconds[k] += frameSeconds;
        all = all && reads;
      }
      if (frames) std::printf("\n");
      verdict += std::string(verdict.empty() ? "" : ", ") + s.name + (all ? " reads" : " no");
      if (all) {
        s.readableSeconds += frameSeconds;
        if (!s.spans.empty() && std::fabs(s.spans.back().second - t) < 0.5 * frameSeconds)
          s.spans.back().second = t + frameSeconds;
        else
          s.spans.push_back({t, t + frameSeconds});
      }
    }
    auto dump = dumpAt.find(f.index);
    if (dump != dumpAt.end() && !dumpDir.empty()) {
      char name[64];
      std::snprintf(name, sizeof name, "/t%05.2f.ppm", dump->second);
      const std::string path = dumpDir + name;
      std::FILE* out = std::fopen(path.c_str(), "wb");
      if (!out) {
        std::fprintf(stderr, "text_readability: cannot write into %s\n", dumpDir.c_str());
        std::exit(1);
      }
      std::fprintf(out, "P6\n%d %d\n255\n", W, H);
      for (int i = 0; i < W * H; ++i) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(f.canvas[i] >> 16),
                                      static_cast<unsigned char>(f.canvas[i] >> 8),
                                      static_cast<unsigned char>(f.canvas[i])};
        std::fwrite(rgb, 1, 3, out);
      }
      std::fclose(out);
      std::printf("dump %s %.2f s: %s\n", path.c_str(), t, verdict.empty() ? "no picture" : verdict.c_str());
    }
    return f.time < FAREWELL_GONE_TIME;
  };
  RunHeadlessShow(show, options);

  for (const Shown& s : shown) {
    std::printf("%-12s shown %.1f-%.1f s: all lines readable %.2f s;", s.name, s.from, s.to, s.readableSeconds);
    for (const auto& span : s.spans)
      if (span.second - span.first >= 0.2) std::printf(" %.2f-%.2f", span.first, span.second);
    std::printf("\n");
    for (size_t k = 0; k < s.lines.size(); ++k)
      std::printf("  line %zu (rows %d-%d): readable %.2f s\n", k + 1, s.lines[k].top, s.lines[k].bottom - 1,
                  s.lineSeconds[k]);
  }
  return 0;
}
