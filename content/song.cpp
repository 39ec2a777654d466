// The arrangement. The piece is in A minor at about 136 beats per minute. Each section fits a
// whole number of beats between its cue and the next one, so its tempo is (end - start) / beats
// (131 to 140 bpm); bars are four beats and a section may end on a shorter bar, used for a
// fill or a break into the next cue. The piece closes with a cadence (A minor - F - D minor -
// E7) into a ringing A minor chord at FINAL_CHORD, which has died away by MUSIC_END.
#include "content/song.h"

#include <algorithm>
#include <cmath>

namespace {

// The cadence's 16 beats (135 bpm) end on the last chord; it rings for about three seconds and
// the last of its reverberation is faded out over FINAL_FADE seconds before MUSIC_END.
constexpr double FINAL_CHORD = 59.6;
constexpr double FINAL_FADE = 1.2;
// The sixteenth before a hit stays free of drums, so the hit starts on a quieter spectrum.
constexpr double AIR_BEFORE_HIT = 0.09;

struct Chord {
  int root;     // bass note
  int pad[4];   // pad voicing
};

enum ChordId { AM, FM, CM, GM, DM, E7 };
const Chord CHORDS[] = {
    {45, {57, 60, 64, 67}},  // A minor 7
    {41, {57, 60, 65, 69}},  // F major
    {48, {55, 60, 64, 67}},  // C major
    {43, {55, 59, 62, 67}},  // G major
    {38, {57, 62, 65, 69}},  // D minor
    {40, {56, 59, 62, 64}},  // E7: the dominant that leads back to A minor
};

enum Progression { PROG_HOLD, PROG_MAIN, PROG_SECOND, PROG_BREAK, PROG_BUILD, PROG_CADENCE };
const ChordId PROGRESSIONS[][4] = {
    {AM, AM, AM, AM}, {AM, FM, CM, GM}, {DM, FM, GM, AM}, {FM, GM, AM, AM}, {FM, GM, GM, GM}, {AM, FM, DM, E7},
};

// Melodies on an eighth-note grid over four bars (32 eighths), repeated.
struct MelodyNote {
  int position;  // eighths from the first bar
  int length;    // eighths
  int midi;
};
struct Melody {
  const MelodyNote* notes;
  int count;
};
const MelodyNote HOOK_A[] = {{0, 3, 76},  {3, 1, 74},  {4, 2, 72},  {6, 2, 74},  {8, 3, 72},  {11, 1, 69},
                             {12, 4, 72}, {16, 3, 79}, {19, 1, 76}, {20, 2, 74}, {22, 2, 72}, {24, 4, 74},
                             {28, 2, 71}, {30, 2, 74}};
const MelodyNote HOOK_B[] = {{0, 1, 69},  {1, 1, 72},  {2, 1, 76},  {3, 1, 81},  {4, 2, 79},  {6, 2, 76},
                             {8, 1, 69},  {9, 1, 72},  {10, 1, 77}, {11, 1, 81}, {12, 2, 79}, {14, 2, 77},
                             {16, 1, 67}, {17, 1, 72}, {18, 1, 76}, {19, 1, 79}, {20, 2, 84}, {22, 2, 79},
                             {24, 3, 79}, {27, 1, 77}, {28, 2, 76}, {30, 2, 74}};
const MelodyNote HOOK_C[] = {{0, 2, 74},  {2, 2, 77},  {4, 2, 81},  {6, 2, 77},  {8, 2, 76},  {10, 2, 77},
                             {12, 4, 72}, {16, 2, 74}, {18, 2, 79}, {20, 2, 83}, {22, 2, 79}, {24, 6, 81},
                             {30, 2, 76}};
const MelodyNote SLOW[] = {{0, 8, 76}, {8, 4, 77}, {12, 4, 72}, {16, 8, 79}, {24, 4, 74}, {28, 4, 71}};
enum MelodyId { MEL_NONE = -1, MEL_A, MEL_B, MEL_C, MEL_SLOW };
const Melody MELODIES[] = {{HOOK_A, 14}, {HOOK_B, 22}, {HOOK_C, 13}, {SLOW, 6}};

enum Drums { DRUMS_NONE, DRUMS_BASIC, DRUMS_FULL, DRUMS_DRIVE, DRUMS_BUILD, DRUMS_HALF };
enum BassStyle { BASS_NONE, BASS_HELD, BASS_OFFBEAT, BASS_OCTAVE, BASS_ROLL };
// FILL: snare sixteenths over the last beats; BREAK: the last beats keep only pads and a
// riser; RISER: a riser over the last beats while everything plays.
enum Ending { END_NONE, END_FILL, END_BREAK, END_RISER };

struct Section {
  double start;
  int beats;
  Progression progression;
  int barsPerChord;
  Drums drums;
  BassStyle bass;
  MelodyId melody;
  int melodyShift;       // semitones
  float arpFrom, arpTo;  // arpeggio brightness across the section; 0 = no arpeggio
  float padBrightness;
  Ending ending;
  int endingBeats;
  bool hit;              // crash, impact, chord stab (and a kick) on the first beat
  float level;           // gain of everything but the hits: the sections' dynamics
  double gridEnd = 0;    // where the beats end if not at the next section's start
};

// The competitions' beats end at the flash, where the 22.2 s cue's hit comes early: the flash
// and the cue are 0.2 s apart, too close for two hits, and the eye sees the change at the
// flash. The 22.2 s section starts with its groove and no second crash.
// Levels: the peak from 33.1 s stands out (+2.5 dB over the sections before it), the breakdown
// from 44.5 s drops 8 dB below the peak.
const Section SECTIONS[] = {
    {0.0, 12, PROG_HOLD, 1, DRUMS_NONE, BASS_NONE, MEL_NONE, 0,
     0.05f, 0.7f, 0.3f, END_RISER, 4, true, 1.0f},
    {CUE_TIMES[CUE_WORDS], 12, PROG_MAIN, 1, DRUMS_BASIC, BASS_OFFBEAT, MEL_NONE, 0,
     0.5f, 0.7f, 0.4f, END_NONE, 0, true, 0.8f},
    {CUE_TIMES[CUE_BALL], 14, PROG_MAIN, 1, DRUMS_FULL, BASS_OFFBEAT, MEL_A, 0,
     0.6f, 0.6f, 0.5f, END_FILL, 2, true, 0.75f},
    {CUE_TIMES[CUE_COMPETITIONS], 12, PROG_MAIN, 1, DRUMS_DRIVE, BASS_ROLL, MEL_A, 0,
     0.7f, 0.8f, 0.6f, END_BREAK, 1, true, 0.75f, WHITE_FLASH_TIME},
    {CUE_TIMES[CUE_SECOND_WORDS], 12, PROG_MAIN, 1, DRUMS_DRIVE, BASS_ROLL, MEL_B, 0,
     0.8f, 0.8f, 0.6f, END_NONE, 0, false, 0.75f},
    {CUE_TIMES[CUE_THIRD_WORDS], 13, PROG_SECOND, 1, DRUMS_FULL, BASS_OCTAVE, MEL_C, 0,
     0.6f, 0.9f, 0.5f, END_FILL, 1, true, 0.75f},
    {CUE_TIMES[CUE_LOGO], 26, PROG_MAIN, 1, DRUMS_DRIVE, BASS_ROLL, MEL_A, 12,
     0.9f, 1.0f, 0.7f, END_FILL, 2, true, 1.0f},
    {CUE_TIMES[CUE_FACTS], 11, PROG_BREAK, 1, DRUMS_NONE, BASS_HELD, MEL_SLOW, 0,
     0.3f, 0.6f, 0.4f, END_RISER, 3, true, 0.4f},
    {CUE_TIMES[CUE_LAST_FLASH], 7, PROG_BUILD, 1, DRUMS_BUILD, BASS_OFFBEAT, MEL_NONE, 0,
     0.6f, 1.0f, 0.5f, END_RISER, 7, true, 0.8f},
    {CUE_TIMES[CUE_CLOSING_FADE], 16, PROG_CADENCE, 1, DRUMS_HALF, BASS_HELD, MEL_SLOW, 0,
     0.4f, 0.2f, 0.5f, END_FILL, 2, true, 0.8f, FINAL_CHORD},
};
constexpr int SECTION_COUNT = sizeof SECTIONS / sizeof SECTIONS[0];


struct Buses {
  StereoTrack drums, bass, pads, arp, lead, fx, hits;  // hits are not scaled by the section level
  std::vector<double> kicks;  // times of every kick, for the pads' ducking
  Noise drumNoise{0x9E3779B9u};
  Noise padNoise{0x85EBCA6Bu};
  Noise fxNoise{0xC2B2AE35u};
};

struct Frame {
  const Section& s;
  double start, end, beat;  // seconds; beat = one beat's length
  int Beats() const { return s.beats; }
  double Time(double beats) const { return start + beats * beat; }
  bool InEnding(double beats) const { return beats >= s.beats - s.endingBeats; }
  bool BeforeHit(double beats) const { return end - Time(beats) < AIR_BEFORE_HIT; }
  const Chord& ChordAt(double beats) const {
    const int bar = static_cast<int>(beats / 4);
    return CHORDS[PROGRESSIONS[s.progression][(bar / s.barsPerChord) % 4]];
  }
};

void KickAt(Buses& b, double time, float gain) {
  Kick(b.drums, time, gain);
  b.kicks.push_back(time);
}

void PlayDrums(Buses& b, const Frame& f) {
  const Section& s = f.s;
  // Every section's end is followed by a hit: the drums leave it the last sixteenth.
  auto kick = [&](double x, float gain) {
    if (!f.BeforeHit(x)) KickAt(b, f.Time(x), gain);
  };
  auto snare = [&](double x, float gain) {
    if (!f.BeforeHit(x)) Snare(b.drums, f.Time(x), gain, b.drumNoise);
  };
  auto hat = [&](double x, float gain, bool open, float pan) {
    if (!f.BeforeHit(x)) HiHat(b.drums, f.Time(x), gain, open, pan, b.drumNoise);
  };
  for (int beat = 0; beat < f.Beats(); ++beat) {
    const int inBar = beat % 4;
    const bool ending = f.InEnding(beat);
    if (ending && s.ending == END_BREAK) continue;
    if (ending && s.ending == END_FILL) {
      kick(beat, 0.9f);
      // The fill rises, but stays below the groove's backbeat: the hit after it is the event.
      for (int k = 0; k < 4; ++k) {
        const double x = beat + k * 0.25;
        const float rise = static_cast<float>((x - (s.beats - s.endingBeats)) / s.endingBeats);
        snare(x, 0.2f + 0.25f * rise);
      }
      continue;
    }
    switch (s.drums) {
      case DRUMS_NONE:
        break;
      case DRUMS_BASIC:
        kick(beat, 0.9f);
        hat(beat + 0.5, 0.35f, false, 0.3f);
        break;
      case DRUMS_FULL:
        kick(beat, 0.95f);
        if (inBar % 2 == 1) snare(beat, 0.5f);
        hat(beat, 0.2f, false, -0.3f);
        hat(beat + 0.5, 0.35f, false, 0.3f);
        break;
      case DRUMS_DRIVE:
        kick(beat, 1.0f);
        if (inBar % 2 == 1) snare(beat, 0.5f);
        for (int k = 0; k < 4; ++k) {
          if (k == 2) {
            hat(beat + 0.5, 0.3f, true, 0.2f);
          } else {
            hat(beat + k * 0.25, k == 0 ? 0.22f : 0.15f, false, -0.4f);
          }
        }
        break;
      case DRUMS_BUILD: {
        // Snares double their rate halfway and grow louder toward the cue, up to the groove's
        // backbeat level, not beyond: the hit after them is the event.
        kick(beat, 0.9f);
        const int hits = beat < f.Beats() / 2 ? 2 : 4;
        for (int k = 0; k < hits; ++k) {
          const double x = beat + static_cast<double>(k) / hits;
          snare(x, 0.2f + 0.3f * static_cast<float>(x / f.Beats()));
        }
        break;
      }
      case DRUMS_HALF:
        if (inBar == 0 || (inBar == 2 && beat + 1 < f.Beats())) kick(beat + (inBar == 2 ? 0.5 : 0), 0.8f);
        if (inBar == 2) snare(beat, 0.4f);
        hat(beat + 0.5, 0.2f, false, 0.3f);
        break;
    }
  }
}

void PlayBass(Buses& b, const Frame& f) {
  const Section& s = f.s;
  const float brightness = s.drums == DRUMS_DRIVE ? 0.9f : 0.6f;
  auto note = [&](double at, double beats, int midi, float velocity) {
    if (f.InEnding(at) && s.ending == END_BREAK) return;
    const double start = f.Time(at);
    const double length = std::min(beats * f.beat * 0.9, f.end - start);
    if (length > 0.01) Bass(b.bass, {start, length, midi, velocity}, 0.55f, brightness);
  };
  for (int beat = 0; beat < f.Beats(); ++beat) {
    const int root = f.ChordAt(beat).root;
    switch (s.bass) {
      case BASS_NONE:
        break;
      case BASS_HELD:
        if (beat % 4 == 0) note(beat, std::min(4, f.Beats() - beat), root, 0.9f);
        break;
      case BASS_OFFBEAT:
        note(beat + 0.5, 0.5, root, 1.0f);
        break;
      case BASS_OCTAVE:
        note(beat, 0.5, root, 0.9f);
        note(beat + 0.5, 0.5, root + 12, 0.8f);
        break;
      case BASS_ROLL:
        for (int k = 1; k < 4; ++k) note(beat + k * 0.25, 0.25, root, k == 2 ? 1.0f : 0.8f);
        break;
    }
  }
}

void PlayLead(Buses& b, const Frame& f) {
  const Section& s = f.s;
  if (s.melody == MEL_NONE) return;
  const Melody& m = MELODIES[s.melody];
  for (int repeat = 0; repeat * 16 < f.Beats(); ++repeat)
    for (int i = 0; i < m.count; ++i) {
      const double at = repeat * 16 + m.notes[i].position * 0.5;
      if (at >= f.Beats() || (f.InEnding(at) && s.ending == END_BREAK)) continue;
      const double start = f.Time(at);
      const double length = std::min(m.notes[i].length * 0.5 * f.beat * 0.92, f.end - start);
      Lead(b.lead, {start, length, m.notes[i].midi + s.melodyShift, 0.9f}, 0.35f);
    }
}

// Sixteenths up and down the chord over two octaves.
void PlayArpeggio(Buses& b, const Frame& f) {
  const Section& s = f.s;
  if (s.arpFrom <= 0) return;
  const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int step = 0; step < f.Beats() * 4; ++step) {
    const double at = step * 0.25;
    if (f.InEnding(at) && s.ending == END_BREAK) continue;
    const Chord& c = f.ChordAt(at);
    const int k = order[step % 8];
    const int midi = (k < 4 ? c.pad[k] : c.pad[0] + 12) + 12;
    const float t = static_cast<float>(at / f.Beats());
    const float brightness = s.arpFrom + (s.arpTo - s.arpFrom) * t;
    const float pan = (step % 2 == 0) ? -0.4f : 0.4f;
    Pluck(b.arp, {f.Time(at), f.beat * 0.2, midi, step % 4 == 0 ? 1.0f : 0.7f}, 0.3f, pan, brightness);
  }
}

// One chord per bar (or per barsPerChord bars), held to the end of the bar or section.
void PlayPads(Buses& b, const Frame& f) {
  const Section& s = f.s;
  const int span = 4 * s.barsPerChord;
  for (int beat = 0; beat < f.Beats(); beat += span) {
    const double start = f.Time(beat);
    const double length = std::min(span * f.beat, f.end - start);
    for (int midi : f.ChordAt(beat).pad) Pad(b.pads, {start, length, midi, 0.8f}, 0.22f, s.padBrightness, b.padNoise);
  }
}

// A cue's hit: crash, impact and a bright stab of the chord, all starting within a millisecond,
// so that for a moment every band rises at once. kick: also a kick (where the drums have none).
void PlayHit(Buses& b, double time, const Chord& chord, bool kick) {
  Crash(b.hits, time, 1.0f, b.fxNoise);
  Impact(b.hits, time, 0.7f, b.fxNoise);
  for (int k = 0; k < 4; ++k) Pluck(b.hits, {time, 0.12, chord.pad[k] + 12, 1.0f}, 0.22f, k % 2 ? 0.5f : -0.5f, 1.0f);
  if (kick) KickAt(b, time, 1.0f);
}

// The last chord: A minor struck as chimes over a low A, with pads that swell out of the hit
// and release over three seconds; all of it rings down into the reverberation.
void PlayFinalChord(Buses& b, double time) {
  const Chord& chord = CHORDS[AM];
  PlayHit(b, time, chord, true);
  const int bells[] = {45, 57, 64, 69, 72, 76};
  for (int k = 0; k < 6; ++k) Chime(b.hits, time + k * 0.012, bells[k], k == 0 ? 0.22f : 0.12f, (k - 2.5f) * 0.15f, 0.9);
  for (int midi : chord.pad) Pad(b.pads, {time, 0.5, midi, 0.8f}, 0.22f, 0.5f, b.padNoise, 3.0);
}

void PlayEffects(Buses& b, const Frame& f) {
  const Section& s = f.s;
  if (s.hit) PlayHit(b, f.start, f.ChordAt(0), s.drums == DRUMS_NONE);
  if (s.ending == END_RISER || s.ending == END_BREAK) {
    const double length = s.endingBeats * f.beat;
    Riser(b.fx, f.end - length, length, 0.5f, b.fxNoise);
  }
}

// Pads and arpeggio dip by up to 40 % right after each kick and recover in about 0.2 s.
void Duck(StereoTrack& track, std::vector<double> kicks) {
  std::sort(kicks.begin(), kicks.end());
  size_t next = 0;
  double last = -10.0;
  for (size_t i = 0; i < track.Frames(); ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    while (next < kicks.size() && kicks[next] <= t) last = kicks[next++];
    const float gain = static_cast<float>(1.0 - 0.4 * std::exp(-(t - last) * 14.0));
    track.left[i] *= gain;
    track.right[i] *= gain;
  }
}

// The sections' levels as a gain per frame, moving to each new level over 10 ms at the
// section's start (under its hit).
std::vector<float> SectionLevels(size_t frames) {
  std::vector<float> gain(frames, SECTIONS[0].level);
  for (int i = 1; i < SECTION_COUNT; ++i) {
    const float from = SECTIONS[i - 1].level, to = SECTIONS[i].level;
    const size_t first = static_cast<size_t>(SECTIONS[i].start * SAMPLE_RATE), ramp = SAMPLE_RATE / 100;
    for (size_t k = first; k < frames; ++k)
      gain[k] = k - first < ramp ? from + (to - from) * static_cast<float>(k - first) / ramp : to;
  }
  return gain;
}

void Scale(StereoTrack& track, const std::vector<float>& gain) {
  for (size_t i = 0; i < track.Frames(); ++i) {
    track.left[i] *= gain[i];
    track.right[i] *= gain[i];
  }
}

}  // namespace

StereoTrack ComposeSong() {
  Buses b;
  for (StereoTrack* t : {&b.drums, &b.bass, &b.pads, &b.arp, &b.lead, &b.fx, &b.hits}) *t = MakeTrack(SONG_SECONDS);
  for (int i = 0; i < SECTION_COUNT; ++i) {
    const Section& s = SECTIONS[i];
    const double end = s.gridEnd > 0 ? s.gridEnd : SECTIONS[i + 1].start;
    const Frame f{s, s.start, end, (end - s.start) / s.beats};
    PlayDrums(b, f);
    PlayBass(b, f);
    PlayLead(b, f);
    PlayArpeggio(b, f);
    PlayPads(b, f);
    PlayEffects(b, f);
  }
  // The 22.2 s section's hit, with the flash; its chord is that section's first.
  PlayHit(b, WHITE_FLASH_TIME, CHORDS[PROGRESSIONS[SECTIONS[1 + CUE_SECOND_WORDS].progression][0]], true);
  PlayFinalChord(b, FINAL_CHORD);
  Duck(b.pads, b.kicks);
  Duck(b.arp, b.kicks);
  const std::vector<float> levels = SectionLevels(b.drums.Frames());
  for (StereoTrack* t : {&b.drums, &b.bass, &b.pads, &b.arp, &b.lead, &b.fx}) Scale(*t, levels);

  // Echo times in the main tempo: three sixteenths for the arpeggio, a dotted eighth for the lead.
  const double beat = 60.0 / 136.0;
  StereoTrack master = MakeTrack(SONG_SECONDS);
  MixInto(master, b.drums, 1.0f);
  MixInto(master, b.bass, 0.9f);
  MixInto(master, b.pads, 0.8f);
  MixInto(master, b.arp, 0.8f);
  MixInto(master, PingPongDelay(b.arp, beat * 0.75, 0.45f), 0.45f);
  MixInto(master, b.lead, 0.8f);
  MixInto(master, PingPongDelay(b.lead, beat * 0.75, 0.35f), 0.35f);
  MixInto(master, b.fx, 0.8f);
  MixInto(master, b.hits, 0.8f);
  StereoTrack send = MakeTrack(SONG_SECONDS);
  MixInto(send, b.pads, 1.0f);
  MixInto(send, b.lead, 0.7f);
  MixInto(send, b.fx, 0.5f);
  MixInto(send, b.hits, 0.5f);
  MixInto(send, b.arp, 0.4f);
  MixInto(master, Reverb(send, 0.84f, 0.3f), 0.6f);

  // Soft saturation: the loudest peak is driven to tanh(2) = 0.96, which rounds off the kick
  // transients (about 4 dB of crest) while anything below a quarter of the peak stays nearly
  // linear. Then the whole piece is scaled to SONG_PEAK, and the last chord's reverberation
  // faded out (a raised cosine) to exact silence at MUSIC_END.
  const double peak = Peak(master);
  const double drive = peak > 0 ? 2.0 / peak : 1.0;
  const double gain = SONG_PEAK / std::tanh(2.0);
  for (size_t i = 0; i < master.Frames(); ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    const double x = std::clamp((MUSIC_END - t) / FINAL_FADE, 0.0, 1.0);
    const double fade = 0.5 - 0.5 * std::cos(M_PI * x);
    master.left[i] = static_cast<float>(std::tanh(master.left[i] * drive) * gain * fade);
    master.right[i] = static_cast<float>(std::tanh(master.right[i] * drive) * gain * fade);
  }
  return master;
}
