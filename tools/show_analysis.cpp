// show_analysis: how the show's music and picture move together. Runs the real show headless
// (virtual clock, the soundtrack mixed offline as the show plays it), or reads a capture's frame
// folder or a soundtrack file, and prints:
//   - each cue's hit against the strongest other onset within a second, by two onset measures
//     (tools/soundtrack_analysis.h): the plain spectral flux and the loudness-weighted band rise;
//   - the share of word pops and of whole seconds (the picture's 1 Hz pulse) that have an
//     onset within 50 ms, per section, beside what onsets at random would score;
//   - the picture's 10 largest frame-to-frame changes and the onset nearest each;
//   - each section's level;
//   - from a run of the show, each fact word's readable share and when the facts picture reads
//     (tools/fact_readability.h).
//   show_analysis [--fps N] [--soundtrack FILE.mp3 | --capture FOLDER [--from T]] [--details]
// Run it in a folder that holds data.pak and the soundtrack (build/show).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/show_constants.h"
#include "assets/picture_loader.h"
#include "imaging/image.h"
#include "launch/command_line.h"
#include "app/runner/headless_show.h"
#include "tools/fact_readability.h"
#include "tools/picture_files.h"
#include "tools/show_measures.h"
#include "app/runner/show_schedule.h"

namespace {

constexpr int W = 320, H = 200;

const char USAGE[] =
    "usage: show_analysis [--fps N] [--soundtrack FILE.mp3 | --capture FOLDER [--from T]] [--details]\n"
    "\n"
    "Runs the show headless on a virtual clock with its soundtrack mixed offline and prints\n"
    "how music and picture meet: each cue's hit against the strongest other onset within a\n"
    "second by two onset measures, the share of word pops and whole-second pulses with an onset\n"
    "within 50 ms, the picture's 10 largest changes with their nearest onset, and each section's\n"
    "level. Run it in the folder holding data.pak and the soundtrack (build/show).\n"
    "\n"
    "  --fps N                frames per second of the run (or of the capture), 10 to 240. Default 60\n"
    "  --soundtrack FILE.mp3  measure this soundtrack alone (no picture): the cues, pops and\n"
    "                         seconds against its onsets\n"
    "  --capture FOLDER       measure a capture's frame folder (capture ... FOLDER/: its PNG frames\n"
    "                         and sound.wav) instead of running the show; the frame difference is\n"
    "                         then of the captured pictures, borders included\n"
    "  --from T               the show time of the capture's first frame, as given to capture.\n"
    "                         Default: the loading's first frame\n"
    "  --details              also list every word pop and whole second with its nearest onsets\n"
    "  --help                 this text; --version the version\n";

// A frame's change: the mean absolute difference of the canvas's channels from the frame
// before (0..255).
double Change(const std::vector<uint32_t>& before, const uint32_t* now) {
  double sum = 0;
  for (int i = 0; i < W * H; ++i)
    for (int shift = 0; shift < 24; shift += 8)
      sum += std::abs(static_cast<int>((before[i] >> shift) & 0xFF) - static_cast<int>((now[i] >> shift) & 0xFF));
  return sum / (W * H * 3);
}

struct Picture {
  std::vector<double> times, changes;  // per main-loop frame (the first has no change: 0)
};

// Runs the show on a fresh state; the mono soundtrack as played (the show's volume steps
// included), the canvas's changes and the fact words' readability (facts, attached to the
// state's work stack). The soundtrack starts with the first main-loop frame: show time 0.
void RunShowAndListen(int fps, ShowState& show, FactReadability& facts, std::vector<float>* mono, Picture* picture) {
  HeadlessOptions options;
  options.fps = fps;
  options.withLoading = false;
  options.withAudio = true;
  std::vector<uint32_t> previous;
  options.onFrame = [&](const HeadlessFrame& f) {
    for (int i = 0; i < f.audioFrames; ++i) mono->push_back((f.audio[2 * i] + f.audio[2 * i + 1]) / 65536.0f);
    if (!f.frame) return true;
    picture->times.push_back(f.time);
    picture->changes.push_back(previous.empty() ? 0.0 : Change(previous, f.canvas));
    previous.assign(f.canvas, f.canvas + W * H);
    if (!f.loading) facts.Frame(f.time, f.canvas, 1.0 / fps);
    return true;
  };
  facts.Attach();
  RunHeadlessShow(show, options);
  facts.Detach();
}

// A capture's frame folder: the frames frame_000000.png ... and sound.wav (16-bit stereo at
// 44100 Hz, starting with the first frame). The sound is moved so that its sample 0 is show
// time 0 (cut where the loading came before, silence put in front where the capture started
// later); false with *error.
bool ReadCapture(const std::string& folder, int fps, double from, std::vector<float>* mono, Picture* picture,
                 std::string* error) {
  const FrameRate rate{fps, 1};
  const int64_t first = FrameAtTime(from, rate);
  std::vector<uint8_t> wav;
  if (!ReadPictureFile((folder + FRAME_FOLDER_SOUND).c_str(), &wav, error)) return false;
  // The chunks after the 12-byte RIFF header; the samples are the "data" chunk's.
  size_t at = 12, dataAt = 0, dataSize = 0;
  while (at + 8 <= wav.size()) {
    const uint32_t size = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | static_cast<uint32_t>(wav[at + 7]) << 24;
    if (std::string(wav.begin() + at, wav.begin() + at + 4) == "data") {
      dataAt = at + 8;
      dataSize = std::min<size_t>(size, wav.size() - dataAt);
      break;
    }
    at += 8 + size + (size & 1);
  }
  if (dataAt == 0) {
    *error = folder + FRAME_FOLDER_SOUND + ": no sound data";
    return false;
  }
  const int64_t shift = SamplesBefore(LoadingFrames(rate), rate) - SamplesBefore(first, rate);
  mono->assign(static_cast<size_t>(std::max<int64_t>(0, -shift)), 0.0f);
  for (size_t i = dataAt; i + 4 <= dataAt + dataSize; i += 4) {
    if (static_cast<int64_t>((i - dataAt) / 4) < shift) continue;
    const int16_t l = static_cast<int16_t>(wav[i] | wav[i + 1] << 8), r = static_cast<int16_t>(wav[i + 2] | wav[i + 3] << 8);
    mono->push_back((l + r) / 65536.0f);
  }
  std::vector<uint32_t> previous;
  for (int64_t k = 0;; ++k) {
    const std::string name = FramePictureName(k);
    std::vector<uint8_t> bytes;
    std::string ignored;
    if (!ReadPictureFile((folder + name).c_str(), &bytes, &ignored)) break;
    Image image;
    if (!DecodePng(bytes.data(), bytes.size(), &image, error)) {
      *error = folder + name + ": " + *error;
      return false;
    }
    const size_t n = static_cast<size_t>(image.width) * image.height;
    double sum = 0;
    if (previous.size() == n)
      for (size_t i = 0; i < n; ++i)
        for (int shiftBits = 0; shiftBits < 24; shiftBits += 8)
          sum += std::abs(static_cast<int>((previous[i] >> shiftBits) & 0xFF) -
                          static_cast<int>((image.pixels[i] >> shiftBits) & 0xFF));
    picture->times.push_back(TimeOfFrame(first + k, rate));
    picture->changes.push_back(previous.size() == n ? sum / (n * 3.0) : 0.0);
    previous.assign(image.pixels, image.pixels + n);
  }
  if (picture->times.empty()) {
    *error = folder + ": no frame_000000.png";
    return false;
  }
  return true;
}

const char* Mark(bool met) { return met ? "" : "  <"; }

// Moments and sections past `end` (the measured sound's length) are left out.
void PrintHits(const SoundOnsets& sound, double end) {
  std::printf("Cue hits: the onset within 25 ms of the moment against the strongest other onset within 1 s\n");
  std::printf("(ratio; goal %.1f by both measures; < marks a judged one below it)\n", HIT_RATIO_GOAL);
  std::printf("%-14s %7s | %-8s %-8s %6s | %-8s %-8s %6s\n", "moment", "time", "plain at", "rival at", "ratio",
              "band at", "rival at", "ratio");
  int below = 0, judged = 0;
  for (const HitMoment& m : HitMoments()) {
    if (m.time + 1.0 > end) continue;
    const HitRatios r = MeasureHit(sound, m);
    const bool met = r.plain.ratio >= HIT_RATIO_GOAL && r.band.ratio >= HIT_RATIO_GOAL;
    judged += m.judged;
    below += m.judged && !met;
    std::printf("%-14s %7.2f | %-8.3f %-8.3f %6.2f | %-8.3f %-8.3f %6.2f%s\n", m.name.c_str(), m.time,
                r.plain.onsetTime, r.plain.rivalTime, r.plain.ratio, r.band.onsetTime, r.band.rivalTime, r.band.ratio,
                m.judged ? Mark(met) : "  (not judged: its hit is the flash's)");
  }
  std::printf("%d of %d judged hits reach %.1f by both measures\n\n", judged - below, judged, HIT_RATIO_GOAL);
}

// The share of `times` in [from, to) near an onset, by both measures, with chance beside it.
struct Share {
  int count = 0, plainNear = 0, bandNear = 0;
};
Share ShareNear(const SoundOnsets& sound, const std::vector<double>& times, double from, double to) {
  Share s;
  for (double t : times) {
    if (t < from || t >= to) continue;
    ++s.count;
    s.plainNear += std::fabs(NearestOnset(sound.plainOnsets, t) - t) <= NEAR_SECONDS;
    s.bandNear += std::fabs(NearestOnset(sound.bandOnsets, t) - t) <= NEAR_SECONDS;
  }
  return s;
}

// pulse: the picture's whole-second change against its median change in the section, or a
// negative number without a picture.
void PrintShareRow(const SoundOnsets& sound, const ShowSection& s, const Share& share, double pulse) {
  std::printf("%6.1f-%-6.1f %-15s %4d  %3d (%3.0f%%)  %3d (%3.0f%%)  chance %3.0f%% / %3.0f%%", s.from, s.to,
              s.name.c_str(), share.count, share.plainNear, 100.0 * share.plainNear / std::max(1, share.count),
              share.bandNear, 100.0 * share.bandNear / std::max(1, share.count),
              100 * ChanceNear(sound.plainOnsets, s.from, s.to, NEAR_SECONDS),
              100 * ChanceNear(sound.bandOnsets, s.from, s.to, NEAR_SECONDS));
  if (pulse >= 0) std::printf("  picture pulse %.2fx", pulse);
  std::printf("\n");
}

void PrintTotal(const char* what, const Share& total) {
  std::printf("%-28s %4d  %3d (%3.0f%%)  %3d (%3.0f%%)   goal %.0f%% by both measures%s\n\n", what, total.count,
              total.plainNear, 100.0 * total.plainNear / std::max(1, total.count), total.bandNear,
              100.0 * total.bandNear / std::max(1, total.count), 100 * NEAR_SHARE_GOAL,
              Mark(total.plainNear >= NEAR_SHARE_GOAL * total.count && total.bandNear >= NEAR_SHARE_GOAL * total.count));
}

// The picture's pulse in a section: the median change of the frames that start a whole second
// over the median change of the others.
double PulseOf(const Picture& p, const ShowSection& s) {
  std::vector<double> on, off;
  for (size_t i = 1; i < p.times.size(); ++i) {
    if (p.times[i] < s.from + 0.05 || p.times[i] >= s.to - 0.05) continue;
    const bool whole = std::floor(p.times[i]) > std::floor(p.times[i - 1]);
    (whole ? on : off).push_back(p.changes[i]);
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double rest = median(off);
  return rest > 0 ? median(on) / rest : 0;
}

// A section shows the 1 Hz pulse when its whole-second frames change this much more than its
// other frames.
constexpr double PULSE_SHOWN = 1.3;

// Every pop and whole second with its nearest onset by each measure, * marking one farther than
// NEAR_SECONDS.
void PrintDetails(const SoundOnsets& sound) {
  std::printf("Each word pop and whole second, the nearest onset's offset (ms) by the plain / band measure\n");
  auto row = [&](const char* what, double t) {
    const double plain = NearestOnset(sound.plainOnsets, t) - t, band = NearestOnset(sound.bandOnsets, t) - t;
    std::printf("%-7s %7.3f  %+5.0f%s %+5.0f%s\n", what, t, 1000 * plain, std::fabs(plain) > NEAR_SECONDS ? "*" : " ",
                1000 * band, std::fabs(band) > NEAR_SECONDS ? "*" : " ");
  };
  for (double t : WordPopTimes()) row("pop", t);
  for (double t : WholeSeconds(0.5, MUSIC_STOP_TIME)) row("second", t);
  std::printf("\n");
}

void PrintShares(const SoundOnsets& sound, const Picture* picture, double end) {
  const std::vector<double> pops = WordPopTimes();
  std::printf("Word pops and whole-second pulses with an onset within %.0f ms (plain / band measure; chance:\n",
              1000 * NEAR_SECONDS);
  std::printf("the share of the section within %.0f ms of an onset)\n", 1000 * NEAR_SECONDS);
  std::printf("%-28s %4s  %-10s  %-10s\n", "word pops", "n", "plain", "band");
  Share popTotal, secondTotal;
  for (const ShowSection& s : ShowSections()) {
    if (s.to > end) continue;
    const Share share = ShareNear(sound, pops, s.from, s.to);
    if (share.count == 0) continue;
    PrintShareRow(sound, s, share, -1);
    popTotal.count += share.count;
    popTotal.plainNear += share.plainNear;
    popTotal.bandNear += share.bandNear;
  }
  PrintTotal("all word pops", popTotal);
  std::printf("%-28s %4s  %-10s  %-10s\n", "whole seconds", "n", "plain", "band");
  for (const ShowSection& s : ShowSections()) {
    if (s.to > end) continue;
    const double pulse = picture ? PulseOf(*picture, s) : -1;
    const Share share = ShareNear(sound, WholeSeconds(s.from + 0.05, s.to), s.from, s.to);
    PrintShareRow(sound, s, share, pulse);
    if (picture && pulse < PULSE_SHOWN) continue;
    secondTotal.count += share.count;
    secondTotal.plainNear += share.plainNear;
    secondTotal.bandNear += share.bandNear;
  }
  PrintTotal(picture ? "sections with a pulse" : "all sections", secondTotal);
  // What the content tests hold, with or without a picture: every whole second the music plays.
  const std::vector<double> music = MusicWholeSeconds();
  if (music.back() + 0.5 > end) return;
  const Share all = ShareNear(sound, music, music.front(), music.back() + 0.5);
  PrintTotal("seconds to the last chord", all);
}

void PrintPictureChanges(const SoundOnsets& sound, const Picture& p) {
  // The largest changes, at least 0.2 s apart (a change spreads over a few frames).
  std::vector<size_t> order(p.changes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p.changes[a] > p.changes[b]; });
  std::vector<size_t> chosen;
  for (size_t i : order) {
    if (chosen.size() == 10) break;
    bool apart = p.times[i] < MUSIC_STOP_TIME;
    for (size_t c : chosen) apart = apart && std::fabs(p.times[c] - p.times[i]) >= 0.2;
    if (apart) chosen.push_back(i);
  }
  std::printf("The picture's 10 largest changes before %.1f s (mean channel difference from the frame before)\n",
              MUSIC_STOP_TIME);
  std::printf("%-8s %7s | %-14s | %-14s\n", "time", "change", "plain onset", "band onset");
  for (size_t i : chosen) {
    const double t = p.times[i], plain = NearestOnset(sound.plainOnsets, t), band = NearestOnset(sound.bandOnsets, t);
    std::printf("%-8.3f %7.1f | %-7.3f %+4.0f ms | %-7.3f %+4.0f ms\n", t, p.changes[i], plain, 1000 * (plain - t), band,
                1000 * (band - t));
  }
  std::printf("\n");
}

// The closing: the hit at each of the picture's changes against the strongest onset between
// them (to a second after the last), and the picture's change there.
void PrintClosing(const SoundOnsets& sound, const Picture* p, double end) {
  const std::vector<double> changes = ClosingChanges();
  if (changes.back() + 1.0 > end) return;
  std::printf("The closing: hits on the picture's changes against the strongest onset elsewhere (%.1f-%.1f s)\n",
              changes.front(), changes.back() + 1.0);
  for (const OnsetCurve* curve : {&sound.plain, &sound.band}) {
    const ClosingOnsets c = MeasureClosing(*curve);
    std::printf("%-6s", curve == &sound.plain ? "plain" : "band");
    for (size_t k = 0; k < changes.size(); ++k)
      std::printf("  %.1f s: %.2fx", changes[k], c.rival > 0 ? c.atChanges[k].strength / c.rival : 0);
    std::printf("  (of the onset at %.3f s)%s\n", c.rivalTime, Mark(c.WeakestRatio() >= HIT_RATIO_GOAL));
  }
  if (p) {
    std::printf("picture change");
    for (double c : changes) {
      double most = 0;
      for (size_t i = 0; i < p->times.size(); ++i)
        if (std::fabs(p->times[i] - c) <= 0.05) most = std::max(most, p->changes[i]);
      std::printf("  %.1f s: %.1f", c, most);
    }
    std::printf("\n");
  }
  std::printf("\n");
}

void PrintLevels(const DecodedTrack& track) {
  std::printf("Section levels (RMS dBFS)\n");
  for (const ShowSection& s : ShowSections()) {
    const double db = RmsDb(track, s.from, s.to);
    if (db < -120)
      std::printf("%6.1f-%-6.1f %-15s silent\n", s.from, s.to, s.name.c_str());
    else
      std::printf("%6.1f-%-6.1f %-15s %6.1f\n", s.from, s.to, s.name.c_str(), db);
  }
  // The dynamics the content tests hold: the peak from the logo against the sections from the
  // ball to it, and the breakdown of the facts against the peak.
  const double before = RmsDb(track, CUE_TIMES[CUE_BALL], CUE_TIMES[CUE_LOGO] - 0.1);
  const double peak = RmsDb(track, CUE_TIMES[CUE_LOGO], CUE_TIMES[CUE_FACTS]);
  const double breakdown = RmsDb(track, CUE_TIMES[CUE_FACTS], CUE_TIMES[CUE_LAST_FLASH]);
  const double seconds = static_cast<double>(track.samples.size()) / track.channels / track.rate;
  std::printf("the peak section %.1f dB above the sections before it, the breakdown %.1f dB below the peak;\n"
              "sample peak %.3f\n",
              peak - before, peak - breakdown, PeakIn(track, 0, seconds));
}

}  // namespace

int main(int argc, char** argv) {
  int fps = 60;
  std::string soundtrack, capture;
  bool details = false, fromGiven = false;
  double from = 0;
  const ParsedArguments args =
      ParseArgumentsOrExit("show_analysis", argc, argv, {{"--fps", true}, {"--soundtrack", true}, {"--capture", true}, {"--from", true}, {"--details", false}}, USAGE);
  for (const ParsedOption& o : args.options) {
    long long number = 0;
    if (o.name == "--fps") {
      if (!ParseWholeNumber(o.value, 10, 240, &number)) ExitWithUsageError("show_analysis", "--fps: give 10 to 240");
      fps = static_cast<int>(number);
    } else if (o.name == "--soundtrack") {
      soundtrack = o.value;
    } else if (o.name == "--details") {
      details = true;
    } else if (o.name == "--capture") {
      capture = o.value;
    } else if (o.name == "--from") {
      if (!ParseSeconds(o.value, &from)) ExitWithUsageError("show_analysis", "--from: give a time in seconds");
      fromGiven = true;
    }
  }

  if (!soundtrack.empty() && !capture.empty())
    ExitWithUsageError("show_analysis", "--soundtrack and --capture: give one of them");
  if (fromGiven && capture.empty()) ExitWithUsageError("show_analysis", "--from goes with --capture");
  if (!fromGiven) from = TimeOfFrame(0, {fps, 1});

  DecodedTrack track;
  Picture picture;
  // Only a run of the show measures the fact words (the state's work stack holds their pictures).
  std::unique_ptr<ShowState> show;
  std::unique_ptr<FactReadability> facts;
  if (!capture.empty()) {
    std::vector<float> mono;
    std::string error;
    if (!ReadCapture(capture, fps, from, &mono, &picture, &error)) {
      std::fprintf(stderr, "show_analysis: %s\n", error.c_str());
      return 1;
    }
    track.rate = 44100;
    track.channels = 1;
    track.samples = std::move(mono);
    std::printf("the capture %s: %zu frames at %d fps from %.3f s\n\n", capture.c_str(), picture.times.size(), fps,
                picture.times.front());
  } else if (!soundtrack.empty()) {
    const std::string error = DecodeMp3(soundtrack, &track);
    if (!error.empty()) {
      std::fprintf(stderr, "show_analysis: %s: %s\n", soundtrack.c_str(), error.c_str());
      return 1;
    }
    std::printf("soundtrack %s\n\n", soundtrack.c_str());
  } else {
    show = std::make_unique<ShowState>();
    facts = std::make_unique<FactReadability>(show->workStack);
    std::vector<float> mono;
    RunShowAndListen(fps, *show, *facts, &mono, &picture);
    track.rate = 44100;
    track.channels = 1;
    track.samples = std::move(mono);
    std::printf("the show run headless at %d fps, its sound as played\n\n", fps);
  }
  const SoundOnsets sound = AnalyseSound(MonoMix(track), track.rate);
  const double seconds = static_cast<double>(track.samples.size()) / track.channels / track.rate;
  std::printf("onsets picked: plain %zu, band %zu over %.1f s\n\n", sound.plainOnsets.size(), sound.bandOnsets.size(),
              seconds);
  PrintHits(sound, seconds);
  const bool withPicture = soundtrack.empty();
  PrintShares(sound, withPicture ? &picture : nullptr, seconds);
  if (details) PrintDetails(sound);
  if (withPicture) PrintPictureChanges(sound, picture);
  PrintClosing(sound, withPicture ? &picture : nullptr, seconds);
  PrintLevels(track);
  if (facts) {
    std::printf("\n");
    facts->Print(stdout);
  }
  return 0;
}
