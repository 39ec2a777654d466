// The library on a real SDL output device (the dummy driver, which consumes audio at the
// device's pace on its own thread): commands reach the audio thread, and queries made right
// after a call already see its effect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <SDL.h>

#include "platform/bass.h"
#include "support/scoped_env.h"

namespace {

const std::string SINE = std::string(INTRO_CORPORA_DIR) + "/mp3/minimp3_l3-sin1k0db.bit";

TEST(BassDeviceTest, PlaysAndSlidesOnTheAudioThread) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  int16_t out[64];
  EXPECT_FALSE(BassRenderOffline(out, 32));  // the device owns the mixer

  const HSTREAM stream = BASS_StreamCreateFile(0, SINE.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, BASS_SAMPLE_LOOP));
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
  // The audio thread moves the position on: waited for with a generous limit, since a loaded
  // machine may not run that thread for a while (fixed delays of 150 and 100 ms were not
  // always enough under load).
  auto positionPasses = [stream](QWORD past) {
    const Uint32 begin = SDL_GetTicks();
    while (BASS_ChannelGetPosition(stream) <= past && SDL_GetTicks() - begin < 30000) SDL_Delay(1);
    return BASS_ChannelGetPosition(stream);
  };
  const QWORD first = positionPasses(0);
  EXPECT_GT(first, 0u);
  EXPECT_GT(positionPasses(first), first);

  // The slide is seen at once, though the audio thread applies it later. A second long, so
  // that a test thread starved on a loaded machine still asks while it runs (a 200 ms slide
  // had ended before a niced test under load average 14 got to ask).
  const Uint32 start = SDL_GetTicks();
  ASSERT_TRUE(BASS_ChannelSlideAttributes(stream, 1000, BASS_SLIDE_KEEP, BASS_SLIDE_KEEP_PAN, 1000));
  EXPECT_EQ(BASS_ChannelIsSliding(stream), BASS_SLIDING_FREQ);
  while (BASS_ChannelIsSliding(stream) != 0 && SDL_GetTicks() - start < 10000) {
    SDL_Delay(1);
  }
  EXPECT_EQ(BASS_ChannelIsSliding(stream), 0u);
  // 1000 ms of output at the device's pace; its buffer runs at most one period (23 ms) ahead.
  EXPECT_GE(SDL_GetTicks() - start, 950u);

  ASSERT_TRUE(BASS_Stop());
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
  EXPECT_TRUE(BASS_Free());
}

TEST(BassDeviceTest, AnOutputThatCannotBeOpenedIsADeviceError) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  EXPECT_FALSE(BASS_Init(99, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  EXPECT_FALSE(BASS_Free());  // nothing was left open
}

}  // namespace
