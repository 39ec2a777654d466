// The real start-up, once: what it leaves on disk and in the work stack; and the closing
// music fade the main loop runs after each composed frame.
#include <gtest/gtest.h>

#include <cstring>

#include "app/main_loop.h"
#include "app/manifest.h"
#include "app/show.h"
#include "assets/music_player.h"
#include "assets/picture_loader.h"
#include "content/built_content.h"
#include "platform/bass.h"
#include "show/show_state.h"
#include "show/show_support.h"
#include "support/show_times.h"

namespace {

// After start-up the unpacked files are gone from the working folder, but every image of the
// manifest is loaded at its index: blank 320x200 work images, and each picture exactly as its
// file in the pack decodes, words drawn additively.
TEST(StartUp, RemovesTheUnpackedFilesAndKeepsEveryImageAtItsIndex) {
  SKIP_WITHOUT_CONTENT();
  const StartedShow& started = StartShowOnce();
  const ShowState& show = started.show;
  EXPECT_EQ(started.leftOnDisk, (std::vector<std::string>{PACK_PATH, MUSIC_PATH}));

  std::vector<PackEntry> entries;
  ASSERT_TRUE(ParsePack(ReadBytes(showtest::ContentDir() + "/" + PACK_PATH), &entries));
  ManifestEntry manifest[MANIFEST_SIZE];
  char wordPaths[WORD_COUNT][64];
  BuildManifest(manifest, wordPaths);
  ASSERT_EQ(show.workStack.count, MANIFEST_SIZE);
  for (int i = 0; i < MANIFEST_SIZE; ++i) {
    const Image* image = show.workStack.items[i];
    if (manifest[i].path == nullptr) {
      EXPECT_EQ(image->width, 320) << i;
      EXPECT_EQ(image->height, 200) << i;
      continue;
    }
    const PackEntry* entry = nullptr;
    for (const PackEntry& e : entries)
      if (e.name == manifest[i].path) entry = &e;
    ASSERT_NE(entry, nullptr) << manifest[i].path << " is not in the pack";
    Image want;
    std::string reason;
    ASSERT_TRUE(DecodePicture(entry->data.data(), entry->data.size(), PictureKindForPath(manifest[i].path), &want,
                              &reason))
        << manifest[i].path << ": " << reason;
    ASSERT_EQ(image->width, want.width) << i << " " << manifest[i].path;
    ASSERT_EQ(image->height, want.height) << i << " " << manifest[i].path;
    EXPECT_EQ(std::memcmp(image->pixels, want.pixels, static_cast<size_t>(want.pixelCount) * 4), 0)
        << "image " << i << " is not " << manifest[i].path;
    const bool word = i >= WORD_GROUP_1_FIRST && i < IMAGE_FAREWELL;
    EXPECT_EQ(image->drawMode, word ? DRAW_ADD : want.drawMode) << i << " " << manifest[i].path;
  }
  EXPECT_STREQ(manifest[IMAGE_TITLE].path, "data/title.png");
  EXPECT_STREQ(manifest[IMAGE_FAREWELL].path, "data/seeyou.png");
  EXPECT_STREQ(manifest[IMAGE_LOADING].path, "data/loading.png");
  // Every word, group after group, at the image after the one before.
  int image = WORD_GROUP_1_FIRST;
  for (const WordList& list : WORD_LISTS)
    for (int i = 0; i < list.count; ++i, ++image)
      EXPECT_EQ(manifest[image].path, "data/" + std::string(list.words[i]) + ".png") << image;
  EXPECT_EQ(image, IMAGE_FAREWELL);
  EXPECT_GT(show.spiky.faceCount, 0) << "the mesh stays loaded";
}

// From MUSIC_FADE_START (53.5 s) the volume falls a step every 0.12 s (100 - trunc((t - start) *
// 8.333)); when
// it reaches 0 the output stops, and it stays stopped and silent: later frames, whose computed
// volume is negative, hold it at 0 instead of bringing the music back at full volume. Also
// when no frame falls into the 0.12 s where the volume is exactly 0.
TEST(MusicFade, StepsDownStopsAtZeroAndNeverComesBack) {
  SKIP_WITHOUT_CONTENT();
  StartShowOnce();
  const uint32_t channel = music.stream ? music.stream : music.module;
  ASSERT_NE(channel, 0u);
  auto loudest = [](int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(BassRenderOffline(out.data(), frames));
    int peak = 0;
    for (int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
  };

  struct Step {
    float t;
    int volume;
    bool playing;
  };
  using showtest::At;
  using showtest::Before;
  constexpr double FADE = MUSIC_FADE_START;
  const Step fade[] = {
      {Before(FADE), 37, true},  // before the fade the volume is left alone
      {At(FADE), 100, true},
      {At(FADE + 6), 51, true},   // trunc(49.998) = 49
      {At(FADE + 12), 1, true},   // trunc(99.996) = 99
      {At(FADE + 12.05), 0, false},
      {At(FADE + 12.2), 0, false},
      {At(FADE + 16.5), 0, false},
      {END_TIME - 0.1f, 0, false},
  };
  music.Play();
  BASS_SetVolume(37);
  for (const Step& s : fade) {
    MusicVolumeStep(s.t);
    EXPECT_EQ(BASS_GetVolume(), s.volume) << "t = " << s.t;
    EXPECT_EQ(BASS_ChannelIsActive(channel), s.playing ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED) << "t = " << s.t;
    const int peak = loudest(4410);
    if (s.playing)
      EXPECT_GT(peak, 0) << "t = " << s.t;
    else
      EXPECT_EQ(peak, 0) << "music heard after the stop, t = " << s.t;
  }

  // A slow machine whose frames skip the zero: 1 at 11.95 s into the fade, then -2 at 12.25 s.
  music.Play();
  BASS_SetVolume(100);
  MusicVolumeStep(At(FADE + 11.95));
  EXPECT_EQ(BASS_GetVolume(), 1);
  EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
  for (float t : {At(FADE + 12.25), At(FADE + 26.5)}) {
    MusicVolumeStep(t);
    EXPECT_EQ(BASS_GetVolume(), 0) << "t = " << t;
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED) << "t = " << t;
    EXPECT_EQ(loudest(4410), 0) << "t = " << t;
  }
}

}  // namespace
