// The built soundtrack decoded with libmpg123: format, length, level, and the hits on the
// show's cue times.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>

#include "app/manifest.h"
#include "content/built_content.h"

namespace {

struct DecodedTrack {
  long rate = 0;
  int channels = 0;
  int layer = 0;
  mpg123_version version = MPG123_1_0;
  int kbits = 0;
  std::vector<float> samples;  // interleaved
};

std::string Decode(const std::string& path, DecodedTrack* out) {
  mpg123_init();
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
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
    out->version = static_cast<mpg123_version>(info.version);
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

class BuiltSoundtrack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    track = new DecodedTrack;
    if (CONTENT_BUILT) error = Decode(SHOW_DIR + "/" + MUSIC_PATH, track);
  }
  static void TearDownTestSuite() { delete track; }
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
  static std::string error;
};

DecodedTrack* BuiltSoundtrack::track = nullptr;
std::string BuiltSoundtrack::error;

TEST_F(BuiltSoundtrack, IsStereoMpegLayer3AtTheShowsRate) {
  const std::vector<uint8_t> head = ReadBytes(SHOW_DIR + "/" + MUSIC_PATH);
  ASSERT_GE(head.size(), 4u);
  EXPECT_EQ(head[0], 0xFF);  // the file opens with a frame sync, no tag in front
  EXPECT_EQ(head[1] & 0xE0, 0xE0);
  EXPECT_EQ(track->rate, 44100);
  EXPECT_EQ(track->channels, 2);
  EXPECT_EQ(track->version, MPG123_1_0);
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

// Each section starts on one of the show's cue times with a hit: the tenth of a second after
// the cue is clearly louder than the tenth before it.
TEST_F(BuiltSoundtrack, HitsOnTheShowsCueTimes) {
  for (double cue : CUE_TIMES) {
    const double before = Rms(cue - 0.1, cue), after = Rms(cue, cue + 0.1);
    EXPECT_GT(after, 1.3 * before) << "no hit at " << cue << " s";
  }
}

}  // namespace
