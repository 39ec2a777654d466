// Measurements of a decoded soundtrack: its onsets by two measures (spectral flux, and a
// loudness-weighted band rise) and its level (RMS). The content tests check the built
// soundtrack with them, and `show_analysis` prints them as tables, so the numbers in a review
// and the numbers the tests hold are the same.
#pragma once

#include <string>
#include <vector>

struct DecodedTrack {
  long rate = 0;
  int channels = 0;
  int layer = 0;
  int version = -1;  // libmpg123's mpg123_version: 0 = MPEG-1
  int kbits = 0;
  std::vector<float> samples;  // interleaved
};

// Decodes an MP3 with libmpg123's portable decoder (the show's) into 32-bit floats; returns an error text, empty on success.
std::string DecodeMp3(const std::string& path, DecodedTrack* out);

// Mean of the channels.
std::vector<float> MonoMix(const DecodedTrack& track);

// Spectral flux of a mono signal: a 1024-point Hann-windowed FFT every 256 samples (5.8 ms at
// 44100 Hz); each frame's value is the sum over the bins up to 16 kHz of the rise of
// log(1 + 100 |X|) since the frame before, |X| scaled so that a full-scale sine's bin is 1.
// The log weighs a rise by its ratio, over a range of 40 dB: a value measures how much of the
// spectrum starts at once and how loud, which is what the ear hears as a hit, while sounds
// more than 40 dB down barely count.
struct OnsetCurve {
  double hopSeconds = 0;
  double firstSeconds = 0;  // time of value 0: the centre of the first window
  std::vector<double> flux;
  double TimeOf(size_t i) const { return firstSeconds + i * hopSeconds; }
};
OnsetCurve SpectralFlux(const std::vector<float>& mono, long rate);

// The onset at a wanted time against everything else near it. `strength` is the largest flux
// within `tolerance` of the time (one window's half length covers the encoder's rounding);
// `rival` the largest flux elsewhere in [time - window, time + window]. ratio = strength /
// rival: above 1 the onset at the time is the strongest hit around it.
struct OnsetAt {
  double time = 0;
  double onsetTime = 0;  // where the strongest flux within the tolerance lies
  double strength = 0;
  double rivalTime = 0;
  double rival = 0;
  double ratio = 0;
};
OnsetAt MeasureOnset(const OnsetCurve& curve, double time, double window = 1.0, double tolerance = 0.025);

// The second onset measure, closer to what the ear weighs: a 2048-sample Hann window every 128
// samples (2.9 ms at 44100 Hz), its power summed in 40 log-spaced bands from 40 Hz to 16 kHz,
// each band's level A-weighted in dB (a full-scale sine 0 dB) and floored at -60 dB; a
// frame's value is the sum over the bands of the rise of the level over the highest level of
// the frames 9 to 17 ms earlier. A quiet band (below the floor, or where the ear is deaf)
// counts little however much it rises in ratio; a hit that starts every band at once counts
// in full. Same curve type as SpectralFlux, so MeasureOnset measures either.
OnsetCurve BandOnsets(const std::vector<float>& mono, long rate);

// The onsets of a curve: its peaks (the largest value within ONSET_PEAK_SPAN either side) that
// stand out from their surroundings, at least ONSET_OVER_MEDIAN times the curve's median over
// ONSET_CONTEXT either side and at least ONSET_OF_STRONGEST of the largest value within twice
// that. Times ascending. With these limits a groove yields about its eighth notes (3 to 5 onsets
// a second on the built soundtrack): the events a listener would tap, not every hat's tick.
constexpr double ONSET_PEAK_SPAN = 0.03;
constexpr double ONSET_CONTEXT = 0.5;
constexpr double ONSET_OVER_MEDIAN = 2.0;
constexpr double ONSET_OF_STRONGEST = 0.3;
std::vector<double> PickOnsets(const OnsetCurve& curve);
// The onset nearest a time (onsets ascending; 1e9 if there is none).
double NearestOnset(const std::vector<double>& onsets, double time);
// The share of the times that have an onset within `within` seconds.
double FractionNear(const std::vector<double>& times, const std::vector<double>& onsets, double within);

// Level of the interleaved samples over [from, to) seconds, both channels: RMS in dBFS
// (full scale = 1.0), -200 for digital silence.
double RmsDb(const DecodedTrack& track, double from, double to);
// Largest absolute sample over [from, to) seconds.
double PeakIn(const DecodedTrack& track, double from, double to);
