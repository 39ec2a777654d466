// A small synthesizer for the soundtrack: drum voices, tonal voices and two effects, all
// rendered offline into float stereo tracks at 44100 Hz. Every voice has an attack and a
// release ramp, so notes never start or stop with a jump; effects run over whole tracks, so
// their state carries across section changes. Randomness comes from seeded xorshift noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int SAMPLE_RATE = 44100;

struct StereoTrack {
  std::vector<float> left;
  std::vector<float> right;

  size_t Frames() const { return left.size(); }
  // Adds one frame; frames past the end are dropped.
  void Add(size_t frame, float l, float r) {
    if (frame < left.size()) {
      left[frame] += l;
      right[frame] += r;
    }
  }
};

StereoTrack MakeTrack(double seconds);
// dst += src * gain
void MixInto(StereoTrack& dst, const StereoTrack& src, float gain);
// Largest absolute sample of either channel.
float Peak(const StereoTrack& track);

// xorshift32; uniform values in [-1, 1).
struct Noise {
  uint32_t state;
  float Next();
};

// Drum voices: each writes its whole sound from `time` (seconds) on.
void Kick(StereoTrack& out, double time, float gain);
void Snare(StereoTrack& out, double time, float gain, Noise& noise);
void HiHat(StereoTrack& out, double time, float gain, bool open, float pan, Noise& noise);
void Crash(StereoTrack& out, double time, float gain, Noise& noise);
// A hand clap: three quick strikes of band-passed noise and a short tail; 0.2 s.
void Clap(StereoTrack& out, double time, float gain, float pan, Noise& noise);
// The body of a cue's hit under the crash: a burst of unfiltered noise (gone in 60 ms) over a
// 55 Hz boom that falls from 110 Hz; it starts energy in every band at once; 1.2 s.
void Impact(StereoTrack& out, double time, float gain, Noise& noise);
// Band-passed noise sweeping up from 300 Hz to 9 kHz and growing louder over `length`.
void Riser(StereoTrack& out, double start, double length, float gain, Noise& noise);

struct Note {
  double start;   // seconds
  double length;  // seconds until release
  int midi;       // 69 = A4 = 440 Hz
  float velocity; // 0..1
};

double MidiToHz(double midi);

// Tonal voices. pan is -1 (left) .. 1 (right); brightness scales the filter's cutoff.
void Bass(StereoTrack& out, const Note& note, float gain, float brightness);
void Lead(StereoTrack& out, const Note& note, float gain);
void Pluck(StereoTrack& out, const Note& note, float gain, float pan, float brightness);
// release: seconds of the linear fade after the note's length.
void Pad(StereoTrack& out, const Note& note, float gain, float brightness, Noise& noise, double release = 0.9);
// A struck bell-like tone: sines on partials 1, 2, 3 and 4.2, the upper ones dying faster, the
// whole decaying with time constant `decay` (level -8.7 dB per `decay` seconds); lasts until it
// is below -80 dB.
void Chime(StereoTrack& out, double time, int midi, float gain, float pan, double decay);

// Ping-pong echo: the left input repeats on the right and back, `feedback` per repeat,
// darkened by a one-pole low-pass in the loop. Returns only the echoes.
StereoTrack PingPongDelay(const StereoTrack& in, double delaySeconds, float feedback);
// A small room: four damped comb filters and two all-passes per channel, the right channel's
// delays 23 samples longer for width. Returns only the reverberation.
StereoTrack Reverb(const StereoTrack& in, float roomSize, float damping);
