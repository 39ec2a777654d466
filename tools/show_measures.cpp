/*
 * Derives the show's moments, sections and whole seconds from its timing constants and measures a
 * mono track's onsets against them. AnalyseSound comes first, since the hit, closing and chance
 * measures read the curves or picked onsets it makes. HitMoments is the base list that
 * ShowSections cuts the show by, and ClosingChanges bounds both MeasureClosing and
 * MusicWholeSeconds.
 */
#include "tools/show_measures.h"

#include <algorithm>
#include <cmath>

#include "app/show_constants.h"
#include "app/word_pops.h"

SoundOnsets AnalyseSound(const std::vector<float>& mono, long rate) {
  SoundOnsets s;
  s.plain = SpectralFlux(mono, rate);
  s.band = BandOnsets(mono, rate);
  s.plainOnsets = PickOnsets(s.plain);
  s.bandOnsets = PickOnsets(s.band);
  return s;
}

std::vector<HitMoment> HitMoments() {
  std::vector<HitMoment> moments;
  for (int c = 0; c < CUE_COUNT; ++c) {
    // A cue exactly 0.5 s from the flash is still judged. The flash goes in only strictly between
    // two cues, which keeps ascending cue times ascending.
    moments.push_back({CUE_TIMES[c], CUE_NAMES[c], std::fabs(CUE_TIMES[c] - WHITE_FLASH_TIME) >= 0.5});
    if (c + 1 < CUE_COUNT && CUE_TIMES[c] < WHITE_FLASH_TIME && WHITE_FLASH_TIME < CUE_TIMES[c + 1])
      moments.push_back({WHITE_FLASH_TIME, "white flash", true});
  }
  return moments;
}

HitRatios MeasureHit(const SoundOnsets& sound, const HitMoment& moment) {
  return {moment, MeasureOnset(sound.plain, moment.time), MeasureOnset(sound.band, moment.time)};
}

std::vector<double> WordPopTimes() {
  std::vector<double> pops;
  for (const WordPops& g : WORD_POPS)
    for (int i = 0; i < g.words; ++i) pops.push_back(g.PopTime(i));
  std::sort(pops.begin(), pops.end());
  return pops;
}

std::vector<ShowSection> ShowSections() {
  std::vector<ShowSection> sections;
  double from = 0;
  std::string name = "title";
  for (const HitMoment& m : HitMoments()) {
    // Matched by the text HitMoments pushes; if the two differed, the flash would split a section.
    if (m.name == "white flash") continue;
    sections.push_back({from, m.time, name});
    from = m.time;
    name = m.name;
  }
  // The closing windows: the facts fade from FACTS_FADE_OUT_TIME, the canvas goes black at
  // BLACK_START, and the output stops at MUSIC_STOP_TIME.
  sections.push_back({from, FACTS_FADE_OUT_TIME, name});
  sections.push_back({FACTS_FADE_OUT_TIME, BLACK_START, "facts fading"});
  sections.push_back({BLACK_START, MUSIC_STOP_TIME, "black, credits"});
  return sections;
}

std::vector<double> ClosingChanges() {
  return {CUE_TIMES[CUE_CLOSING_FADE], FACTS_FADE_OUT_TIME, BLACK_START};
}

ClosingOnsets MeasureClosing(const OnsetCurve& curve) {
  ClosingOnsets c;
  const std::vector<double> changes = ClosingChanges();
  for (double t : changes) c.atChanges.push_back(MeasureOnset(curve, t, 0.0));
  for (size_t i = 0; i < curve.flux.size(); ++i) {
    const double t = curve.TimeOf(i);
    if (t < changes.front() || t > changes.back() + 1.0 || curve.flux[i] <= c.rival) continue;
    // Nearness is to the onset found, not the change: with one at 60.02, a peak at 60.06 is its
    // own and one at 60.10 a rival.
    bool own = false;
    for (const OnsetAt& m : c.atChanges) own = own || std::fabs(t - m.onsetTime) <= 0.05;
    if (!own) {
      c.rival = curve.flux[i];
      c.rivalTime = t;
    }
  }
  return c;
}

double ClosingOnsets::WeakestRatio() const {
  double weakest = 1e300;
  for (const OnsetAt& m : atChanges) weakest = std::min(weakest, m.strength);
  // Without a rival the ratio is 0, so it misses the goal.
  return rival > 0 ? weakest / rival : 0;
}

std::vector<double> WholeSeconds(double from, double to) {
  std::vector<double> seconds;
  for (double s = std::ceil(from); s < to; s += 1.0) seconds.push_back(s);
  return seconds;
}

// The end is exclusive, so the added 0.5 keeps a last change on a whole second.
std::vector<double> MusicWholeSeconds() { return WholeSeconds(0.5, ClosingChanges().back() + 0.5); }

double ChanceNear(const std::vector<double>& onsets, double from, double to, double within) {
  size_t near = 0, all = 0;
  // One onset well inside a 1 s range covers about 100 of 1000 steps, so 10%.
  for (double t = from; t < to; t += 0.001, ++all) near += std::fabs(NearestOnset(onsets, t) - t) <= within;
  return all ? static_cast<double>(near) / all : 0;
}
