// Loading: which bytes are taken for MPEG audio, which for tracker modules, and what the
// decoded tracks hold. Decoder output is compared with tolerances, never bit for bit.
#include <dirent.h>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bass.h"
#include "platform/bass_internal.h"

namespace {

const std::string MP3_DIR = std::string(INTRO_CORPORA_DIR) + "/mp3/";
const std::string MODULE_DIR = std::string(INTRO_CORPORA_DIR) + "/modules/";

struct OfflineLibrary {
  explicit OfflineLibrary(DWORD rate = 44100) { EXPECT_TRUE(BASS_Init(0, rate, 0, nullptr, nullptr)); }
  ~OfflineLibrary() { BASS_Free(); }
};

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    return files;
  }
  while (dirent* entry = readdir(d)) {
    if (entry->d_type == DT_REG) {
      files.push_back(dir + entry->d_name);
    }
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return bytes;
  }
  uint8_t buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(f);
  return bytes;
}

TEST(BassStreamTest, CorpusMpegFilesLoadAsStreamsAtTheirOwnRate) {
  struct Case {
    const char* name;
    uint32_t rate;
    double seconds;  // what libmpg123 decodes, +- two frames
  } cases[] = {
      {"minimp3_l3-sin1k0db.bit", 44100, 365184 / 44100.0},  // 215 bytes of a cut frame before the first
      {"minimp3_l3-nonstandard-sin1k0db_lame_vbrtag.bit", 44100, 362880 / 44100.0},
      {"minimp3_l3-compl.bit", 48000, 248832 / 48000.0},  // mono, doubled to stereo
      {"minimp3_M2L3_compl24.bit", 24000, 122112 / 24000.0},
      {"minimp3_l1-fl1.bit", 32000, 18816 / 32000.0},  // layer I is MPEG audio too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfflineLibrary library;
    const HSTREAM stream = BASS_StreamCreateFile(0, (MP3_DIR + c.name).c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    const QWORD bytes = BASS_StreamGetLength(stream);
    EXPECT_EQ(bytes % 4, 0u);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, bytes), c.seconds, 2 * 1152.0 / c.rate);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(stream, 4 * c.rate), 1.0);
  }
}

// libmpg123 run over the whole stream at once, as every stream was decoded at load before
// decoding moved to a thread: the samples the background decoding must reproduce.
std::vector<int16_t> WholeDecoding(const std::vector<uint8_t>& mp3, size_t start) {
  mpg123_init();
  int error = 0;
  mpg123_handle* h = mpg123_new("generic", &error);
  std::vector<int16_t> samples;
  if (h == nullptr) return samples;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(h);
  mpg123_feed(h, mp3.data() + start, mp3.size() - start);
  std::vector<int16_t> block(8192);
  for (;;) {
    size_t done = 0;
    const int status = mpg123_read(h, reinterpret_cast<unsigned char*>(block.data()), block.size() * 2, &done);
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(done / 2));
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(h);
  return samples;
}

const char* const CORPUS_STREAMS[] = {"minimp3_l3-sin1k0db.bit", "minimp3_l3-nonstandard-sin1k0db_lame_vbrtag.bit",
                                      "minimp3_l3-compl.bit", "minimp3_M2L3_compl24.bit", "minimp3_l1-fl1.bit"};

TEST(BassStreamTest, BackgroundDecodingGivesTheWholeDecodingsSamplesAndLength) {
  for (const char* name : CORPUS_STREAMS) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> mp3 = ReadFile(MP3_DIR + name);
    size_t start = 0;
    ASSERT_TRUE(bass::IsMpegAudio(mp3.data(), mp3.size(), &start));
    const std::vector<int16_t> whole = WholeDecoding(mp3, start);
    ASSERT_FALSE(whole.empty());
    bass::Track track;
    ASSERT_EQ(bass::DecodeMpeg(mp3.data() + start, mp3.size() - start, &track), BASS_OK);
    ASSERT_EQ(track.samples.size(), whole.size());
    EXPECT_EQ(track.frames * 2u, whole.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), track.samples.begin()));

    // Through the library: the length is exact as soon as the load returns, and an offline
    // mix at the stream's own rate (a step of exactly one frame, gain 1) passes the samples
    // through unchanged, past the point the load had decoded.
    OfflineLibrary library(track.rate);
    const HSTREAM stream = BASS_StreamCreateFile(1, mp3.data(), start, mp3.size() - start, 0);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(BASS_StreamGetLength(stream), whole.size() * 2);
    ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
    std::vector<int16_t> out(whole.size());
    ASSERT_TRUE(BassRenderOffline(out.data(), static_cast<int>(whole.size() / 2)));
    EXPECT_TRUE(out == whole);
  }
}

TEST(BassStreamTest, TheRealTimeMixerPlaysUndecodedSamplesAsCountedSilence) {
  // bass::Mix is what the audio callback runs: it never waits for the decoder, so right
  // after the load it may reach samples not decoded yet. However far the decoder has got,
  // each output frame is the stream's own or silence, and the silent ones are counted.
  const std::vector<uint8_t> mp3 = ReadFile(MP3_DIR + "minimp3_l3-sin1k0db.bit");
  size_t start = 0;
  ASSERT_TRUE(bass::IsMpegAudio(mp3.data(), mp3.size(), &start));
  const std::vector<int16_t> whole = WholeDecoding(mp3, start);
  OfflineLibrary library(44100);
  const HSTREAM stream = BASS_StreamCreateFile(1, mp3.data(), 0, mp3.size(), 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
  std::vector<int16_t> out(whole.size());
  bass::Mix(out.data(), static_cast<int>(whole.size() / 2));
  uint64_t silent = 0;
  for (size_t i = 0; i < whole.size(); i += 2) {
    if (out[i] == whole[i] && out[i + 1] == whole[i + 1]) continue;
    ASSERT_EQ(out[i], 0) << i;
    ASSERT_EQ(out[i + 1], 0) << i;
    ++silent;
  }
  // A silent frame of the stream itself matches both ways, so it may be counted as undecoded.
  EXPECT_LE(silent, bass::library.undecodedFrames.load());
  EXPECT_EQ(BASS_ChannelGetPosition(stream), whole.size() * 2);  // the position went on regardless
}

TEST(BassStreamTest, ReleasingTheLibraryStopsADecoderStillRunning) {
  // Loads followed at once by BASS_Free, before the decoders can have finished: the threads
  // are stopped and joined (the sanitizer build sees any write after the buffer is freed).
  const std::vector<uint8_t> mp3 = ReadFile(MP3_DIR + "minimp3_l3-sin1k0db.bit");
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    ASSERT_NE(BASS_StreamCreateFile(1, mp3.data(), 0, mp3.size(), 0), 0u);
    ASSERT_NE(BASS_StreamCreateFile(1, mp3.data(), 0, mp3.size(), 0), 0u);
    ASSERT_TRUE(BASS_Free());
  }
}

TEST(BassStreamTest, MonoStreamPlaysBothSidesAsTheReferenceDecoding) {
  // The compliance stream's reference output (mono 16-bit): at an output rate equal to the
  // stream's, the mixer passes the decoded samples through, left and right alike.
  const std::vector<uint8_t> reference = ReadFile(MP3_DIR + "minimp3_l3-compl.pcm");
  ASSERT_EQ(reference.size(), 248832u * 2);
  OfflineLibrary library(48000);
  const HSTREAM stream = BASS_StreamCreateFile(0, (MP3_DIR + "minimp3_l3-compl.bit").c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
  std::vector<int16_t> out(2 * 248832);
  ASSERT_TRUE(BassRenderOffline(out.data(), 248832));
  double signal = 0.0;
  double noise = 0.0;
  for (size_t i = 0; i < 248832; ++i) {
    const int16_t expected = static_cast<int16_t>(reference[2 * i] | (reference[2 * i + 1] << 8));
    signal += 2.0 * expected * expected;
    noise += std::pow(out[2 * i] - expected, 2) + std::pow(out[2 * i + 1] - expected, 2);
  }
  ASSERT_GT(signal, 0.0);
  EXPECT_GT(10.0 * std::log10(signal / std::max(noise, 1.0)), 60.0);
}

TEST(BassStreamTest, NothingButMpegAudioIsTakenForAStream) {
  // libmpg123 would "decode" noise from several of these; the stream loader must refuse
  // them all, so that modules reach the module loader.
  std::vector<std::string> files = FilesIn(MP3_DIR + "negative/");
  files.push_back(MP3_DIR + "minimp3_l3-compl.pcm");
  for (const std::string& dir : {MODULE_DIR, MODULE_DIR + "negative/"}) {
    for (const std::string& file : FilesIn(dir)) {
      files.push_back(file);
    }
  }
  ASSERT_GE(files.size(), 15u);
  OfflineLibrary library;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(BASS_StreamCreateFile(0, file.c_str(), 0, 0, BASS_STREAM_PRESCAN), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
  }
  EXPECT_EQ(BASS_StreamCreateFile(0, (MP3_DIR + "no-such-file.mp3").c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST(BassMusicTest, EveryCorpusModuleLoadsWithLibopenmptsChannelsAndLength) {
  const std::vector<std::string> files = FilesIn(MODULE_DIR);
  ASSERT_GE(files.size(), 9u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = ReadFile(file);
    openmpt_module* reference = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    const int channels = openmpt_module_get_num_channels(reference);
    const double seconds = std::min(openmpt_module_get_duration_seconds(reference), double{bass::MAX_DECODE_SECONDS});
    openmpt_module_destroy(reference);

    OfflineLibrary library;
    const HMUSIC module = BASS_MusicLoad(0, file.c_str(), 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_PRESCAN, 0);
    ASSERT_NE(module, 0u) << BASS_ErrorGetCode();
    int counted = 0;
    while (BASS_MusicGetVolume(module, static_cast<DWORD>(counted)) != -1) {
      ++counted;
    }
    EXPECT_EQ(counted, channels);
    // libopenmpt renders up to 0.1 s beyond the duration it reports.
    const double loaded = BASS_ChannelBytes2Seconds(module, BASS_MusicGetLength(module, 1));
    EXPECT_GE(loaded, seconds - 0.01);
    EXPECT_LE(loaded, seconds + 0.15);
  }
}

TEST(BassMusicTest, BrokenModulesAreRefusedWhereLibopenmptRefusesThem) {
  struct Case {
    const char* name;
    bool loads;
  } cases[] = {
      {"libxmp_load_it_truncated_header.it", false},
      {"libxmp_load_st_truncated.mod", false},
      {"libxmp_load_xm_orders_mismatch.xm", false},
      {"libxmp_load_xm_invalid_instsize.xm", true},  // no patterns: a short, silent track
  };
  OfflineLibrary library;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HMUSIC module = BASS_MusicLoad(0, (MODULE_DIR + "negative/" + c.name).c_str(), 0, 0, 0, 0);
    EXPECT_EQ(module != 0, c.loads);
    EXPECT_EQ(BASS_ErrorGetCode(), c.loads ? BASS_OK : BASS_ERROR_FORMAT);
  }
}

TEST(BassMusicTest, LoadsFromMemoryAtTheRateAsked) {
  const std::vector<uint8_t> bytes = ReadFile(MODULE_DIR + "libxmp_TDZ3.MOD");
  ASSERT_FALSE(bytes.empty());
  OfflineLibrary library;
  const HMUSIC atOutputRate = BASS_MusicLoad(1, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 0, 0);
  const HMUSIC at22050 = BASS_MusicLoad(1, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 0, 22050);
  ASSERT_NE(atOutputRate, 0u);
  ASSERT_NE(at22050, 0u);
  EXPECT_EQ(BASS_MusicGetVolume(at22050, 2), 100);
  EXPECT_EQ(BASS_MusicGetVolume(at22050, 3), -1);  // a three-channel module
  const double a = BASS_ChannelBytes2Seconds(atOutputRate, BASS_MusicGetLength(atOutputRate, 1));
  const double b = BASS_ChannelBytes2Seconds(at22050, BASS_MusicGetLength(at22050, 1));
  EXPECT_NEAR(a, b, 0.01);
  EXPECT_NEAR(BASS_MusicGetLength(atOutputRate, 1) / 2.0, BASS_MusicGetLength(at22050, 1), 8.0);
}

// MPEG-1 layer III frames, 128 kbit/s at 44.1 kHz (417 bytes) or 48 kHz (384 bytes).
void AppendFrame(std::vector<uint8_t>* bytes, bool rate48000 = false) {
  const size_t at = bytes->size();
  bytes->resize(at + (rate48000 ? 384 : 417), 0);
  (*bytes)[at] = 0xFF;
  (*bytes)[at + 1] = 0xFB;
  (*bytes)[at + 2] = rate48000 ? 0x94 : 0x90;
}

TEST(BassStreamTest, MpegCheckFollowsTheFrameChainWithoutResync) {
  struct Case {
    const char* what;
    size_t junk;     // zero bytes before the first frame (after the tag)
    bool id3;        // a 30-byte ID3v2 tag first
    int frames;      // whole frames
    bool tail;       // what follows the frames: true = 200 bytes of garbage
    bool mixedRate;  // the second frame at another sample rate
    bool accepted;
  } cases[] = {
      {"four frames", 0, false, 4, true, false, true},
      {"ID3v2 tag, then frames", 0, true, 5, false, false, true},
      {"one frame, then garbage", 0, false, 1, true, false, false},
      {"two frames that end the data", 0, false, 2, false, false, true},
      {"two frames, then garbage", 0, false, 2, true, false, false},
      {"a cut frame before four", 300, false, 4, false, false, true},
      {"a cut frame before two", 300, false, 2, false, false, false},
      {"junk beyond the longest frame", 5000, false, 6, false, false, false},
      {"sample rate changes", 0, false, 4, false, true, false},
      {"nothing", 0, false, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes;
    if (c.id3) {
      const uint8_t tag[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
      bytes.assign(tag, tag + 10);
      bytes.resize(30, 0xFF);  // tag contents that look like sync bytes
    }
    const size_t expectedStart = bytes.size() + c.junk;
    bytes.resize(expectedStart, 0);
    for (int i = 0; i < c.frames; ++i) {
      AppendFrame(&bytes, c.mixedRate && i == 1);
    }
    if (c.tail) {
      for (int i = 0; i < 200; ++i) {
        bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
      }
    }
    size_t start = 12345;
    EXPECT_EQ(bass::IsMpegAudio(bytes.data(), bytes.size(), &start), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(start, expectedStart);
    }
  }
  // A frame header whose bit-rate index is 15 (invalid) does not start a chain.
  std::vector<uint8_t> bad;
  for (int i = 0; i < 4; ++i) {
    AppendFrame(&bad);
  }
  bad[2] = 0xF0;
  size_t start = 0;
  EXPECT_FALSE(bass::IsMpegAudio(bad.data(), bad.size(), &start));
}

}  // namespace
