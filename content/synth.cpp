#include "content/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DT = 1.0 / SAMPLE_RATE;

size_t FrameOf(double seconds) { return seconds <= 0 ? 0 : static_cast<size_t>(std::llround(seconds * SAMPLE_RATE)); }

// Topology-preserving state-variable filter (trapezoidal integration): stable for any cutoff
// below Nyquist, gives low-, band- and high-pass at once. q = 1 / damping.
struct Svf {
  double ic1 = 0, ic2 = 0;
  double a1 = 0, a2 = 0, a3 = 0, k = 1;
  double low = 0, band = 0, high = 0;

  void Tune(double cutoffHz, double q) {
    const double fc = std::clamp(cutoffHz, 20.0, SAMPLE_RATE * 0.45);
    const double g = std::tan(PI * fc / SAMPLE_RATE);
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  void Run(double in) {
    const double v3 = in - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    band = v1;
    high = in - k * v1 - v2;
  }
};

// Band-limited sawtooth: the naive ramp with a polynomial correction of its step (polyBLEP),
// which removes most of the aliasing of the jump.
struct Saw {
  double phase = 0;  // 0..1
  double Next(double hz) {
    const double dt = hz * DT;
    double t = phase;
    double v = 2 * t - 1;
    if (t < dt) {
      t /= dt;
      v -= t + t - t * t - 1;
    } else if (t > 1 - dt) {
      t = (t - 1) / dt;
      v -= t * t + t + t + 1;
    }
    phase += dt;
    if (phase >= 1) phase -= 1;
    return v;
  }
};

// Attack, decay to sustain, hold until `length`, then a linear release to zero.
double Adsr(double t, double length, double attack, double decay, double sustain, double release) {
  auto held = [&](double x) {
    if (x < attack) return x / attack;
    if (x < attack + decay) return 1.0 - (1.0 - sustain) * (x - attack) / decay;
    return sustain;
  };
  if (t < 0) return 0;
  if (t < length) return held(t);
  const double r = 1.0 - (t - length) / release;
  return r <= 0 ? 0 : held(length) * r;
}

// A short linear fade-in that keeps percussive voices from starting on a jump.
double Onset(double t, double seconds) { return t < seconds ? t / seconds : 1.0; }

}  // namespace

StereoTrack MakeTrack(double seconds) {
  StereoTrack t;
  t.left.assign(FrameOf(seconds), 0.0f);
  t.right.assign(FrameOf(seconds), 0.0f);
  return t;
}

void MixInto(StereoTrack& dst, const StereoTrack& src, float gain) {
  const size_t n = std::min(dst.Frames(), src.Frames());
  for (size_t i = 0; i < n; ++i) {
    dst.left[i] += src.left[i] * gain;
    dst.right[i] += src.right[i] * gain;
  }
}

float Peak(const StereoTrack& track) {
  float peak = 0;
  for (size_t i = 0; i < track.Frames(); ++i)
    peak = std::max({peak, std::fabs(track.left[i]), std::fabs(track.right[i])});
  return peak;
}

float Noise::Next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Sine whose pitch falls from 160 Hz to 44 Hz in about 60 ms, with a soft saturation, and the
// beater's click (2 ms of high-passed noise) that lets it cut through the hats; 0.5 s.
void Kick(StereoTrack& out, double time, float gain) {
  const size_t start = FrameOf(time), n = FrameOf(0.5);
  double phase = 0;
  Noise beater{0x2545F491u};  // the same click on every kick
  Svf hp;
  hp.Tune(2000, 0.7);
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    phase += (44.0 + 116.0 * std::exp(-t * 35.0)) * DT;
    const double amp = std::exp(-t * 7.0) * Onset(t, 0.0008) * (1.0 - t / 0.5);
    hp.Run(beater.Next());
    const double click = hp.high * std::exp(-t * 500.0) * Onset(t, 0.0003) * 0.5;
    const float v = static_cast<float>((std::tanh(1.6 * std::sin(2 * PI * phase)) * amp + click) * gain);
    out.Add(start + i, v, v);
  }
}

// A 190 Hz body under high-passed noise; 0.3 s.
void Snare(StereoTrack& out, double time, float gain, Noise& noise) {
  const size_t start = FrameOf(time), n = FrameOf(0.3);
  Svf hp;
  hp.Tune(1500, 0.8);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    phase += (190.0 + 60.0 * std::exp(-t * 40.0)) * DT;
    hp.Run(noise.Next());
    const double body = std::sin(2 * PI * phase) * std::exp(-t * 25.0) * 0.6;
    const double rattle = hp.high * std::exp(-t * 15.0);
    const double fade = Onset(t, 0.0008) * (1.0 - t / 0.3);
    const float v = static_cast<float>((body + rattle) * fade * gain);
    out.Add(start + i, v, v);
  }
}

void HiHat(StereoTrack& out, double time, float gain, bool open, float pan, Noise& noise) {
  const double length = open ? 0.35 : 0.07;
  const double decay = open ? 9.0 : 55.0;
  const size_t start = FrameOf(time), n = FrameOf(length);
  Svf hp;
  hp.Tune(7500, 0.9);
  const float l = 0.5f * (1.0f - pan), r = 0.5f * (1.0f + pan);
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    hp.Run(noise.Next());
    const double amp = std::exp(-t * decay) * Onset(t, 0.0005) * (1.0 - t / length);
    const float v = static_cast<float>(hp.high * amp * gain);
    out.Add(start + i, v * l, v * r);
  }
}

// Noise through a band at 1.2 kHz and a high-pass, struck three times 9 ms apart and then
// left to ring for 0.15 s: a hand clap, the picture's whole-second pulse.
void Clap(StereoTrack& out, double time, float gain, float pan, Noise& noise) {
  const double length = 0.2;
  const size_t start = FrameOf(time), n = FrameOf(length);
  Svf bp, hp;
  bp.Tune(1200, 1.4);
  hp.Tune(2500, 0.7);
  const float l = 0.5f * (1.0f - pan) + 0.25f, r = 0.5f * (1.0f + pan) + 0.25f;
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    const double x = noise.Next();
    bp.Run(x);
    hp.Run(x);
    // Each strike restarts the envelope; the last one decays into the tail.
    const double since = t < 0.018 ? std::fmod(t, 0.009) : t - 0.018;
    const double amp = std::exp(-since * (t < 0.018 ? 250.0 : 22.0)) * Onset(since, 0.0004) * (1.0 - t / length);
    const float v = static_cast<float>((1.6 * bp.band + 0.5 * hp.high) * amp * gain);
    out.Add(start + i, v * l, v * r);
  }
}

// Two independent noises (wide stereo) through a high-pass and a resonant band at 6 kHz; 2.4 s.
void Crash(StereoTrack& out, double time, float gain, Noise& noise) {
  const double length = 2.4;
  const size_t start = FrameOf(time), n = FrameOf(length);
  Svf hpL, hpR, bpL, bpR;
  hpL.Tune(3000, 0.7);
  hpR.Tune(3000, 0.7);
  bpL.Tune(6000, 2.0);
  bpR.Tune(6300, 2.0);
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    hpL.Run(noise.Next());
    hpR.Run(noise.Next());
    bpL.Run(hpL.high);
    bpR.Run(hpR.high);
    const double amp = std::exp(-t * 2.0) * Onset(t, 0.001) * (1.0 - t / length) * gain;
    out.Add(start + i, static_cast<float>((hpL.high * 0.6 + bpL.band) * amp),
            static_cast<float>((hpR.high * 0.6 + bpR.band) * amp));
  }
}

void Impact(StereoTrack& out, double time, float gain, Noise& noise) {
  const double length = 1.2;
  const size_t start = FrameOf(time), n = FrameOf(length);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    phase += (55.0 + 55.0 * std::exp(-t * 30.0)) * DT;
    const double fade = Onset(t, 0.0008) * (1.0 - t / length);
    const double boom = std::sin(2 * PI * phase) * std::exp(-t * 4.0);
    const double burstL = noise.Next() * std::exp(-t * 50.0), burstR = noise.Next() * std::exp(-t * 50.0);
    out.Add(start + i, static_cast<float>((boom + 0.7 * burstL) * fade * gain),
            static_cast<float>((boom + 0.7 * burstR) * fade * gain));
  }
}

void Riser(StereoTrack& out, double start, double length, float gain, Noise& noise) {
  const size_t first = FrameOf(start), n = FrameOf(length);
  Svf bpL, bpR;
  for (size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / n;  // 0..1 through the rise
    if (i % 32 == 0) {
      const double hz = 300.0 * std::pow(30.0, x);
      bpL.Tune(hz, 3.0);
      bpR.Tune(hz * 1.05, 3.0);
    }
    bpL.Run(noise.Next());
    bpR.Run(noise.Next());
    // Grows with x^2 and closes over the last 80 ms, so the hit that follows lands on a
    // quieter spectrum and stands out as the strongest onset around it.
    const double tail = std::min(1.0, (length - i * DT) / 0.08);
    const double amp = x * x * tail * gain;
    out.Add(first + i, static_cast<float>(bpL.band * amp), static_cast<float>(bpR.band * amp));
  }
}

// Saw plus a sine an octave down, through a low-pass whose cutoff snaps open at each note.
void Bass(StereoTrack& out, const Note& note, float gain, float brightness) {
  const double release = 0.04;
  const size_t start = FrameOf(note.start), n = FrameOf(note.length + release);
  const double hz = MidiToHz(note.midi);
  Saw saw;
  Svf lp;
  double subPhase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    if (i % 16 == 0) lp.Tune((150.0 + 1600.0 * brightness * std::exp(-t * 14.0)) * (1.0 + hz / 220.0), 1.1);
    subPhase += hz * 0.5 * DT;
    lp.Run(saw.Next(hz) * 0.7 + std::sin(2 * PI * subPhase) * 0.6);
    const double env = Adsr(t, note.length, 0.003, 0.12, 0.7, release);
    const float v = static_cast<float>(lp.low * env * note.velocity * gain);
    out.Add(start + i, v, v);
  }
}

// Two saws 9 cents apart, one per side, with vibrato that sets in after 0.2 s.
void Lead(StereoTrack& out, const Note& note, float gain) {
  const double release = 0.15;
  const size_t start = FrameOf(note.start), n = FrameOf(note.length + release);
  Saw a, b;
  b.phase = 0.37;
  Svf lpL, lpR;
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    const double vibrato = t > 0.2 ? 0.18 * std::min(1.0, (t - 0.2) * 4.0) * std::sin(2 * PI * 5.5 * t) : 0.0;
    const double hz = MidiToHz(note.midi + vibrato);
    if (i % 16 == 0) {
      const double cutoff = 1800.0 + 3200.0 * std::exp(-t * 6.0);
      lpL.Tune(cutoff, 1.3);
      lpR.Tune(cutoff, 1.3);
    }
    lpL.Run(a.Next(hz * 0.9974));
    lpR.Run(b.Next(hz * 1.0026));
    const double env = Adsr(t, note.length, 0.01, 0.25, 0.75, release) * note.velocity * gain;
    out.Add(start + i, static_cast<float>(lpL.low * env), static_cast<float>(lpR.low * env));
  }
}

// A plucked saw: the filter closes quickly after the attack, the level decays to nothing.
void Pluck(StereoTrack& out, const Note& note, float gain, float pan, float brightness) {
  const double release = 0.03;
  const size_t start = FrameOf(note.start), n = FrameOf(note.length + release);
  const double hz = MidiToHz(note.midi);
  Saw saw;
  Svf lp;
  const float l = 0.5f * (1.0f - pan) + 0.25f, r = 0.5f * (1.0f + pan) + 0.25f;
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    if (i % 16 == 0) lp.Tune(250.0 + 6000.0 * brightness * std::exp(-t * 22.0), 1.6);
    lp.Run(saw.Next(hz));
    const double env = Adsr(t, note.length, 0.002, 0.3, 0.0, release) * note.velocity * gain;
    const float v = static_cast<float>(lp.low * env);
    out.Add(start + i, v * l, v * r);
  }
}

// Six detuned saws, three per side, through a gentle low-pass; slow attack and release.
void Pad(StereoTrack& out, const Note& note, float gain, float brightness, Noise& noise, double release) {
  const size_t start = FrameOf(note.start), n = FrameOf(note.length + release);
  const double hz = MidiToHz(note.midi);
  const double cents[6] = {-14, -5, 7, -7, 4, 13};
  Saw saws[6];
  double detuned[6];
  for (int k = 0; k < 6; ++k) {
    saws[k].phase = (noise.Next() + 1.0) * 0.5;
    detuned[k] = hz * std::pow(2.0, cents[k] / 1200.0);
  }
  Svf lpL, lpR;
  lpL.Tune(900.0 + 2600.0 * brightness, 0.7);
  lpR.Tune(900.0 + 2600.0 * brightness, 0.7);
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    double l = 0, r = 0;
    for (int k = 0; k < 3; ++k) l += saws[k].Next(detuned[k]);
    for (int k = 3; k < 6; ++k) r += saws[k].Next(detuned[k]);
    lpL.Run(l);
    lpR.Run(r);
    const double env = Adsr(t, note.length, 0.35, 0.6, 0.8, release) * note.velocity * gain / 3.0;
    out.Add(start + i, static_cast<float>(lpL.low * env), static_cast<float>(lpR.low * env));
  }
}

void Chime(StereoTrack& out, double time, int midi, float gain, float pan, double decay) {
  const double partials[4] = {1.0, 2.0, 3.0, 4.2};
  const double levels[4] = {1.0, 0.35, 0.15, 0.08};
  const double speed[4] = {1.0, 1.8, 3.0, 6.0};  // decay rate relative to the fundamental's
  const double length = decay * 9.2;              // e^-9.2 = -80 dB
  const size_t start = FrameOf(time), n = FrameOf(length);
  const double hz = MidiToHz(midi);
  const float l = 0.5f * (1.0f - pan) + 0.25f, r = 0.5f * (1.0f + pan) + 0.25f;
  for (size_t i = 0; i < n; ++i) {
    const double t = i * DT;
    double v = 0;
    for (int k = 0; k < 4; ++k)
      if (hz * partials[k] < SAMPLE_RATE * 0.45)
        v += levels[k] * std::sin(2 * PI * hz * partials[k] * t) * std::exp(-t * speed[k] / decay);
    const float s = static_cast<float>(v * Onset(t, 0.002) * (1.0 - t / length) * gain);
    out.Add(start + i, s * l, s * r);
  }
}

StereoTrack PingPongDelay(const StereoTrack& in, double delaySeconds, float feedback) {
  StereoTrack out = MakeTrack(0);
  out.left.assign(in.Frames(), 0.0f);
  out.right.assign(in.Frames(), 0.0f);
  const size_t d = FrameOf(delaySeconds);
  std::vector<float> lineL(d, 0.0f), lineR(d, 0.0f);
  float toneL = 0, toneR = 0;
  size_t pos = 0;
  for (size_t i = 0; i < in.Frames(); ++i) {
    const float echoL = lineL[pos], echoR = lineR[pos];
    out.left[i] = echoL;
    out.right[i] = echoR;
    // One-pole low-pass (coefficient 0.35) darkens each repeat.
    toneL += 0.35f * (echoR - toneL);
    toneR += 0.35f * (echoL - toneR);
    lineL[pos] = in.left[i] + toneL * feedback;
    lineR[pos] = toneR * feedback;
    pos = (pos + 1) % d;
  }
  return out;
}

namespace {

struct Comb {
  std::vector<float> line;
  size_t pos = 0;
  float store = 0;
  float Run(float in, float feedback, float damping) {
    const float out = line[pos];
    store = out * (1.0f - damping) + store * damping;
    line[pos] = in + store * feedback;
    pos = (pos + 1) % line.size();
    return out;
  }
};

struct AllPass {
  std::vector<float> line;
  size_t pos = 0;
  float Run(float in) {
    const float delayed = line[pos];
    const float out = delayed - in;
    line[pos] = in + delayed * 0.5f;
    pos = (pos + 1) % line.size();
    return out;
  }
};

}  // namespace

StereoTrack Reverb(const StereoTrack& in, float roomSize, float damping) {
  const size_t combLengths[4] = {1116, 1188, 1277, 1356};
  const size_t allPassLengths[2] = {556, 441};
  constexpr size_t SPREAD = 23;
  StereoTrack out = MakeTrack(0);
  out.left.assign(in.Frames(), 0.0f);
  out.right.assign(in.Frames(), 0.0f);
  for (int side = 0; side < 2; ++side) {
    Comb combs[4];
    AllPass passes[2];
    for (int k = 0; k < 4; ++k) combs[k].line.assign(combLengths[k] + side * SPREAD, 0.0f);
    for (int k = 0; k < 2; ++k) passes[k].line.assign(allPassLengths[k] + side * SPREAD, 0.0f);
    const std::vector<float>& src = side == 0 ? in.left : in.right;
    std::vector<float>& dst = side == 0 ? out.left : out.right;
    for (size_t i = 0; i < in.Frames(); ++i) {
      const float x = src[i] * 0.25f;
      float sum = 0;
      for (Comb& c : combs) sum += c.Run(x, roomSize, damping);
      for (AllPass& p : passes) sum = p.Run(sum);
      dst[i] = sum;
    }
  }
  return out;
}
