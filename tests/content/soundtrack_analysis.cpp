/*
 * Turns an MP3 into float samples and measures how sharply and how loudly it sounds at given
 * times. DecodeMp3 fills a DecodedTrack with interleaved samples, which RmsDb and PeakIn read
 * directly over a span of seconds. For onsets the track goes through MonoMix and then
 * SpectralFlux, whose curve MeasureOnset searches around a cue. Apart from DecodeMp3, which
 * returns an empty string on success and a message on failure, the functions only read their
 * inputs.
 */
#include "content/soundtrack_analysis.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <complex>

std::string DecodeMp3(const std::string& path, DecodedTrack* out) {
  mpg123_init();
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return "mpg123_new failed";
  mpg123_format_none(mh);
  // With the format list cleared first, float output at 44100 Hz is all that is accepted, which
  // the cast to float below relies on. TOP_BIN is worked out for the same rate.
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
    // `done` counts bytes, and the samples are appended before the result is checked, so data
    // arriving together with an end or format notice is kept.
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
  // Bit-reversal reordering: j follows i with its bits mirrored, so for n = 8, i = 1 pairs with j
  // = 4 and i = 3 with j = 6. Swapping only when i < j keeps a pair from being swapped back.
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

}  // namespace

OnsetCurve SpectralFlux(const std::vector<float>& mono, long rate) {
  OnsetCurve curve;
  curve.hopSeconds = static_cast<double>(HOP) / rate;
  // A frame's time is the centre of its window: 512 samples, about 11.6 ms at 44100 Hz, for the
  // first one.
  curve.firstSeconds = static_cast<double>(WINDOW / 2) / rate;
  if (mono.size() < WINDOW) return curve;
  std::vector<double> hann(WINDOW);
  for (int i = 0; i < WINDOW; ++i) hann[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / WINDOW);
  std::vector<double> previous(TOP_BIN + 1, 0.0), current(TOP_BIN + 1);
  std::vector<std::complex<double>> spectrum(WINDOW);
  // A full-scale sine centred on a bin reaches WINDOW / 4 = 256 there, halved once by the Hann
  // window and once by the mirrored negative frequency.
  const double scale = 4.0 / WINDOW;  // a full-scale sine's bin: 1
  for (size_t at = 0; at + WINDOW <= mono.size(); at += HOP) {
    for (int i = 0; i < WINDOW; ++i) spectrum[i] = mono[at + i] * hann[i];
    Fft(spectrum);
    double flux = 0;
    for (int k = 0; k <= TOP_BIN; ++k) {
      // The logarithm lets quiet attacks count beside loud ones: level 1 gives ln 101, about 4.6,
      // and level 0.01 still gives ln 2, about 0.7.
      current[k] = std::log1p(100.0 * std::abs(spectrum[k]) * scale);
      // Only rises add up, so a decaying sound gives no onset. The first frame has no predecessor
      // and stays at 0.
      if (at > 0) flux += std::max(0.0, current[k] - previous[k]);
    }
    curve.flux.push_back(flux);
    std::swap(previous, current);
  }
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
    // The gap is measured from the onset found, not from the time asked for: with a tolerance of
    // 0.05 s, rivals lie more than 0.1 s from it.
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
  // An empty or silent span has no logarithm, so it gets a floor of -200 dB.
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
