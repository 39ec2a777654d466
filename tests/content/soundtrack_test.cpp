// The built soundtrack decoded with libmpg123: format, length, level, the hits on the show's
// cue times and its flash, the sections' levels and the silence after the ending.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>

#include "app/manifest.h"
#include "content/built_content.h"
#include "content/song.h"
#include "tools/soundtrack_analysis.h"

namespace {

class BuiltSoundtrack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    track = new DecodedTrack;
    curve = new OnsetCurve;
    if (CONTENT_BUILT) error = DecodeMp3(SHOW_DIR + "/" + MUSIC_PATH, track);
    if (error.empty()) *curve = SpectralFlux(MonoMix(*track), track->rate);
  }
  static void TearDownTestSuite() {
    delete track;
    delete curve;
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
  static OnsetCurve* curve;
  static std::string error;
};

DecodedTrack* BuiltSoundtrack::track = nullptr;
OnsetCurve* BuiltSoundtrack::curve = nullptr;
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
// the tenth of a second after it is clearly louder than the tenth before, and its onset is the
// strongest of the two seconds around it, so no fill or build before it and no beat after it
// outdoes it. The 22.2 s cue comes 0.2 s after the flash: its hit is the flash's, and the
// strongest onset around that cue is the flash's too.
TEST_F(BuiltSoundtrack, HitsOnTheCuesAndTheFlashAreTheStrongestOnsetsAroundThem) {
  std::vector<double> times = {WHITE_FLASH_TIME};
  for (double cue : CUE_TIMES)
    if (cue != CUE_TIMES[CUE_SECOND_WORDS]) times.push_back(cue);
  for (double t : times) {
    const double before = Rms(t - 0.1, t), after = Rms(t, t + 0.1);
    EXPECT_GT(after, 1.3 * before) << "no hit at " << t << " s";
    const OnsetAt m = MeasureOnset(*curve, t);
    EXPECT_GT(m.ratio, 1.0) << "at " << t << " s the onset (" << m.strength << ") is outdone at " << m.rivalTime
                            << " s (" << m.rival << ")";
  }
  const OnsetAt flash = MeasureOnset(*curve, WHITE_FLASH_TIME), cue = MeasureOnset(*curve, CUE_TIMES[CUE_SECOND_WORDS]);
  EXPECT_NEAR(cue.rivalTime, flash.onsetTime, 0.03) << "the strongest onset around the 22.2 s cue is not the flash's";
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
