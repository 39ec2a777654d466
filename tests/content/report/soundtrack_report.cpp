// soundtrack_report: prints the measurements the content tests check on a soundtrack, as
// tables for a review: the onset at each cue and at the flash hit against the strongest
// other onset within a second, and the level of each section.
//   soundtrack_report [file.mp3]     (default: the built soundtrack of this tree)
#include <cmath>
#include <cstdio>
#include <string>

#include "app/manifest.h"
#include "content/song.h"
#include "content/soundtrack_analysis.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : std::string(INTRO_SHOW_DIR) + "/" + MUSIC_PATH;
  DecodedTrack track;
  const std::string error = DecodeMp3(path, &track);
  if (!error.empty()) {
    std::fprintf(stderr, "soundtrack_report: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  const double seconds = static_cast<double>(track.samples.size()) / track.channels / track.rate;
  std::printf("%s: %.2f s, peak %.3f\n\n", path.c_str(), seconds, PeakIn(track, 0, seconds));

  const OnsetCurve curve = SpectralFlux(MonoMix(track), track.rate);
  std::printf("%-8s %-9s %-9s %-9s %-9s %s\n", "time", "onset at", "strength", "rival at", "rival", "ratio");
  auto row = [&](double t, const char* what) {
    const OnsetAt m = MeasureOnset(curve, t);
    std::printf("%-8.2f %-9.3f %-9.1f %-9.3f %-9.1f %.2f%s\n", t, m.onsetTime, m.strength, m.rivalTime, m.rival,
                m.ratio, what);
  };
  for (double cue : CUE_TIMES) row(cue, std::fabs(cue - WHITE_FLASH_TIME) < 0.5 ? "  (its hit: the flash's)" : "");
  row(WHITE_FLASH_TIME, "  (flash)");

  std::printf("\n%-14s %s\n", "section (s)", "RMS dBFS");
  auto level = [&](double from, double to) {
    const double db = RmsDb(track, from, to);
    std::printf("%5.1f - %-6.1f ", from, to);
    if (db < -120)
      std::printf("silent (peak %.1g)\n", PeakIn(track, from, to));
    else
      std::printf("%6.1f\n", db);
  };
  double from = 0;
  for (double cue : CUE_TIMES) {
    level(from, cue);
    from = cue;
  }
  for (double to : {MUSIC_END, MUSIC_STOP_TIME, seconds}) {
    level(from, to);
    from = to;
  }
  const double before = RmsDb(track, CUE_TIMES[CUE_BALL], CUE_TIMES[CUE_LOGO] - 0.1);
  const double peak = RmsDb(track, CUE_TIMES[CUE_LOGO], CUE_TIMES[CUE_FACTS]);
  const double breakdown = RmsDb(track, CUE_TIMES[CUE_FACTS], CUE_TIMES[CUE_LAST_FLASH]);
  std::printf("%5.1f - %-6.1f %6.1f  (before the peak)\n", CUE_TIMES[CUE_BALL], CUE_TIMES[CUE_LOGO] - 0.1, before);
  std::printf("peak section %.1f dB above the sections before it; breakdown %.1f dB below the peak\n",
              peak - before, peak - breakdown);
  return 0;
}
