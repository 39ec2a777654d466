// The built soundtrack decoded with libmpg123: format, length, level, the hits on the show's
// cue times and its flash, the sections' levels and the silence after the ending.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>

#include "app/manifest.h"
#include "content/built_content.h"
#include "content/song.h"
#include "tools/show_measures.h"

namespace {

class BuiltSoundtrack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    track = new DecodedTrack;
    sound = new SoundOnsets;
    if (CONTENT_BUILT) error = DecodeMp3(SHOW_DIR + "/" + MUSIC_PATH, track);
    if (error.empty()) *sound = AnalyseSound(MonoMix(*track), track->rate);
  }
  static void TearDownTestSuite() {
    delete track;
    delete sound;
  }
  void SetUp() override {
    SKIP_UNLESS_CONTENT_BUILT();
    ASSERT_EQ(error, "");
  }

  // Root mean square of the left channel over [from, to) seconds.
  static double Rms(double from, double to) {
    const size_t a = static_cast<size_t>(from * 44100) * 2, b = static_cast<size_t>(to * 44100) * 2;
    double sum = 0;
    for (size_t i = a; i < b; i += 2) sum += track->samples[i] * track->samples[i];
    return std::sqrt(sum / ((b - a) / 2));
  }

  static DecodedTrack* track;
  static SoundOnsets* sound;
  static std::string error;
};

DecodedTrack* BuiltSoundtrack::track = nullptr;
SoundOnsets* BuiltSoundtrack::sound = nullptr;
std::string BuiltSoundtrack::error;

TEST_F(BuiltSoundtrack, IsStereoMpegLayer3AtTheShowsRate) {
  const std::vector<uint8_t> head = ReadBytes(SHOW_DIR + "/" + MUSIC_PATH);
  ASSERT_GE(head.size(), 4u);
  EXPECT_EQ(head[0], 0xFF);  // the file opens with a frame sync, no tag in front
  EXPECT_EQ(head[1] & 0xE0, 0xE0);
  EXPECT_EQ(track->rate, 44100);
  EXPECT_EQ(track->channels, 2);
  EXPECT_EQ(track->version, static_cast<int>(MPG123_1_0));
  EXPECT_EQ(track->layer, 3);
  EXPECT_GE(track->kbits, 160);
}

TEST_F(BuiltSoundtrack, LastsAtLeastSeventySecondsAndStaysBelowMinusOneDecibel) {
  const double seconds = track->samples.size() / 2.0 / 44100.0;
  EXPECT_GE(seconds, 70.0);
  float peak = 0;
  for (float s : track->samples) peak = std::max(peak, std::fabs(s));
  EXPECT_LE(peak, std::pow(10.0, -1.0 / 20.0));
  EXPECT_GT(peak, 0.5f) << "the track is nearly silent";
}

// Each section starts on one of the show's cue times with a hit, and the white flash has one:
// the tenth of a second after it is clearly louder than the tenth before, and its onset stands
// out from every other onset within a second by both onset measures (the plain spectral flux
// and the loudness-weighted band rise), so no fill or build before it and no beat or clap
// after it comes near it, however the ear weighs them. The 22.2 s cue comes 0.2 s after the
// flash: its hit is the flash's, and the strongest onset around that cue is the flash's too.
TEST_F(BuiltSoundtrack, HitsOnTheCuesAndTheFlashStandOutByBothOnsetMeasures) {
  for (const HitMoment& m : HitMoments()) {
    if (!m.judged) continue;
    const double before = Rms(m.time - 0.1, m.time), after = Rms(m.time, m.time + 0.1);
    EXPECT_GT(after, 1.3 * before) << "no hit at " << m.time << " s";
    const HitRatios r = MeasureHit(*sound, m);
    for (const OnsetAt* o : {&r.plain, &r.band})
      EXPECT_GE(o->ratio, HIT_RATIO_GOAL)
          << m.name << " (" << m.time << " s, " << (o == &r.plain ? "plain" : "band") << " measure): its onset ("
          << o->strength << ") is only " << o->ratio << " times the one at " << o->rivalTime << " s (" << o->rival << ")";
  }
  const OnsetAt flash = MeasureOnset(sound->plain, WHITE_FLASH_TIME);
  const OnsetAt cue = MeasureOnset(sound->plain, CUE_TIMES[CUE_SECOND_WORDS]);
  EXPECT_NEAR(cue.rivalTime, flash.onsetTime, 0.03) << "the strongest onset around the 22.2 s cue is not the flash's";
}

// The music moves with the picture's fixed rhythms: most word pops, and most whole seconds
// (where the noise behind the picture pulses) up to the last chord, have an onset within 50 ms
// by both measures. Onsets placed at random would meet about a third to a half of them.
TEST_F(BuiltSoundtrack, WordPopsAndWholeSecondsLandOnOnsets) {
  const std::vector<double> pops = WordPopTimes(), seconds = MusicWholeSeconds();
  ASSERT_EQ(pops.size(), 50u);
  ASSERT_EQ(seconds.back(), LAST_CHORD_TIME);
  struct Case {
    const char* what;
    const std::vector<double>& times;
  };
  for (const Case& c : {Case{"word pops", pops}, Case{"whole seconds", seconds}})
    for (const std::vector<double>* onsets : {&sound->plainOnsets, &sound->bandOnsets})
      EXPECT_GE(FractionNear(c.times, *onsets, NEAR_SECONDS), NEAR_SHARE_GOAL)
          << c.what << " by the " << (onsets == &sound->plainOnsets ? "plain" : "band") << " measure";
}

// The closing hits fall where the picture changes (the closing fade's cue, the facts' fading,
// the cleared canvas, where the last chord is) and nowhere between them: every other onset of
// the closing, to a second after the last chord, is weaker than those hits by the hit ratio.
TEST_F(BuiltSoundtrack, ClosingHitsLandOnThePicturesChanges) {
  ASSERT_EQ(ClosingChanges().back(), LAST_CHORD_TIME);
  for (const OnsetCurve* curve : {&sound->plain, &sound->band}) {
    const ClosingOnsets c = MeasureClosing(*curve);
    EXPECT_GE(c.WeakestRatio(), HIT_RATIO_GOAL)
        << "an onset at " << c.rivalTime << " s (" << c.rival << ", " << (curve == &sound->plain ? "plain" : "band")
        << " measure) rivals the closing hits on the picture's changes";
  }
}

// The peak section from the logo is louder than the sections before it, and the breakdown of
// the facts clearly quieter than the peak.
TEST_F(BuiltSoundtrack, PeakStandsOutAndBreakdownDrops) {
  const double before = RmsDb(*track, CUE_TIMES[CUE_BALL], CUE_TIMES[CUE_LOGO] - 0.1);
  const double peak = RmsDb(*track, CUE_TIMES[CUE_LOGO], CUE_TIMES[CUE_FACTS]);
  const double breakdown = RmsDb(*track, CUE_TIMES[CUE_FACTS], CUE_TIMES[CUE_LAST_FLASH]);
  EXPECT_GE(peak - before, 1.5) << "peak " << peak << " dBFS, before it " << before << " dBFS";
  EXPECT_GE(peak - breakdown, 6.0) << "peak " << peak << " dBFS, breakdown " << breakdown << " dBFS";
}

// The piece ends inside the show's volume fade: its last chord still rings two seconds
// before MUSIC_END, has decayed by its last second, and after MUSIC_END the track is silent,
// so the show's stop of the output at MUSIC_STOP_TIME cuts nothing off.
TEST_F(BuiltSoundtrack, EndsWithARingingChordAndThenSilence) {
  const double seconds = track->samples.size() / 2.0 / 44100.0;
  ASSERT_GT(seconds, MUSIC_STOP_TIME);
  static_assert(MUSIC_END < MUSIC_STOP_TIME, "the music ends before the show stops it");
  const double ringing = RmsDb(*track, MUSIC_END - 4.0, MUSIC_END - 2.0);
  const double last = RmsDb(*track, MUSIC_END - 1.0, MUSIC_END);
  // As heard: the show's volume falls linearly from MUSIC_FADE_START to 0 at MUSIC_STOP_TIME.
  const double volume = (MUSIC_STOP_TIME - (MUSIC_END - 3.0)) / (MUSIC_STOP_TIME - MUSIC_FADE_START);
  EXPECT_GT(ringing + 20 * std::log10(volume), -40.0) << "the last chord is barely heard through the show's fade";
  EXPECT_LT(last, ringing - 15.0) << "the music stops instead of dying away";
  // The encoder's frames spread a little around the last sound: allow 30 ms.
  EXPECT_LT(PeakIn(*track, MUSIC_END + 0.03, seconds), 1e-4) << "sound after the ending";
}

}  // namespace
