// The arrangement. The piece is in A minor, and the picture sets its rhythms: the zooming words
// pop every 0.40 s (from 5.3 and from 22.2 s) and every 0.42 s (from 27.5 s), and the noise
// behind everything pulses once a second. So the piece runs at 150 bpm (a beat of 0.4 s) with
// its beats on the pops, at 142.9 bpm (0.42 s) under the third words, at 150 again from the
// logo and at 120 bpm (0.5 s) for the closing: three tempo changes, each on a cue. Every cue
// lies on the 0.1 s grid, so at 150 bpm each whole second falls on a sixteenth, and a clap
// marks it (the 1 Hz pulse as a 2-against-5 figure over the beat); at 120 bpm the whole
// seconds are beats. Under the 0.42 s words a whole second lies up to 40 ms off the grid: a
// clap marks it only where a sixteenth lies within 30 ms.
//
// Each cue gets a hit of its own kind (a drop into the words, a boom for the ball, a crash for
// the competitions, the brightest for the white flash, ...), always with a burst of noise or a
// crash so that every band rises at once, and the sound before a hit takes a short breath.
// The closing hits land where the picture changes (52.5, 55.5 and 60 s), and the last chord,
// at 60 s when the canvas is cleared, rings out before MUSIC_END.
#include "content/song.h"

#include "app/word_pops.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The last chord (LAST_CHORD_TIME) rings for about three seconds and the last of its
// reverberation is faded out over FINAL_FADE seconds before MUSIC_END.
constexpr double FINAL_CHORD = LAST_CHORD_TIME;
constexpr double FINAL_FADE = 1.2;
// The closing's middle hit: the facts start to fade.
constexpr double FACTS_FADING = FACTS_FADE_OUT_TIME;
// The drums leave the last sixteenth before a hit free, so the hit starts on a quieter spectrum.
constexpr double AIR_BEFORE_HIT = 0.09;
// Everything but the hits dips over the BREATH seconds before a hit, down to BREATH_DEPTH.
constexpr double BREATH = 0.08;
constexpr float BREATH_DEPTH = 0.45f;
// Within HIT_SHADOW seconds of a hit the snares, hats, claps and bass play softer.
constexpr double HIT_SHADOW = 1.05;
constexpr float HIT_SHADOW_GAIN = 0.7f;
// The kicks there keep most of their level: they carry the beat and the word pops.
constexpr float KICK_SHADOW_GAIN = 1.0f;
// Claps mark a whole second where a sixteenth of the grid lies this near it.
constexpr double CLAP_REACH = 0.04;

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

// Progressions change chord every bar; the cadence has its own spans, in beats, so its chords
// change on the closing's hits (A minor at 52.5 s, F at 55.5 s, ... A minor at 60 s).
enum Progression { PROG_HOLD, PROG_MAIN, PROG_SECOND, PROG_BREAK, PROG_BUILD, PROG_CADENCE };
const ChordId PROGRESSIONS[][4] = {
    {AM, AM, AM, AM}, {AM, FM, CM, GM}, {DM, FM, GM, AM}, {FM, GM, AM, AM}, {FM, GM, GM, GM}, {AM, FM, DM, E7},
};
struct ChordSpan {
  double from;  // beats from the grid's origin
  ChordId chord;
};
const ChordSpan CADENCE[] = {{0, AM}, {6, FM}, {10, DM}, {13, E7}, {15, AM}};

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
// The closing's line over the cadence's spans: A minor, F from beat 6, D minor, E7, A.
const MelodyNote SLOW[] = {{0, 8, 76}, {8, 4, 72}, {12, 8, 77}, {20, 6, 74}, {26, 4, 71}};
enum MelodyId { MEL_NONE = -1, MEL_A, MEL_B, MEL_C, MEL_SLOW };
const Melody MELODIES[] = {{HOOK_A, 14}, {HOOK_B, 22}, {HOOK_C, 13}, {SLOW, 5}};

enum Drums { DRUMS_NONE, DRUMS_BASIC, DRUMS_FULL, DRUMS_DRIVE, DRUMS_BUILD, DRUMS_CLOSING };
enum BassStyle { BASS_NONE, BASS_HELD, BASS_OFFBEAT, BASS_OCTAVE, BASS_ROLL };
// FILL: snare sixteenths over the last beats; BREAK: the last beats keep only pads, a riser
// and, while words pop, the kick on the beat; RISER: a riser over the last beats while
// everything plays.
enum Ending { END_NONE, END_FILL, END_BREAK, END_RISER };

// The kinds of hit, one for each kind of change in the picture. Each has a burst of noise or a
// crash (every band rises at once) and all its parts start within a millisecond.
enum HitKind {
  HIT_NONE,
  HIT_DROP,   // the title gives way to the words: impact, clap and stab after the riser
  HIT_BOOM,   // the 3D ball: a deep impact, the stab an octave down
  HIT_CRASH,  // a new picture: crash and stab
  HIT_FLASH,  // the white flash: crash, impact and stab, the brightest
  HIT_PEAK,   // the logo, the peak: crash, impact, stab and a falling sub
  HIT_BELL,   // the facts: a struck chord of chimes over a soft impact, no crash
  HIT_SNAP,   // the last flash: crash and a snare
  HIT_CLOSE,  // the closing: impact and chimes
  HIT_CHORD,  // the facts start to fade: the new chord struck with chimes
  HIT_FINAL,  // the last chord
};

struct Grid {
  double origin;  // a bar line: beat 0
  double beat;    // seconds
  double Time(double beats) const { return origin + beats * beat; }
  double BeatsAt(double time) const { return (time - origin) / beat; }
};

struct Section {
  double start;
  Grid grid;
  Progression progression;
  Drums drums;
  BassStyle bass;
  MelodyId melody;
  int melodyShift;       // semitones
  float arpFrom, arpTo;  // arpeggio brightness across the section; 0 = no arpeggio
  float padBrightness;
  Ending ending;
  double endingBeats;
  HitKind hit;           // on the section's start
  float level;           // gain of everything but the hits: the sections' dynamics
  float clap;            // gain of the whole-second claps; 0 = none
  double end = 0;        // where the section's sound ends if not at the next section's start
};

constexpr double WORDS = CUE_TIMES[CUE_WORDS];
constexpr double BEAT_150 = 0.4, BEAT_WORDS_3 = 0.42, BEAT_120 = 0.5;

// The competitions' music ends at the flash, where the 22.2 s cue's hit comes early: the flash
// and the cue are 0.2 s apart, too close for two hits, and the eye sees the change at the
// flash, which falls half a beat before the second words' first pop. The ball's grid starts a
// sixteenth before its cue, on the first words' beats. The levels: the peak from 33.1 s
// stands out, the breakdown from 44.5 s drops well below it.
const Section SECTIONS[] = {
    {0.0, {WORDS - 16 * BEAT_150, BEAT_150}, PROG_HOLD, DRUMS_NONE, BASS_NONE, MEL_NONE, 0,
     0.05f, 0.7f, 0.3f, END_RISER, 4, HIT_NONE, 1.0f, 0.4f},
    {WORDS, {WORDS, BEAT_150}, PROG_MAIN, DRUMS_BASIC, BASS_OFFBEAT, MEL_NONE, 0,
     0.5f, 0.7f, 0.4f, END_NONE, 0, HIT_DROP, 0.8f, 0.7f},
    {CUE_TIMES[CUE_BALL], {CUE_TIMES[CUE_BALL] - BEAT_150 / 4, BEAT_150}, PROG_MAIN, DRUMS_FULL, BASS_OFFBEAT, MEL_A, 0,
     0.6f, 0.6f, 0.5f, END_BREAK, 1, HIT_BOOM, 0.7f, 0.7f},
    {CUE_TIMES[CUE_COMPETITIONS], {CUE_TIMES[CUE_COMPETITIONS], BEAT_150}, PROG_MAIN, DRUMS_DRIVE, BASS_ROLL, MEL_A, 0,
     0.7f, 0.8f, 0.6f, END_BREAK, 1, HIT_CRASH, 0.7f, 0.7f, WHITE_FLASH_TIME},
    {CUE_TIMES[CUE_SECOND_WORDS], {CUE_TIMES[CUE_SECOND_WORDS], BEAT_150}, PROG_MAIN, DRUMS_DRIVE, BASS_ROLL, MEL_B, 0,
     0.8f, 0.8f, 0.6f, END_BREAK, 2.5, HIT_NONE, 0.7f, 0.7f},
    {CUE_TIMES[CUE_THIRD_WORDS], {CUE_TIMES[CUE_THIRD_WORDS], BEAT_WORDS_3}, PROG_SECOND, DRUMS_FULL, BASS_OCTAVE,
     MEL_C, 0, 0.6f, 0.9f, 0.5f, END_BREAK, 1, HIT_CRASH, 0.7f, 0.7f},
    {CUE_TIMES[CUE_LOGO], {CUE_TIMES[CUE_LOGO], BEAT_150}, PROG_MAIN, DRUMS_DRIVE, BASS_ROLL, MEL_A, 12,
     0.9f, 1.0f, 0.7f, END_BREAK, 2.5, HIT_PEAK, 1.0f, 0.7f},
    {CUE_TIMES[CUE_FACTS], {CUE_TIMES[CUE_FACTS], BEAT_150}, PROG_BREAK, DRUMS_NONE, BASS_HELD, MEL_NONE, 0,
     0.3f, 0.6f, 0.4f, END_RISER, 3, HIT_BELL, 0.4f, 0.4f},
    {CUE_TIMES[CUE_LAST_FLASH], {CUE_TIMES[CUE_LAST_FLASH], BEAT_150}, PROG_BUILD, DRUMS_BUILD, BASS_OFFBEAT, MEL_NONE, 0,
     0.6f, 1.0f, 0.5f, END_RISER, 8, HIT_SNAP, 0.8f, 0.7f},
    {CUE_TIMES[CUE_CLOSING_FADE], {CUE_TIMES[CUE_CLOSING_FADE], BEAT_120}, PROG_CADENCE, DRUMS_CLOSING, BASS_HELD,
     MEL_SLOW, 0, 0.4f, 0.2f, 0.5f, END_NONE, 0, HIT_CLOSE, 0.8f, 0.0f, FINAL_CHORD},
};
constexpr int SECTION_COUNT = sizeof SECTIONS / sizeof SECTIONS[0];

// Hits that do not open a section: the second words' (with the flash), the closing's middle
// one and the last chord.
struct Accent {
  double time;
  HitKind kind;
  ChordId chord;
};
const Accent ACCENTS[] = {
    {WHITE_FLASH_TIME, HIT_FLASH, AM},
    {FACTS_FADING, HIT_CHORD, FM},
    {FINAL_CHORD, HIT_FINAL, AM},
};

struct Buses {
  StereoTrack drums, bass, pads, arp, lead, fx, hits;  // hits are not scaled by the section level
  std::vector<double> kicks;     // times of every kick, for the pads' ducking
  std::vector<double> hitTimes;  // every hit, ascending
  Noise drumNoise{0x9E3779B9u};
  Noise padNoise{0x85EBCA6Bu};
  Noise fxNoise{0xC2B2AE35u};

  // Snares, hats, claps and bass notes within a second of a hit play at this share of their
  // level, so the hit stays the strongest onset around it while the kicks keep the beat (and
  // the pops).
  float Shadow(double time) const {
    for (double h : hitTimes)
      if (std::fabs(time - h) < HIT_SHADOW) return HIT_SHADOW_GAIN;
    return 1.0f;
  }
  // Whether a sound at `time` would crowd a hit: in the air just before it, or on it.
  bool NearHit(double time) const {
    for (double h : hitTimes)
      if (time > h - AIR_BEFORE_HIT && time < h + 0.03) return true;
    return false;
  }
};

// One section's span on its grid.
struct Frame {
  const Section& s;
  double start, end;
  const Grid& G() const { return s.grid; }
  double Time(double beats) const { return s.grid.Time(beats); }
  double Beat() const { return s.grid.beat; }
  // The first and last whole beats whose time may fall in the section.
  int FirstBeat() const { return static_cast<int>(std::floor(s.grid.BeatsAt(start))); }
  int EndBeat() const { return static_cast<int>(std::ceil(s.grid.BeatsAt(end))); }
  bool Plays(double beats) const {
    const double t = Time(beats);
    return t >= start - 1e-6 && t < end - 1e-6;
  }
  bool InEnding(double beats) const { return Time(beats) >= end - s.endingBeats * Beat() - 1e-6; }
  bool Silenced(double beats) const { return s.ending == END_BREAK && InEnding(beats); }
  const Chord& ChordAt(double beats) const {
    if (s.progression == PROG_CADENCE) {
      ChordId id = CADENCE[0].chord;
      for (const ChordSpan& span : CADENCE)
        if (beats >= span.from - 1e-9) id = span.chord;
      return CHORDS[id];
    }
    const int bar = static_cast<int>(std::floor(beats / 4));
    return CHORDS[PROGRESSIONS[s.progression][((bar % 4) + 4) % 4]];
  }
};

bool WhileWordsPop(double time) {
  for (const WordPops& g : WORD_POPS)
    if (time > g.start - 0.01 && time < g.LastPop() + 0.01) return true;
  return false;
}

int InBar(int beat) { return ((beat % 4) + 4) % 4; }

void KickAt(Buses& b, double time, float gain) {
  Kick(b.drums, time, gain);
  b.kicks.push_back(time);
}

void PlayDrums(Buses& b, const Frame& f) {
  const Section& s = f.s;
  auto free = [&](double x) { return f.Plays(x) && !b.NearHit(f.Time(x)); };
  // In a break only the kick stays, and only while words pop: it carries the pops.
  auto kick = [&](double x, float gain) {
    if (free(x) && (!f.Silenced(x) || WhileWordsPop(f.Time(x))))
      KickAt(b, f.Time(x), b.Shadow(f.Time(x)) < 1 ? gain * KICK_SHADOW_GAIN : gain);
  };
  auto snare = [&](double x, float gain) {
    if (free(x) && !f.Silenced(x)) Snare(b.drums, f.Time(x), gain * b.Shadow(f.Time(x)), b.drumNoise);
  };
  auto hat = [&](double x, float gain, bool open, float pan) {
    if (free(x) && !f.Silenced(x)) HiHat(b.drums, f.Time(x), gain * b.Shadow(f.Time(x)), open, pan, b.drumNoise);
  };
  for (int beat = f.FirstBeat(); beat < f.EndBeat(); ++beat) {
    const int inBar = InBar(beat);
    if (f.InEnding(beat) && s.ending == END_FILL) {
      kick(beat, 0.9f);
      // The fill rises, but stays below the groove's backbeat: the hit after it is the event.
      for (int k = 0; k < 4; ++k) snare(beat + k * 0.25, 0.2f + 0.06f * k);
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
        if (inBar % 2 == 1) snare(beat, 0.45f);
        hat(beat, 0.2f, false, -0.3f);
        hat(beat + 0.5, 0.35f, false, 0.3f);
        break;
      case DRUMS_DRIVE:
        kick(beat, 1.0f);
        if (inBar % 2 == 1) snare(beat, 0.45f);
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
        const double first = f.G().BeatsAt(f.start), last = f.G().BeatsAt(f.end);
        const double x0 = beat - first, span = last - first;
        const int hits = x0 < span / 2 ? 2 : 4;
        for (int k = 0; k < hits; ++k) {
          const double x = beat + static_cast<double>(k) / hits;
          snare(x, 0.2f + 0.25f * static_cast<float>((x - first) / span));
        }
        break;
      }
      case DRUMS_CLOSING:
        // At 120 bpm from a cue on the half second: kicks on the half seconds, the backbeat's
        // snares on the whole seconds (the picture's pulse), hats between.
        if (inBar % 2 == 0) kick(beat, 0.6f);
        if (inBar % 2 == 1) snare(beat, 0.18f);
        hat(beat + 0.5, 0.15f, false, 0.3f);
        break;
    }
  }
}

// The picture's 1 Hz pulse: a clap on each whole second that lies on (or within CLAP_REACH of)
// a sixteenth of the section's grid.
void PlayClaps(Buses& b, const Frame& f) {
  const Section& s = f.s;
  if (s.clap <= 0) return;
  for (double second = std::ceil(f.start); second < f.end; second += 1.0) {
    const double x = std::round(f.G().BeatsAt(second) * 4) / 4;
    const double t = f.Time(x);
    if (std::fabs(t - second) > CLAP_REACH || !f.Plays(x) || b.NearHit(t)) continue;
    // Clear of the hits: a clap within 0.15 s after one would only smear it.
    bool clear = true;
    for (double h : b.hitTimes) clear = clear && !(t >= h && t < h + 0.15);
    if (clear) Clap(b.drums, t, s.clap * b.Shadow(t), static_cast<int>(second) % 2 ? 0.25f : -0.25f, b.drumNoise);
  }
}

void PlayBass(Buses& b, const Frame& f) {
  const Section& s = f.s;
  const float brightness = s.drums == DRUMS_DRIVE ? 0.9f : 0.6f;
  auto note = [&](double at, double beats, int midi, float velocity) {
    if (!f.Plays(at) || f.Silenced(at)) return;
    const double start = f.Time(at);
    const double length = std::min(beats * f.Beat() * 0.9, f.end - start);
    if (length > 0.01) Bass(b.bass, {start, length, midi, velocity * b.Shadow(start)}, 0.55f, brightness);
  };
  for (int beat = f.FirstBeat(); beat < f.EndBeat(); ++beat) {
    const int root = f.ChordAt(beat).root;
    switch (s.bass) {
      case BASS_NONE:
        break;
      case BASS_HELD: {
        // A note from each chord change (or bar) to the next, the first from the section's start.
        const bool change = InBar(beat) == 0 || (s.progression == PROG_CADENCE && &f.ChordAt(beat) != &f.ChordAt(beat - 1));
        if (change || beat == f.FirstBeat()) {
          int next = beat + 1;
          while (next < f.EndBeat() && InBar(next) != 0 && &f.ChordAt(next) == &f.ChordAt(beat)) ++next;
          const double at = std::max(static_cast<double>(beat), f.G().BeatsAt(f.start));
          note(at, next - at, root, 0.9f);
        }
        break;
      }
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

// The melody repeats every four bars from the first bar line at (or just before) the start.
void PlayLead(Buses& b, const Frame& f) {
  const Section& s = f.s;
  if (s.melody == MEL_NONE) return;
  const Melody& m = MELODIES[s.melody];
  const double first = std::floor(f.G().BeatsAt(f.start) / 4 + 0.1) * 4;
  for (double phrase = first; f.Time(phrase) < f.end; phrase += 16)
    for (int i = 0; i < m.count; ++i) {
      const double at = phrase + m.notes[i].position * 0.5;
      if (!f.Plays(at) || f.Silenced(at)) continue;
      const double start = f.Time(at);
      const double length = std::min(m.notes[i].length * 0.5 * f.Beat() * 0.92, f.end - start);
      Lead(b.lead, {start, length, m.notes[i].midi + s.melodyShift, 0.9f}, 0.35f);
    }
}

// Sixteenths up and down the chord over two octaves; the ones on a whole second (the picture's
// pulse) and on a beat are struck harder.
void PlayArpeggio(Buses& b, const Frame& f) {
  const Section& s = f.s;
  if (s.arpFrom <= 0) return;
  const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  const double first = f.G().BeatsAt(f.start), span = f.G().BeatsAt(f.end) - first;
  for (int step = static_cast<int>(std::ceil(first * 4 - 1e-6)); f.Time(step * 0.25) < f.end; ++step) {
    const double at = step * 0.25;
    if (!f.Plays(at) || f.Silenced(at)) continue;
    const Chord& c = f.ChordAt(at);
    const int k = order[((step % 8) + 8) % 8];
    const int midi = (k < 4 ? c.pad[k] : c.pad[0] + 12) + 12;
    const float t = static_cast<float>((at - first) / span);
    const float brightness = s.arpFrom + (s.arpTo - s.arpFrom) * t;
    const float pan = (step % 2 == 0) ? -0.4f : 0.4f;
    const double time = f.Time(at);
    const bool second = std::fabs(time - std::round(time)) < 0.002;
    const float velocity = second ? 1.0f : step % 4 == 0 ? 0.8f : 0.6f;
    Pluck(b.arp, {time, f.Beat() * 0.2, midi, velocity}, 0.3f, pan, brightness);
  }
}

// One chord per bar (or per span of the cadence), held to its end or the section's.
void PlayPads(Buses& b, const Frame& f) {
  std::vector<double> changes = {f.G().BeatsAt(f.start)};
  for (int beat = f.FirstBeat() + 1; beat < f.EndBeat(); ++beat)
    if (InBar(beat) == 0 || &f.ChordAt(beat) != &f.ChordAt(beat - 1)) changes.push_back(beat);
  changes.push_back(f.G().BeatsAt(f.end));
  for (size_t i = 0; i + 1 < changes.size(); ++i) {
    const double start = f.Time(changes[i]), length = f.Time(changes[i + 1]) - start;
    if (length < 0.05) continue;
    for (int midi : f.ChordAt(changes[i] + 1e-6).pad)
      Pad(b.pads, {start, length, midi, 0.8f}, 0.22f, f.s.padBrightness, b.padNoise);
  }
}

// The chord struck bright, an octave up (or down, for the ball's boom).
void Stab(Buses& b, double time, const Chord& chord, int shift, float gain) {
  for (int k = 0; k < 4; ++k)
    Pluck(b.hits, {time, 0.12, chord.pad[k] + shift, 1.0f}, 0.22f * gain, k % 2 ? 0.5f : -0.5f, 1.0f);
}

void Chimes(Buses& b, double time, const Chord& chord, float gain) {
  const int bells[] = {chord.root, chord.pad[0], chord.pad[1] + 12, chord.pad[2] + 12, chord.pad[3] + 12};
  for (int k = 0; k < 5; ++k)
    Chime(b.hits, time + k * 0.004, bells[k], (k == 0 ? 0.2f : 0.12f) * gain, (k - 2.0f) * 0.2f, 0.9);
}

// What each kind of hit strikes, as gains (0: not at all): a crash, an impact, a clap, a snare,
// the chord's stab at its pitch, an octave up and two octaves up, chimes of the chord, a kick.
struct HitRecipe {
  float crash, impact, clap, snare;
  float stab, stabUp, stabHigh;
  float chimes, kick;
};
const HitRecipe HIT_RECIPES[] = {
    // crash impact clap snare   stab stabUp stabHigh   chimes kick
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},  // HIT_NONE
    {0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},  // HIT_DROP
    {0.4f, 1.0f, 0.0f, 0.0f, 1.2f, 0.0f, 0.0f, 0.0f, 1.0f},  // HIT_BOOM
    {1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},  // HIT_CRASH
    {1.0f, 0.8f, 0.8f, 0.0f, 0.0f, 1.0f, 0.8f, 0.0f, 1.0f},  // HIT_FLASH
    {1.0f, 1.0f, 0.0f, 0.0f, 0.8f, 1.0f, 0.0f, 0.0f, 1.0f},  // HIT_PEAK
    {0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},  // HIT_BELL
    {0.8f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},  // HIT_SNAP
    {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.8f, 1.0f},  // HIT_CLOSE
    {0.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.9f, 0.0f, 0.8f, 0.9f},  // HIT_CHORD
    {0.0f, 1.2f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},  // HIT_FINAL, with its own bells
};

void PlayHit(Buses& b, double time, HitKind kind, const Chord& chord) {
  const HitRecipe& r = HIT_RECIPES[kind];
  if (r.crash > 0) Crash(b.hits, time, r.crash * 0.7f, b.fxNoise);
  if (r.impact > 0) Impact(b.hits, time, r.impact, b.fxNoise);
  if (r.clap > 0) Clap(b.hits, time, r.clap, 0.0f, b.fxNoise);
  if (r.snare > 0) Snare(b.hits, time, r.snare, b.fxNoise);
  for (const auto& [gain, shift] : {std::pair{r.stab, 0}, {r.stabUp, 12}, {r.stabHigh, 24}})
    if (gain > 0) Stab(b, time, chord, shift, gain);
  if (r.chimes > 0) Chimes(b, time, chord, r.chimes);
  if (r.kick > 0) KickAt(b, time, r.kick);
  if (kind == HIT_FINAL) {
    // A minor struck as chimes over a low A, with pads that swell out of the hit and release
    // over three seconds; all of it rings down into the reverberation.
    const int bells[] = {45, 57, 64, 69, 72, 76};
    for (int k = 0; k < 6; ++k)
      Chime(b.hits, time + k * 0.012, bells[k], k == 0 ? 0.22f : 0.12f, (k - 2.5f) * 0.15f, 0.9);
    for (int midi : chord.pad) Pad(b.pads, {time, 0.5, midi, 0.8f}, 0.22f, 0.5f, b.padNoise, 3.0);
  }
}

void PlayEffects(Buses& b, const Frame& f) {
  const Section& s = f.s;
  PlayHit(b, f.start, s.hit, f.ChordAt(f.G().BeatsAt(f.start) + 1e-6));
  if (s.ending == END_RISER || s.ending == END_BREAK) {
    const double length = s.endingBeats * f.Beat();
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
// section's start (under its hit), with a breath before every hit: down to BREATH_DEPTH over
// BREATH seconds, back up over 2 ms at the hit.
std::vector<float> SectionLevels(size_t frames, const std::vector<double>& hits) {
  std::vector<float> gain(frames, SECTIONS[0].level);
  for (int i = 1; i < SECTION_COUNT; ++i) {
    const float from = SECTIONS[i - 1].level, to = SECTIONS[i].level;
    const size_t first = static_cast<size_t>(SECTIONS[i].start * SAMPLE_RATE), ramp = SAMPLE_RATE / 100;
    for (size_t k = first; k < frames; ++k)
      gain[k] = k - first < ramp ? from + (to - from) * static_cast<float>(k - first) / ramp : to;
  }
  for (double h : hits) {
    const size_t down = static_cast<size_t>((h - BREATH) * SAMPLE_RATE), at = static_cast<size_t>(h * SAMPLE_RATE);
    const size_t up = SAMPLE_RATE / 500;
    for (size_t k = down; k < std::min(frames, at + up); ++k) {
      const double x = k < at ? static_cast<double>(k - down) / (at - down) : 1.0 - static_cast<double>(k - at) / up;
      gain[k] *= static_cast<float>(1.0 - (1.0 - BREATH_DEPTH) * x);
    }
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
  for (const Section& s : SECTIONS)
    if (s.hit != HIT_NONE) b.hitTimes.push_back(s.start);
  for (const Accent& a : ACCENTS) b.hitTimes.push_back(a.time);
  std::sort(b.hitTimes.begin(), b.hitTimes.end());

  for (int i = 0; i < SECTION_COUNT; ++i) {
    const Section& s = SECTIONS[i];
    const Frame f{s, s.start, s.end > 0 ? s.end : SECTIONS[i + 1].start};
    PlayDrums(b, f);
    PlayClaps(b, f);
    PlayBass(b, f);
    PlayLead(b, f);
    PlayArpeggio(b, f);
    PlayPads(b, f);
    PlayEffects(b, f);
  }
  for (const Accent& a : ACCENTS) PlayHit(b, a.time, a.kind, CHORDS[a.chord]);
  Duck(b.pads, b.kicks);
  Duck(b.arp, b.kicks);
  const std::vector<float> levels = SectionLevels(b.drums.Frames(), b.hitTimes);
  for (StereoTrack* t : {&b.drums, &b.bass, &b.pads, &b.arp, &b.lead, &b.fx}) Scale(*t, levels);

  // Echo times in the main tempo: three sixteenths for the arpeggio and the lead.
  StereoTrack master = MakeTrack(SONG_SECONDS);
  MixInto(master, b.drums, 1.0f);
  MixInto(master, b.bass, 0.9f);
  MixInto(master, b.pads, 0.8f);
  MixInto(master, b.arp, 0.8f);
  MixInto(master, PingPongDelay(b.arp, BEAT_150 * 0.75, 0.45f), 0.45f);
  MixInto(master, b.lead, 0.8f);
  MixInto(master, PingPongDelay(b.lead, BEAT_150 * 0.75, 0.35f), 0.35f);
  MixInto(master, b.fx, 0.8f);
  MixInto(master, b.hits, 1.0f);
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
