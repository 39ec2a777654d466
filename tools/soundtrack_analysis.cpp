#include "tools/soundtrack_analysis.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <complex>

std::string DecodeMp3(const std::string& path, DecodedTrack* out) {
  mpg123_init();
  int err = 0;
  // The show's own decoder (the portable one, platform/bass_decode.cpp), so the samples and
  // every measure of them are the same on every processor.
  mpg123_handle* mh = mpg123_new("generic", &err);
  if (!mh) mh = mpg123_new(nullptr, &err);
  if (!mh) return "mpg123_new failed";
  mpg123_format_none(mh);
  mpg123_format(mh, 44100, MPG123_STEREO | MPG123_MONO, MPG123_ENC_FLOAT_32);
  if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
    mpg123_delete(mh);
    return "cannot open " + path;
  }
  int encoding = 0;
  if (mpg123_getformat(mh, &out->rate, &out->channels, &encoding) != MPG123_OK) {
    mpg123_delete(mh);
    return "not MPEG audio";
  }
  mpg123_frameinfo info;
  if (mpg123_info(mh, &info) == MPG123_OK) {
    out->layer = info.layer;
    out->version = info.version;
    out->kbits = info.vbr == MPG123_CBR ? info.bitrate : info.abr_rate;
  }
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    size_t done = 0;
    const int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
    const float* f = reinterpret_cast<const float*>(buffer.data());
    out->samples.insert(out->samples.end(), f, f + done / sizeof(float));
    if (r == MPG123_DONE) break;
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
      mpg123_delete(mh);
      return std::string("decoding failed: ") + mpg123_plain_strerror(r);
    }
  }
  mpg123_delete(mh);
  return "";
}

std::vector<float> MonoMix(const DecodedTrack& track) {
  const int c = std::max(track.channels, 1);
  std::vector<float> mono(track.samples.size() / c);
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0;
    for (int k = 0; k < c; ++k) sum += track.samples[i * c + k];
    mono[i] = sum / c;
  }
  return mono;
}

namespace {

constexpr int WINDOW = 1024;
constexpr int HOP = 256;
// Bins up to 16 kHz: above it the encoder's low-pass and its switching of the highest band on
// and off per granule would count as onsets nobody hears.
constexpr int TOP_BIN = 16000 * WINDOW / 44100;

// In-place radix-2 FFT; size a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1, 0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// A Hann-windowed FFT of `window` samples every `hop` samples of the signal, each spectrum handed
// to spectrum(bins, scale, first): scale makes a full-scale sine's bin 1, first marks the first
// window. Sets the curve's timing: value i belongs to the centre of window i.
template <class Each>
void EachSpectrum(const std::vector<float>& mono, long rate, int window, int hop, OnsetCurve* curve, Each spectrum) {
  curve->hopSeconds = static_cast<double>(hop) / rate;
  curve->firstSeconds = static_cast<double>(window / 2) / rate;
  if (mono.size() < static_cast<size_t>(window)) return;
  std::vector<double> hann(window);
  for (int i = 0; i < window; ++i) hann[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / window);
  std::vector<std::complex<double>> bins(window);
  for (size_t at = 0; at + window <= mono.size(); at += hop) {
    for (int i = 0; i < window; ++i) bins[i] = mono[at + i] * hann[i];
    Fft(bins);
    spectrum(bins, 4.0 / window, at == 0);
  }
}

}  // namespace

OnsetCurve SpectralFlux(const std::vector<float>& mono, long rate) {
  OnsetCurve curve;
  std::vector<double> previous(TOP_BIN + 1, 0.0), current(TOP_BIN + 1);
  EachSpectrum(mono, rate, WINDOW, HOP, &curve,
               [&](const std::vector<std::complex<double>>& spectrum, double scale, bool first) {
                 double flux = 0;
                 for (int k = 0; k <= TOP_BIN; ++k) {
                   current[k] = std::log1p(100.0 * std::abs(spectrum[k]) * scale);
                   if (!first) flux += std::max(0.0, current[k] - previous[k]);
                 }
                 curve.flux.push_back(flux);
                 std::swap(previous, current);
               });
  return curve;
}

OnsetAt MeasureOnset(const OnsetCurve& curve, double time, double window, double tolerance) {
  OnsetAt m;
  m.time = time;
  auto indexOf = [&](double t) {
    const double i = std::round((t - curve.firstSeconds) / curve.hopSeconds);
    return static_cast<long>(std::clamp(i, 0.0, static_cast<double>(curve.flux.size()) - 1));
  };
  for (long i = indexOf(time - tolerance); i <= indexOf(time + tolerance); ++i)
    if (curve.flux[i] > m.strength) {
      m.strength = curve.flux[i];
      m.onsetTime = curve.TimeOf(i);
    }
  // The hit's own attack spreads over a few frames: the rivals start two tolerances away.
  for (long i = indexOf(time - window); i <= indexOf(time + window); ++i) {
    if (std::fabs(curve.TimeOf(i) - m.onsetTime) <= 2 * tolerance) continue;
    if (curve.flux[i] > m.rival) {
      m.rival = curve.flux[i];
      m.rivalTime = curve.TimeOf(i);
    }
  }
  m.ratio = m.rival > 0 ? m.strength / m.rival : 0;
  return m;
}

namespace {

// Interleaved sample range of [from, to) seconds, clamped to the track.
void Range(const DecodedTrack& track, double from, double to, size_t* a, size_t* b) {
  const size_t c = static_cast<size_t>(std::max(track.channels, 1));
  const size_t frames = track.samples.size() / c;
  *a = std::min(frames, static_cast<size_t>(std::max(0.0, from) * track.rate)) * c;
  *b = std::min(frames, static_cast<size_t>(std::max(0.0, to) * track.rate)) * c;
}

}  // namespace

double RmsDb(const DecodedTrack& track, double from, double to) {
  size_t a, b;
  Range(track, from, to, &a, &b);
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += static_cast<double>(track.samples[i]) * track.samples[i];
  if (b <= a || sum <= 0) return -200.0;
  return 10 * std::log10(sum / (b - a));
}

double PeakIn(const DecodedTrack& track, double from, double to) {
  size_t a, b;
  Range(track, from, to, &a, &b);
  double peak = 0;
  for (size_t i = a; i < b; ++i) peak = std::max(peak, static_cast<double>(std::fabs(track.samples[i])));
  return peak;
}

namespace {

constexpr int BAND_WINDOW = 2048;
constexpr int BAND_HOP = 128;
constexpr int BAND_COUNT = 40;
constexpr double BAND_LOW_HZ = 40.0, BAND_HIGH_HZ = 16000.0;
// Levels are A-weighted dB of a full-scale sine's band (0 dB), floored at -60 dB.
constexpr double BAND_FLOOR_DB = -60.0;

// The A-weighting curve's gain at f Hz (1 at 1 kHz).
double AWeight(double f) {
  const double f2 = f * f;
  const double ra = 12194.0 * 12194.0 * f2 * f2 /
                    ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) * (f2 + 12194.0 * 12194.0));
  return ra * std::pow(10.0, 2.0 / 20.0);
}

}  // namespace

OnsetCurve BandOnsets(const std::vector<float>& mono, long rate) {
  OnsetCurve curve;
  // Band k covers the bins from edge k to edge k + 1, the edges log-spaced; a band narrower than
  // a bin takes the bin its centre falls in.
  std::vector<int> first(BAND_COUNT), last(BAND_COUNT);
  std::vector<double> weight(BAND_COUNT);
  const double binHz = static_cast<double>(rate) / BAND_WINDOW;
  for (int k = 0; k < BAND_COUNT; ++k) {
    const double lo = BAND_LOW_HZ * std::pow(BAND_HIGH_HZ / BAND_LOW_HZ, static_cast<double>(k) / BAND_COUNT);
    const double hi = BAND_LOW_HZ * std::pow(BAND_HIGH_HZ / BAND_LOW_HZ, static_cast<double>(k + 1) / BAND_COUNT);
    first[k] = static_cast<int>(std::ceil(lo / binHz));
    last[k] = static_cast<int>(std::ceil(hi / binHz)) - 1;
    if (last[k] < first[k]) first[k] = last[k] = static_cast<int>(std::lround(std::sqrt(lo * hi) / binHz));
    const double a = AWeight(std::sqrt(lo * hi));
    weight[k] = a * a;
  }
  const double floorPower = std::pow(10.0, BAND_FLOOR_DB / 10);
  // The rise is taken against the frames 9 to 17 ms earlier (the highest of them): far enough
  // back that a sound's own attack, spread over the window, counts in full, and near enough
  // that a beat an eighth later is a new onset.
  const int nearest = static_cast<int>(std::lround(0.009 * rate / BAND_HOP));
  const int farthest = static_cast<int>(std::lround(0.017 * rate / BAND_HOP));
  std::vector<std::vector<double>> levels;  // dB per band, per frame
  EachSpectrum(mono, rate, BAND_WINDOW, BAND_HOP, &curve,
               [&](const std::vector<std::complex<double>>& spectrum, double scale, bool) {
                 std::vector<double> level(BAND_COUNT);
                 for (int k = 0; k < BAND_COUNT; ++k) {
                   double power = 0;
                   for (int b = first[k]; b <= last[k]; ++b) power += std::norm(spectrum[b] * scale);
                   level[k] = 10 * std::log10(power * weight[k] + floorPower);
                 }
                 const size_t n = levels.size();
                 double rise = 0;
                 if (n >= static_cast<size_t>(farthest))
                   for (int k = 0; k < BAND_COUNT; ++k) {
                     double before = -1e9;
                     for (int back = nearest; back <= farthest; ++back) before = std::max(before, levels[n - back][k]);
                     rise += std::max(0.0, level[k] - before);
                   }
                 levels.push_back(std::move(level));
                 curve.flux.push_back(rise);
               });
  return curve;
}

std::vector<double> PickOnsets(const OnsetCurve& curve) {
  std::vector<double> onsets;
  const std::vector<double>& v = curve.flux;
  const long n = static_cast<long>(v.size());
  auto frames = [&](double seconds) { return static_cast<long>(std::lround(seconds / curve.hopSeconds)); };
  const long peakSpan = frames(ONSET_PEAK_SPAN), around = frames(ONSET_CONTEXT);
  std::vector<double> window;
  for (long i = 0; i < n; ++i) {
    bool peak = v[i] > 0;
    for (long j = std::max(0L, i - peakSpan); peak && j <= std::min(n - 1, i + peakSpan); ++j)
      peak = v[j] < v[i] || (v[j] == v[i] && j >= i);
    if (!peak) continue;
    window.assign(v.begin() + std::max(0L, i - around), v.begin() + std::min(n, i + around + 1));
    std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
    const double median = window[window.size() / 2];
    const double strongest = *std::max_element(v.begin() + std::max(0L, i - 2 * around), v.begin() + std::min(n, i + 2 * around + 1));
    if (v[i] >= ONSET_OVER_MEDIAN * median && v[i] >= ONSET_OF_STRONGEST * strongest) onsets.push_back(curve.TimeOf(i));
  }
  return onsets;
}

double NearestOnset(const std::vector<double>& onsets, double time) {
  const auto after = std::lower_bound(onsets.begin(), onsets.end(), time);
  double best = 1e9;
  if (after != onsets.end()) best = *after;
  if (after != onsets.begin() && time - *(after - 1) < std::fabs(best - time)) best = *(after - 1);
  return best;
}

double FractionNear(const std::vector<double>& times, const std::vector<double>& onsets, double within) {
  if (times.empty()) return 0;
  size_t near = 0;
  for (double t : times) near += std::fabs(NearestOnset(onsets, t) - t) <= within;
  return static_cast<double>(near) / times.size();
}
