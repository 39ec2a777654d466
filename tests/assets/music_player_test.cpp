// The music player on the global `music`, over SDL's dummy and disk audio drivers:
// MP3 as a looping stream, modules through the module path, failures that end the process,
// the end-of-track notification, and the closing tape stop.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "assets/music_player.h"
#include "platform/bass.h"
#include "platform/program_name.h"
#include "support/scoped_env.h"

namespace {

const std::string CORPORA = INTRO_CORPORA_DIR;
const std::string SINE = CORPORA + "/mp3/minimp3_l3-sin1k0db.bit";
constexpr double BYTES_PER_SECOND = 44100.0 * 4;

class MusicPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    BASS_Free();
    Reset();
  }
  static void Reset() {
    music.module = 0;
    music.stream = 0;
    music.lengthSeconds = 0;
    music.lengthBytes = 0;
    music.channelCount = 0;
    music.playing.store(0);
  }
  // Waits up to `seconds` for the end-of-track notification.
  static bool WaitForTrackEnd(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (music.playing.load() != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return music.playing.load() == 0;
  }
  ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
};

// The files the tests make live in one folder, removed when the program ends. The children of
// the threadsafe death tests (this program run again, the test body with it) use their
// parent's folder, named through the environment, so that none of them leaves one behind.
const std::string& TestFolder() {
  static const std::string folder = [] {
    const char* inherited = std::getenv("MUSIC_PLAYER_TEST_FOLDER");
    if (inherited && *inherited) return std::string(inherited);
    std::string pattern = ::testing::TempDir() + "music_player_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
    setenv("MUSIC_PLAYER_TEST_FOLDER", pattern.c_str(), 1);
    static const pid_t owner = getpid();
    std::atexit([] {
      if (getpid() != owner) return;  // a forked death-test child: the folder is its parent's
      std::error_code ignored;
      std::filesystem::remove_all(std::getenv("MUSIC_PLAYER_TEST_FOLDER"), ignored);
    });
    return pattern;
  }();
  return folder;
}

std::string TempPath(const char* name) { return TestFolder() + "/" + name; }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A four-channel "M.K." module: one looped square-wave sample played on row 0, a pattern
// break on row 3, one order. Four rows at speed 6, 125 BPM: 4 * 6 * 20 ms = 0.48 s.
std::vector<uint8_t> SmallModule() {
  std::vector<uint8_t> mod(20, 0);
  const char title[] = "test tune";
  std::copy(title, title + sizeof title - 1, mod.begin());
  for (int sample = 0; sample < 31; ++sample) {
    uint8_t header[30] = {};
    if (sample == 0) {
      header[23] = 32;  // length 32 words
      header[25] = 64;  // volume
      header[29] = 32;  // loop of 32 words from 0
    }
    mod.insert(mod.end(), header, header + 30);
  }
  mod.push_back(1);    // song length
  mod.push_back(127);  // restart byte
  mod.resize(mod.size() + 128, 0);  // order 0 plays pattern 0
  const char tag[] = "M.K.";
  mod.insert(mod.end(), tag, tag + 4);
  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  const int period = 428;
  pattern[0] = period >> 8;  // row 0, channel 0: sample 1 (high nibble 0), period
  pattern[1] = period & 0xFF;
  pattern[2] = 0x10;  // sample 1 (low nibble), no effect
  uint8_t* breakNote = &pattern[(3 * 4 + 1) * 4];  // row 3, channel 1
  breakNote[2] = 0x0D;  // pattern break to row 0 of the next order: the song ends
  mod.insert(mod.end(), pattern.begin(), pattern.end());
  for (int i = 0; i < 64; ++i) {
    mod.push_back(static_cast<uint8_t>(i < 32 ? 100 : -100));
  }
  return mod;
}

TEST_F(MusicPlayerTest, LoadsAnMp3AsAStreamThatLoopsAtItsEnd) {
  music.Load(SINE.c_str());
  ASSERT_NE(music.stream, 0u);
  EXPECT_EQ(music.module, 0u);
  EXPECT_EQ(music.playing.load(), 1);
  EXPECT_NEAR(static_cast<double>(music.lengthBytes), 365184.0 * 4, 2 * 1152 * 4);
  EXPECT_EQ(music.lengthSeconds, 8);
  EXPECT_EQ(music.channelCount, 0);

  music.Play();
  EXPECT_EQ(BASS_ChannelIsActive(music.stream), BASS_ACTIVE_PLAYING);
  ASSERT_TRUE(BASS_ChannelSetPosition(music.stream, music.lengthBytes - static_cast<QWORD>(0.1 * BYTES_PER_SECOND)));
  ASSERT_TRUE(WaitForTrackEnd(3.0));
  // Still playing, from the start again.
  EXPECT_EQ(BASS_ChannelIsActive(music.stream), BASS_ACTIVE_PLAYING);
  EXPECT_LT(BASS_ChannelGetPosition(music.stream), music.lengthBytes / 2);
}

TEST_F(MusicPlayerTest, LoadsModulesThroughTheModulePathWithLibopenmptsChannels) {
  const std::string written = TempPath("small.mod");
  WriteFile(written, SmallModule());
  const std::string cases[] = {
      written,
      CORPORA + "/modules/libxmp_TDZ3.MOD",
      CORPORA + "/modules/openmpt_test.xm",
      CORPORA + "/modules/libxmp_pattern_loop_it104.it",
      CORPORA + "/modules/libxmp_format_s3m_schism.s3m",
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    openmpt_module* reference = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    const int channels = openmpt_module_get_num_channels(reference);
    const double seconds = openmpt_module_get_duration_seconds(reference);
    openmpt_module_destroy(reference);

    Reset();
    music.Load(path.c_str());
    EXPECT_EQ(music.stream, 0u);
    ASSERT_NE(music.module, 0u);
    EXPECT_EQ(music.channelCount, channels);
    EXPECT_NEAR(music.lengthBytes / BYTES_PER_SECOND, seconds, 0.15);
    EXPECT_EQ(music.lengthSeconds, static_cast<int32_t>(music.lengthBytes / BYTES_PER_SECOND));
    BASS_Free();
  }
  std::remove(written.c_str());
}

TEST_F(MusicPlayerTest, TheEndOfAModuleClearsPlaying) {
  const std::string written = TempPath("end.mod");
  WriteFile(written, SmallModule());
  music.Load(written.c_str());
  ASSERT_NE(music.module, 0u);
  EXPECT_EQ(music.channelCount, 4);
  EXPECT_NEAR(music.lengthBytes / BYTES_PER_SECOND, 0.48, 0.12);
  EXPECT_EQ(music.playing.load(), 1);
  music.Play();
  ASSERT_TRUE(WaitForTrackEnd(3.0));
  EXPECT_EQ(BASS_ChannelIsActive(music.module), BASS_ACTIVE_STOPPED);
  std::remove(written.c_str());
}

// Each failure prints the player's error line on stdout and, for a file that cannot be
// played, a line on stderr naming the file, its folder and the reason.
TEST_F(MusicPlayerTest, FailuresPrintTheErrorAndEndTheProcessWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string garbage = TempPath("garbage.mp3");
  WriteFile(garbage, std::vector<uint8_t>(5000, 0x5A));
  const std::string locked = TempPath("locked.mp3");
  WriteFile(locked, std::vector<uint8_t>(5000, 0x5A));
  chmod(locked.c_str(), 0);
  const std::string folder = TempPath("folder.mp3");
  mkdir(folder.c_str(), 0700);
  // A FIFO would block a plain open until a writer comes; a file above the limit is refused
  // before it is read (this one is sparse).
  const std::string fifo = TempPath("fifo.mp3"), huge = TempPath("huge.mp3");
  mkfifo(fifo.c_str(), 0666);
  WriteFile(huge, {0});
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(BASS_MAX_FILE_BYTES) + 1), 0);
  struct Case {
    const char* what;
    std::string path;
    const char* driver;
    std::vector<std::string> expected;  // each must be in the output
  } cases[] = {
      {"missing file",
       "/nonexistent/dralvenk - quenthrix.mp3",
       "dummy",
       {"Error\\(" + std::to_string(BASS_ERROR_FILEOPEN) + "\\): Can't play the file\n",
        std::string(ProgramName()) +
            ": cannot play the soundtrack \"dralvenk - quenthrix.mp3\" in /nonexistent: the file is missing\n"}},
      {"garbage file",
       garbage,
       "dummy",
       {"Error\\(" + std::to_string(BASS_ERROR_FORMAT) + "\\): Can't play the file\n",
        "\"garbage.mp3\" in /[^\n]*: not MPEG audio or a tracker module\n"}},
      {"folder", folder, "dummy", {"Can't play the file\n", "\"folder.mp3\" in /[^\n]*: not a regular file\n"}},
      {"FIFO", fifo, "dummy", {"Can't play the file\n", "\"fifo.mp3\" in /[^\n]*: not a regular file\n"}},
      {"larger than the limit", huge, "dummy",
       {"Error\\(" + std::to_string(BASS_ERROR_FILEOPEN) + "\\): Can't play the file\n",
        "\"huge.mp3\" in /[^\n]*: the file is 67108865 bytes, more than the limit of 67108864\n"}},
      {"no output device", SINE, "no-such-driver",
       {"Error\\(" + std::to_string(BASS_ERROR_DEVICE) + "\\): Can't initialize device\n",
        std::string("^") + ProgramName() + ": no sound device could be opened \\(audio driver \"no-such-driver\": .+\\); "
        "to play the show without sound, start it with SDL_AUDIODRIVER=dummy\n"}},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (geteuid() != 0) {  // permissions do not hold root back
    all.push_back({"unreadable file", locked, "dummy",
                   {"Can't play the file\n", "\"locked.mp3\" in /[^\n]*: the file cannot be read \\(Permission denied\\)\n"}});
  }
  for (const Case& c : all) {
    for (const std::string& expected : c.expected) {
      SCOPED_TRACE(std::string(c.what) + ": " + expected);
      // The error line goes to stdout; the death test reads stderr, so stdout is sent there.
      EXPECT_EXIT(
          {
            setenv("SDL_AUDIODRIVER", c.driver, 1);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            music.Load(c.path.c_str());
            std::fprintf(stderr, "Load returned\n");
            std::exit(0);
          },
          ::testing::ExitedWithCode(1), expected);
    }
  }
  std::remove(garbage.c_str());
  std::remove(locked.c_str());
  rmdir(folder.c_str());
  std::remove(fifo.c_str());
  std::remove(huge.c_str());
}

int waitCalls = 0;
void CountWait(uint32_t) { ++waitCalls; }

// Nothing loaded, or the track already released by an earlier fade (the destructor at exit
// after the end sequence): nothing to wind down, so nothing is waited for.
TEST_F(MusicPlayerTest, FadeOutAndFreeWaitsOnlyForALoadedTrack) {
  waitCalls = 0;
  music.FadeOutAndFree(CountWait);
  EXPECT_EQ(waitCalls, 0);

  musicOutputDevice = 0;  // the slides then advance only as the mix is rendered offline
  music.Load(SINE.c_str());
  music.Play();
  music.FadeOutAndFree([](uint32_t ms) {
    ++waitCalls;
    std::vector<int16_t> mix(static_cast<size_t>(ms) * 441 / 10 * 2 + 2);
    BassRenderOffline(mix.data(), static_cast<int>(mix.size() / 2));
  });
  EXPECT_GT(waitCalls, 0);
  EXPECT_EQ(music.stream, 0u);
  waitCalls = 0;
  music.FadeOutAndFree(CountWait);
  EXPECT_EQ(waitCalls, 0);
  musicOutputDevice = 1;
}

TEST_F(MusicPlayerTest, FadeOutAndFreeWindsDownAndReturnsAfterBothSlides) {
  // The disk driver records what the device was given, at the device's pace.
  const std::string recording = TempPath("fade.raw");
  ScopedEnv disk("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", recording.c_str());
  music.Load(SINE.c_str());
  ASSERT_NE(music.stream, 0u);
  music.Play();
  // The fade starts once the device has played 300 ms of the tone, however slowly a loaded
  // machine runs its thread (the checks below read 100-200 ms after the tone's onset).
  const QWORD played = QWORD{300} * 44100 / 1000 * 4;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (BASS_ChannelGetPosition(music.stream) < played) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the device never played 300 ms";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto start = std::chrono::steady_clock::now();
  music.FadeOutAndFree();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  EXPECT_FALSE(BASS_Free());  // already released
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);

  FILE* f = std::fopen(recording.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<int16_t> out;
  int16_t buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, sizeof(int16_t), 4096, f)) > 0) {
    out.insert(out.end(), buffer, buffer + got);
  }
  std::fclose(f);
  std::remove(recording.c_str());
  const size_t frames = out.size() / 2;
  ASSERT_GT(frames, static_cast<size_t>(0.7 * 44100));  // at least 300 ms of play and the 500 ms wind-down
  auto crossings = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) {
      n += out[2 * (i - 1)] < 0 && out[2 * i] >= 0;
    }
    return n;
  };
  auto peak = [&](size_t from, size_t to) {
    int p = 0;
    for (size_t i = 2 * from; i < 2 * to; ++i) {
      p = std::max(p, std::abs(int{out[i]}));
    }
    return p;
  };
  // The recording starts when the device opens, before the track is decoded and played.
  size_t onset = 0;
  while (onset < frames && std::abs(int{out[2 * onset]}) < 1000) {
    ++onset;
  }
  ASSERT_LT(onset + 8820, frames);
  // The tone at full pitch before the fade (100 ms: 100 crossings) ...
  EXPECT_NEAR(crossings(onset + 4410, onset + 8820), 100, 3);
  EXPECT_GT(peak(onset + 4410, onset + 8820), 30000);
  // ... far lower in the last 200 ms of the wind-down (44 crossings where full pitch gives 200) ...
  EXPECT_LT(crossings(frames - 8820, frames), 60);
  // ... and silent when the device was closed: the fade had ended.
  EXPECT_LT(peak(frames - 64, frames), 330);
}

}  // namespace
