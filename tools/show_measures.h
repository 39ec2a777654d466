// What the show's picture and its soundtrack are measured by together: the hits at the cues,
// the word pops and the whole-second pulse against the music's onsets, and the picture's
// largest changes. The analysis tool (show_analysis) prints these and the content tests check
// the soundtrack's share of them, with the same code.
#pragma once

#include <string>
#include <vector>

#include "tools/soundtrack_analysis.h"

// Both onset curves of a mono track and the onsets picked from each.
struct SoundOnsets {
  OnsetCurve plain;  // SpectralFlux
  OnsetCurve band;   // BandOnsets
  std::vector<double> plainOnsets, bandOnsets;
};
SoundOnsets AnalyseSound(const std::vector<float>& mono, long rate);

// A moment where the picture changes and the music should hit: every cue, and the white flash.
struct HitMoment {
  double time;
  std::string name;
  bool judged;  // false for the cue whose hit is the flash's (too close to the flash for two)
};
std::vector<HitMoment> HitMoments();

// A hit's ratio to the strongest other onset within a second, by both measures.
struct HitRatios {
  HitMoment moment;
  OnsetAt plain, band;
};
HitRatios MeasureHit(const SoundOnsets& sound, const HitMoment& moment);

// The hit ratio every judged moment must reach by both measures.
constexpr double HIT_RATIO_GOAL = 1.3;
// How near an onset a pop or a pulse must be, and the share of them that must be.
constexpr double NEAR_SECONDS = 0.05;
constexpr double NEAR_SHARE_GOAL = 0.7;

// Every word pop of the timeline, ascending.
std::vector<double> WordPopTimes();

// A stretch of the show between two moments where the picture changes (cues, the closing
// windows), named for what it shows.
struct ShowSection {
  double from, to;
  std::string name;
};
std::vector<ShowSection> ShowSections();

// Where the picture changes in the closing, ascending: the closing fade's cue, the facts'
// fading and the cleared canvas. The closing's strong hits belong there, the last chord on the
// last of them.
std::vector<double> ClosingChanges();

// The closing's onsets on one curve: the onset at each change (as MeasureOnset finds it) and the
// strongest onset elsewhere from the first change to a second after the last (more than two
// tolerances from the changes' onsets, as MeasureOnset keeps its rivals).
struct ClosingOnsets {
  std::vector<OnsetAt> atChanges;
  double rival = 0, rivalTime = 0;
  double WeakestRatio() const;  // the weakest change's onset over the rival
};
ClosingOnsets MeasureClosing(const OnsetCurve& curve);

// The whole seconds in [from, to).
std::vector<double> WholeSeconds(double from, double to);

// The whole seconds while the music plays: from 1 s to the last chord (the last closing change).
std::vector<double> MusicWholeSeconds();

// The share of [from, to), sampled every millisecond, that lies within `within` of an onset:
// what a pop placed at random would score.
double ChanceNear(const std::vector<double>& onsets, double from, double to, double within);
