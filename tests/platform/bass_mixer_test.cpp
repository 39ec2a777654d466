// The mixer, driven offline: master volume, stop, looping and the end-of-track sync,
// frequency, volume and pan slides. The fixture is a 1 kHz sine at 0 dBFS (44.1 kHz stereo
// MPEG-1 layer III, 8.28 s, of which the first 50 ms and the last 20 ms are silent); pitch
// is measured by counting upward zero crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/bass.h"

namespace {

// The same file doubles as wrong input for the module loader in the error table below, where it
// must be refused with a format error.
const std::string SINE = std::string(INTRO_CORPORA_DIR) + "/mp3/minimp3_l3-sin1k0db.bit";
// The output runs at the fixture's own rate, so an untouched channel advances exactly one stream
// frame per output frame. That is what lets the tests compare positions with EXPECT_EQ instead of
// a tolerance.
constexpr int RATE = 44100;

// Filled in by CountSync through the user pointer. A count of 0 means that the end of the track
// has not been reported; the other two fields keep the values of the latest report.
struct SyncLog {
  int count = 0;
  DWORD channel = 0;
  HSYNC handle = 0;
};

// The tests read the log without locking as soon as a render returns, so the report has to be made
// by then.
void CountSync(HSYNC handle, DWORD channel, DWORD /*data*/, void* user) {
  SyncLog* log = static_cast<SyncLog*>(user);
  ++log->count;
  log->channel = channel;
  log->handle = handle;
}

// Device 0 opens no output here: track time passes only when a test calls Render, which makes
// positions and slides repeatable however slow the machine is.
class BassMixerTest : public ::testing::Test {
 protected:
  // A fatal failure in here skips the test body, but TearDown still runs, so the library does not
  // stay initialised for the next test.
  void SetUp() override {
    ASSERT_TRUE(BASS_Init(0, RATE, 0, nullptr, nullptr));
    stream = BASS_StreamCreateFile(0, SINE.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    // Lengths and positions are in bytes at 4 per frame (two 16-bit sides), hence the factor 4
    // wherever a frame count is turned into a position.
    length = BASS_StreamGetLength(stream);
    sync = BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountSync, &log);
    ASSERT_NE(sync, 0u);
  }
  // Frees the library while log still exists, because the sync holds a pointer to it.
  void TearDown() override { BASS_Free(); }

  // Moves the mixer on by the given time and returns interleaved samples, left at even indices and
  // right at odd ones. Render(0.01) is 441 frames, or 882 samples. Consecutive calls continue the
  // same output.
  std::vector<int16_t> Render(double seconds) {
    const int frames = static_cast<int>(std::lround(seconds * RATE));
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    EXPECT_TRUE(BassRenderOffline(out.data(), frames));
    return out;
  }

  HSTREAM stream = 0;
  QWORD length = 0;
  HSYNC sync = 0;
  SyncLog log;
};

// Takes every second sample starting at the chosen side, 0 for left and 1 for right: side 1 from
// frame 100 starts at index 201. With no samples left in the range it returns 0 instead of
// dividing by zero.
double Rms(const std::vector<int16_t>& out, int side, size_t fromFrame = 0) {
  double sum = 0.0;
  size_t n = 0;
  for (size_t i = 2 * fromFrame + side; i < out.size(); i += 2, ++n) {
    sum += static_cast<double>(out[i]) * out[i];
  }
  return n != 0 ? std::sqrt(sum / n) : 0.0;
}

// Looks at both sides together. With the default toFrame, 2 * toFrame wraps to SIZE_MAX - 1, still
// above any real index, so the range then ends with the buffer. Samples are widened to int so that
// -32768 gives 32768.
int Peak(const std::vector<int16_t>& out, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
  int peak = 0;
  for (size_t i = 2 * fromFrame; i < out.size() && i < 2 * toFrame; ++i) {
    peak = std::max(peak, std::abs(int{out[i]}));
  }
  return peak;
}

// Upward zero crossings of the left side in frames [from, to).
int Crossings(const std::vector<int16_t>& out, size_t fromFrame, size_t toFrame) {
  // Each frame is compared with the one before it, so counting starts at the second frame of the
  // range. A crossing between the last frame of one range and the first of the next is therefore
  // counted in neither.
  int count = 0;
  for (size_t i = fromFrame + 1; i < toFrame && 2 * i < out.size(); ++i) {
    // Zero belongs to the upper half: -5, 0, 3 counts once, at the 0, and a stretch of digital
    // silence adds nothing.
    count += out[2 * (i - 1)] < 0 && out[2 * i] >= 0;
  }
  return count;
}

// Rounds in the same way as Render, so a time given to both means the same number of frames.
size_t Frames(double seconds) { return static_cast<size_t>(std::lround(seconds * RATE)); }

TEST_F(BassMixerTest, MasterVolumeScalesTheAmplitudeLinearly) {
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));
  // Measured from 0.1 s on, because the silent start of the fixture would pull the reference level
  // down.
  const double full = Rms(Render(0.2), 0, Frames(0.1));
  ASSERT_GT(full, 20000.0);  // a 0 dBFS sine: 32767 / sqrt(2)
  struct Case {
    DWORD volume;
    double ratio;
  } cases[] = {{50, 0.5}, {25, 0.25}, {100, 1.0}, {0, 0.0}};
  // Volume 0 comes last on purpose: the check after the loop expects the refused value 101 to
  // leave that 0 in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    ASSERT_TRUE(BASS_SetVolume(c.volume));
    EXPECT_EQ(BASS_GetVolume(), static_cast<int>(c.volume));
    Render(0.01);  // the ramp
    const std::vector<int16_t> out = Render(0.1);
    EXPECT_NEAR(Rms(out, 0) / full, c.ratio, 0.005);
    EXPECT_NEAR(Rms(out, 1) / full, c.ratio, 0.005);
    if (c.volume == 0) {
      EXPECT_EQ(Peak(out), 0);
    }
  }
  EXPECT_FALSE(BASS_SetVolume(101));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(BASS_GetVolume(), 0);
}

TEST_F(BassMixerTest, StopSilencesUntilTheChannelIsPlayedAgain) {
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));
  Render(0.5);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
  ASSERT_TRUE(BASS_Stop());
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
  const QWORD stoppedAt = BASS_ChannelGetPosition(stream);
  // Half a second is 22050 frames, or 88200 bytes.
  EXPECT_EQ(stoppedAt, QWORD(Frames(0.5)) * 4);
  BASS_SetVolume(100);  // the program raises the volume again after the stop
  EXPECT_EQ(Peak(Render(0.2)), 0);
  EXPECT_EQ(BASS_ChannelGetPosition(stream), stoppedAt);
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));  // resumes where it stopped
  const std::vector<int16_t> out = Render(0.1);
  EXPECT_GT(Rms(out, 0), 20000.0);
  EXPECT_EQ(BASS_ChannelGetPosition(stream), stoppedAt + QWORD(Frames(0.1)) * 4);
  // Neither BASS_Stop nor the resumed play counts as reaching the end.
  EXPECT_EQ(log.count, 0);
}

TEST_F(BassMixerTest, LoopingStreamWrapsAtItsEndAndReportsIt) {
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, length - QWORD(Frames(0.05)) * 4));
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));
  // The first 0.05 s plays out the end of the track and the other 0.25 s comes from its start,
  // which gives the position expected below. The silent opening 50 ms therefore lies at 0.05 to
  // 0.10 s of this buffer, and the tone is measured from 0.15 s.
  const std::vector<int16_t> out = Render(0.3);
  EXPECT_EQ(log.count, 1);
  EXPECT_EQ(log.channel, stream);
  EXPECT_EQ(log.handle, sync);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
  EXPECT_EQ(BASS_ChannelGetPosition(stream), QWORD(Frames(0.25)) * 4);
  // The tone goes on across the end: 1000 crossings a second after the wrap.
  EXPECT_NEAR(Crossings(out, Frames(0.15), Frames(0.25)), 100, 2);
  EXPECT_GT(Rms(out, 0, Frames(0.15)), 20000.0);
}

TEST_F(BassMixerTest, StreamWithoutLoopStopsAtItsEndAndReportsIt) {
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, length - QWORD(Frames(0.1)) * 4));
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
  const std::vector<int16_t> out = Render(0.3);
  EXPECT_EQ(log.count, 1);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(BASS_ChannelGetPosition(stream), length);
  // Only the first half of the remaining 0.1 s is examined, since the track's last 20 ms are
  // silent anyway.
  EXPECT_GT(Peak(out, 0, Frames(0.05)), 20000);
  EXPECT_EQ(Peak(out, Frames(0.1) + 1), 0);
  // Played again, a stream at its end starts over.
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
  EXPECT_GT(Rms(Render(0.2), 0, Frames(0.1)), 20000.0);
  EXPECT_EQ(BASS_ChannelGetPosition(stream), QWORD(Frames(0.2)) * 4);
}

TEST_F(BassMixerTest, FrequencyResamplesPitchAndSpeedTogether) {
  struct Case {
    int freq;
    double ratio;  // of pitch and of speed
  } cases[] = {{22050, 0.5}, {88200, 2.0}, {11025, 0.25}, {1000, 1000.0 / 44100.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq);
    // Every case restarts one second in. Even at double speed, 2 s of output then ends at 5 s of
    // the track, so neither the silent ends nor the loop point disturb the counts.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, QWORD(RATE) * 4));
    ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));
    ASSERT_TRUE(BASS_ChannelSlideAttributes(stream, c.freq, BASS_SLIDE_KEEP, BASS_SLIDE_KEEP_PAN, 0));
    const std::vector<int16_t> out = Render(2.0);
    // A 1 kHz tone gives 2000 crossings in 2 s at normal speed. At 88200 that becomes 4000, with a
    // tolerance of 42; at 1000 it is about 45, where the fixed 2 makes up most of the tolerance.
    EXPECT_NEAR(Crossings(out, 0, Frames(2.0)), 2000 * c.ratio, 2000 * c.ratio * 0.01 + 2);
    EXPECT_NEAR(BASS_ChannelGetPosition(stream) / 4.0, RATE + Frames(2.0) * c.ratio, 2.0);
    EXPECT_GT(Rms(out, 0), 20000.0);
  }
}

TEST_F(BassMixerTest, HalfRateDoublesThePlayingTime) {
  ASSERT_TRUE(BASS_ChannelSlideAttributes(stream, 22050, BASS_SLIDE_KEEP, BASS_SLIDE_KEEP_PAN, 0));
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
  const double seconds = BASS_ChannelBytes2Seconds(stream, length);
  // Stops 10 ms before the expected end, and the next 20 ms carry the channel 10 ms past it, so
  // the end is pinned down from both sides.
  Render(2 * seconds - 0.01);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
  EXPECT_EQ(log.count, 0);
  Render(0.02);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(log.count, 1);
}

TEST_F(BassMixerTest, SlideToThousandHertzWindsDownLikeAStoppingTape) {
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));
  Render(0.2);
  ASSERT_TRUE(BASS_ChannelSlideAttributes(stream, 1000, BASS_SLIDE_KEEP, BASS_SLIDE_KEEP_PAN, 500));
  EXPECT_EQ(BASS_ChannelIsSliding(stream), BASS_SLIDING_FREQ);
  const std::vector<int16_t> out = Render(0.5);
  EXPECT_EQ(BASS_ChannelIsSliding(stream), 0u);
  // Rate r(t) = 44100 - 86200 t over 0.5 s; crossings = 1000 * integral of r / 44100:
  // 188.9 in the first quarter second, 66.8 in the second; 22.7 per second afterwards.
  EXPECT_NEAR(Crossings(out, 0, Frames(0.25)), 188.9, 3);
  EXPECT_NEAR(Crossings(out, Frames(0.25), Frames(0.5)), 66.8, 3);
  // Track time played: 0.2557 s.
  EXPECT_NEAR(BASS_ChannelGetPosition(stream) / 4.0 - Frames(0.2), 0.2557 * RATE, 30);
  const std::vector<int16_t> after = Render(1.0);
  // The channel stays at 1000 after the slide: 1000 * 1000 / 44100 = 22.7 crossings a second.
  EXPECT_NEAR(Crossings(after, 0, Frames(1.0)), 22.7, 2);
}

TEST_F(BassMixerTest, FadeOutSlidesTheVolumeToZeroThenStopsTheChannel) {
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));
  Render(0.1);
  ASSERT_TRUE(BASS_ChannelSlideAttributes(stream, BASS_SLIDE_KEEP, BASS_SLIDE_FADE_STOP, BASS_SLIDE_KEEP_PAN, 200));
  EXPECT_EQ(BASS_ChannelIsSliding(stream), BASS_SLIDING_VOL);
  const std::vector<int16_t> fade = Render(0.1);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
  // Linear fade: at 50..100 ms the gain runs from 0.75 to 0.5.
  EXPECT_GT(Peak(fade, 0, Frames(0.01)), 30000);
  // The gain falls from 0.55 to 0.5 in this window, so the peak is found near its beginning.
  EXPECT_NEAR(Peak(fade, Frames(0.09), Frames(0.1)), 0.55 * 32767, 700);
  const std::vector<int16_t> rest = Render(0.1);
  EXPECT_EQ(BASS_ChannelIsSliding(stream), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
  // In the last millisecond the gain is at most 0.005, a peak of about 164.
  EXPECT_LT(Peak(rest, Frames(0.099)), 300);
  EXPECT_EQ(Peak(Render(0.1)), 0);
  EXPECT_EQ(log.count, 0);  // stopped by the fade, not at the track's end
}

TEST_F(BassMixerTest, SpecialValuesLeaveAttributesAlone) {
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));
  // The rows build on one another: a value left alone keeps what an earlier row set. The third row
  // still expects pitch 0.5 from the 22050 of the second. Pan lowers only the opposite side, so 50
  // halves the left and leaves the right at full level.
  struct Case {
    int freq, volume, pan;
    double left, right, pitch;  // relative to the untouched channel
  } cases[] = {
      {BASS_SLIDE_KEEP, 50, BASS_SLIDE_KEEP_PAN, 0.5, 0.5, 1.0},
      {22050, BASS_SLIDE_KEEP, BASS_SLIDE_KEEP_PAN, 0.5, 0.5, 0.5},
      {BASS_SLIDE_KEEP, 100, -100, 1.0, 0.0, 0.5},
      {BASS_SLIDE_KEEP, BASS_SLIDE_KEEP, 100, 0.0, 1.0, 0.5},
      {44100, BASS_SLIDE_KEEP, 50, 0.5, 1.0, 1.0},
  };
  const double full = Rms(Render(0.2), 0, Frames(0.1));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freq << " " << c.volume << " " << c.pan);
    ASSERT_TRUE(BASS_ChannelSlideAttributes(stream, c.freq, c.volume, c.pan, 0));
    const std::vector<int16_t> out = Render(0.5);
    EXPECT_NEAR(Rms(out, 0) / full, c.left, 0.01);
    EXPECT_NEAR(Rms(out, 1) / full, c.right, 0.01);
    // A silent left side has no crossings to count, so pitch is checked only where the left is
    // audible.
    if (c.left > 0) {
      EXPECT_NEAR(Crossings(out, 0, Frames(0.5)), 500 * c.pitch, 3);
    }
  }
}

TEST(BassLibraryTest, CallsReportTheirErrors) {
  // Before BASS_Init.
  EXPECT_EQ(BASS_GetVersion(), 2u);
  // This needs a library that is not initialised, which is why the test does without the fixture.
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_EQ(BASS_StreamCreateFile(0, SINE.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_SetVolume(50));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_Stop());
  int16_t out[64];
  EXPECT_FALSE(BassRenderOffline(out, 32));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_Init(0, 1000, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);

  // Succeeds only if the refused rate above left the library uninitialised.
  ASSERT_TRUE(BASS_Init(0, RATE, 0, nullptr, nullptr));
  EXPECT_FALSE(BASS_Init(0, RATE, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  const HSTREAM stream = BASS_StreamCreateFile(0, SINE.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  const HMUSIC module = BASS_MusicLoad(
      0, (std::string(INTRO_CORPORA_DIR) + "/modules/openmpt_test.mod").c_str(), 0, 0, 0, 0);
  ASSERT_NE(module, 0u);

  struct Case {
    const char* call;
    // The calls signal failure differently, with 0, -1 or QWORD(-1), so each lambda compares
    // against its own call's failure value.
    std::function<bool()> run;  // true when the call succeeded
    int error;
  } cases[] = {
      {"StreamPlay(module)", [&] { return BASS_StreamPlay(module, 0, 0) != 0; }, BASS_ERROR_HANDLE},
      {"MusicPlay(stream)", [&] { return BASS_MusicPlay(stream) != 0; }, BASS_ERROR_HANDLE},
      {"StreamGetLength(module)", [&] { return BASS_StreamGetLength(module) != QWORD(-1); }, BASS_ERROR_HANDLE},
      {"MusicGetVolume(stream)", [&] { return BASS_MusicGetVolume(stream, 0) != -1; }, BASS_ERROR_HANDLE},
      {"MusicGetVolume(past last)", [&] { return BASS_MusicGetVolume(module, 4) != -1; }, BASS_ERROR_ILLPARAM},
      {"Slide(handle 0)", [&] { return BASS_ChannelSlideAttributes(0, 1000, -1, -101, 10) != 0; }, BASS_ERROR_HANDLE},
      {"Slide(volume 101)", [&] { return BASS_ChannelSlideAttributes(stream, -1, 101, -101, 10) != 0; },
       BASS_ERROR_ILLPARAM},
      {"Slide(pan 101)", [&] { return BASS_ChannelSlideAttributes(stream, -1, -1, 101, 10) != 0; },
       BASS_ERROR_ILLPARAM},
      {"Slide(freq 0)", [&] { return BASS_ChannelSlideAttributes(stream, 0, -1, -101, 10) != 0; },
       BASS_ERROR_ILLPARAM},
      {"SetSync(type 3)", [&] { return BASS_ChannelSetSync(stream, 3, 0, CountSync, nullptr) != 0; },
       BASS_ERROR_ILLPARAM},
      {"SetPosition(past end)", [&] { return BASS_ChannelSetPosition(stream, BASS_StreamGetLength(stream) + 4) != 0; },
       BASS_ERROR_ILLPARAM},
      {"MusicLoad(freq 100)", [&] { return BASS_MusicLoad(0, SINE.c_str(), 0, 0, 0, 100) != 0; }, BASS_ERROR_ILLPARAM},
      {"MusicLoad(sine)", [&] { return BASS_MusicLoad(0, SINE.c_str(), 0, 0, 0, 0) != 0; }, BASS_ERROR_FORMAT},
      {"MusicLoad(missing)", [&] { return BASS_MusicLoad(0, "/nonexistent/file.xm", 0, 0, 0, 0) != 0; },
       BASS_ERROR_FILEOPEN},
      {"MusicLoad(folder)", [&] { return BASS_MusicLoad(0, "/", 0, 0, 0, 0) != 0; }, BASS_ERROR_FILEOPEN},
      {"StreamCreateFile(folder)", [&] { return BASS_StreamCreateFile(0, "/tmp", 0, 0, 0) != 0; }, BASS_ERROR_FILEOPEN},
      {"RenderOffline(-1)", [&] { return BassRenderOffline(out, -1) != 0; }, BASS_ERROR_ILLPARAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_FALSE(c.run());
    // Read directly after the call, before another library call can replace the code.
    EXPECT_EQ(BASS_ErrorGetCode(), c.error);
  }

  // Handles of an earlier initialisation are refused.
  ASSERT_TRUE(BASS_Free());
  ASSERT_TRUE(BASS_Init(0, RATE, 0, nullptr, nullptr));
  const HSTREAM again = BASS_StreamCreateFile(0, SINE.c_str(), 0, 0, 0);
  ASSERT_NE(again, 0u);
  // Had the new stream been given the old number, the stale handle would pass as valid in the
  // check that follows.
  EXPECT_NE(again, stream);
  EXPECT_FALSE(BASS_StreamPlay(stream, 0, 0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_TRUE(BASS_Free());
}

TEST(BassLibraryTest, ChannelSlotsRunOutCleanly) {
  const std::string small = std::string(INTRO_CORPORA_DIR) + "/modules/libxmp_format_s3m_schism.s3m";
  ASSERT_TRUE(BASS_Init(0, RATE, 0, nullptr, nullptr));
  int loaded = 0;
  // The load is tried before the limit is tested, so the refused 33rd load is the last library
  // call and its error code is still there to read. The limit of 1000 only keeps the loop finite
  // if loads do not run out.
  while (BASS_MusicLoad(0, small.c_str(), 0, 0, 0, 0) != 0 && loaded < 1000) {
    ++loaded;
  }
  EXPECT_EQ(loaded, 32);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOCHANNEL);
  std::vector<int16_t> out(2 * 1024);
  // Mixing must still work with every slot taken, although none of the modules has been started.
  EXPECT_TRUE(BassRenderOffline(out.data(), 1024));
  EXPECT_TRUE(BASS_Free());
}

}  // namespace
