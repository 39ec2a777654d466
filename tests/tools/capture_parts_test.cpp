// The capture tool's parts that need no show: the frame and sample schedule, the colour
// conversion for H.264, reading ffmpeg's list of encoders, and the encoder's pipes against
// stand-ins for ffmpeg.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "app/runner/show_schedule.h"
#include "tools/capture_options.h"
#include "tools/ffmpeg_encoder.h"
#include "tools/frame_convert.h"

namespace {

// The counts the golden run shows (tests/show/golden_frames.txt: 121 loading frames, then 2700
// main-loop frames at 30 fps; 61 and 1350 at 15 fps).
TEST(ShowSchedule, CountsTheFramesTheShowPresents) {
  EXPECT_EQ(LoadingFrames({30, 1}), 121);
  EXPECT_EQ(MainLoopFrames({30, 1}), 2700);
  EXPECT_EQ(LoadingFrames({15, 1}), 61);
  EXPECT_EQ(MainLoopFrames({15, 1}), 1350);
  EXPECT_EQ(FrameAtTime(2.0, {30, 1}), 181);
  EXPECT_EQ(FrameAtTime(-4.0 - 1.0 / 30, {30, 1}), 0);
  EXPECT_DOUBLE_EQ(TimeOfFrame(181, {30, 1}), 2.0);
}

// Over a whole show and its fade at broadcast rates: every frame's share of the sound is the
// rounded-down or rounded-up 44100 / fps, and the sound so far never strays a sample from the
// exact length of the frames so far.
TEST(ShowSchedule, SoundStaysSampleExactAtFractionalRates) {
  for (const FrameRate rate : {FrameRate{60000, 1001}, FrameRate{30000, 1001}, FrameRate{24000, 1001},
                               FrameRate{25, 1}, FrameRate{60, 1}, FrameRate{7, 3}}) {
    SCOPED_TRACE(std::to_string(rate.num) + "/" + std::to_string(rate.den));
    const int64_t frames = LoadingFrames(rate) + MainLoopFrames(rate) + static_cast<int64_t>(rate.PerSecond());
    const int64_t low = AUDIO_RATE * rate.den / rate.num;
    int64_t total = 0, worst = 0;
    for (int64_t i = 0; i < frames; ++i) {
      const int64_t share = SamplesBefore(i + 1, rate) - SamplesBefore(i, rate);
      ASSERT_TRUE(share == low || share == low + 1) << "frame " << i << " has " << share;
      total += share;
      // |total - exact| in units of 1 / num samples: exact = (i + 1) * 44100 * den / num.
      const int64_t error = (i + 1) * AUDIO_RATE * rate.den - total * rate.num;
      worst = std::max(worst, error < 0 ? -error : error);
    }
    EXPECT_LT(worst, rate.num);  // under one sample
  }
}

// White, black and the primaries land on BT.709 limited-range values; at scale 2 every chroma
// sample is its source pixel's, at scale 1 the mean of four.
TEST(FrameConvert, Bt709LimitedRange) {
  struct Case {
    uint32_t rgb;
    int y, cb, cr;
  };
  const Case cases[] = {{0xFFFFFF, 235, 128, 128}, {0x000000, 16, 128, 128}, {0xFF0000, 63, 102, 240},
                        {0x00FF00, 173, 42, 26},   {0x0000FF, 32, 240, 118}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb);
    const uint32_t src[4] = {c.rgb, c.rgb, c.rgb, c.rgb};
    uint8_t yuv[16 * 3 / 2];
    ScaleToYuv420(src, 2, 2, 2, yuv);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(yuv[i], c.y);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(yuv[16 + i], c.cb);
      EXPECT_EQ(yuv[20 + i], c.cr);
    }
  }
  // Scale 1: one chroma sample for a 2x2 block of black and white: halfway, 128.
  const uint32_t mixed[4] = {0xFF0000, 0x000000, 0x000000, 0xFF0000};
  uint8_t yuv[6];
  ScaleToYuv420(mixed, 2, 2, 1, yuv);
  EXPECT_EQ(yuv[0], 63);
  EXPECT_EQ(yuv[1], 16);
  EXPECT_EQ(yuv[4], 115);  // (102 + 128) / 2
  EXPECT_EQ(yuv[5], 184);  // (240 + 128) / 2
}

// Every scale against a slow reference: scale the RGB frame first, then take each output
// pixel's luma and each 2x2 block's mean chroma with the documented formulas.
TEST(FrameConvert, MatchesConvertingTheScaledFrame) {
  const int w = 6, h = 4;
  uint32_t src[w * h];
  uint32_t state = 12345;
  for (uint32_t& p : src) {
    state = state * 1103515245u + 12345u;
    p = state >> 8;
  }
  for (int scale = 1; scale <= 4; ++scale) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const int W = w * scale, H = h * scale;
    std::vector<uint32_t> big(static_cast<size_t>(W) * H);
    ScaleNearest(src, w, h, scale, big.data());
    std::vector<uint8_t> got(static_cast<size_t>(W) * H * 3 / 2);
    ScaleToYuv420(src, w, h, scale, got.data());
    auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255); };
    for (int i = 0; i < W * H; ++i) {
      const uint32_t p = big[i];
      const int y = (11966 * channel(p, 16) + 40254 * channel(p, 8) + 4064 * channel(p, 0) + 32768 + (16 << 16)) >> 16;
      ASSERT_EQ(got[i], y) << "luma " << i;
    }
    for (int cy = 0; cy < H / 2; ++cy)
      for (int cx = 0; cx < W / 2; ++cx) {
        int sumB = 0, sumR = 0;
        for (int k = 0; k < 4; ++k) {
          const uint32_t p = big[(2 * cy + k / 2) * W + 2 * cx + k % 2];
          sumB += -6596 * channel(p, 16) - 22188 * channel(p, 8) + 28784 * channel(p, 0);
          sumR += 28784 * channel(p, 16) - 26145 * channel(p, 8) - 2639 * channel(p, 0);
        }
        const size_t at = static_cast<size_t>(cy) * (W / 2) + cx;
        ASSERT_EQ(got[W * H + at], 128 + ((sumB + (1 << 17)) >> 18)) << "Cb " << cx << "," << cy;
        ASSERT_EQ(got[W * H + W * H / 4 + at], 128 + ((sumR + (1 << 17)) >> 18)) << "Cr " << cx << "," << cy;
      }
  }
}

TEST(FfmpegEncoders, FindsNamesOnlyInTheNameColumn) {
  const std::string listing =
      "Encoders:\n"
      " V..... = Video\n"
      " ------\n"
      " V....D libx264rgb           libx264 H.264 / AVC / MPEG-4 AVC\n"
      " A..... aac                  AAC (Advanced Audio Coding)\n"
      " V.S... ffv1                 FFmpeg video codec #1\n";
  EXPECT_EQ(MissingEncoders(listing, {"aac", "ffv1"}), std::vector<std::string>{});
  // libx264 appears only inside the description of libx264rgb.
  EXPECT_EQ(MissingEncoders(listing, {"libx264", "flac"}), (std::vector<std::string>{"libx264", "flac"}));
}

// The encoder against stand-ins for ffmpeg: one that never reads (the watchdog ends it), one
// that reports a full disk and waits (the report ends it at once, without the watchdog).
TEST(FfmpegEncoderRun, StuckOrFullDiskEndsTheWriteWithTheCause) {
  std::signal(SIGPIPE, SIG_IGN);  // as capture does: a pipe whose reader has gone fails the write
  const std::vector<char> frame(4 << 20);  // more than the pipe holds
  const int16_t sound[4] = {};
  struct Case {
    const char* script;
    int stallSeconds;
    int writeErrno;
    const char* says;
  } cases[] = {
      {"exec sleep 60", 1, 0, "no progress for 1 s"},
      {"echo 'av_interleaved_write_frame(): No space left on device' >&2; exec sleep 60", 60, ENOSPC, ""},
      {"echo 'Error opening output file: Permission denied' >&2; exit 1", 60, 0, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const volatile std::sig_atomic_t stop = 0;
    FfmpegEncoder encoder;
    encoder.SetStallSeconds(c.stallSeconds);
    std::string error;
    ASSERT_TRUE(encoder.Start({"/bin/sh", "-c", c.script}, "/nonexistent", &stop, &error)) << error;
    const pid_t pid = encoder.Pid();
    EXPECT_FALSE(encoder.Write(frame.data(), frame.size(), sound, sizeof sound, &error));
    EXPECT_EQ(encoder.WriteErrno(), c.writeErrno);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(encoder.Stopped());
    EXPECT_NE(kill(pid, 0), 0) << "the stand-in is still running";
  }
}

// Once stopped, a write that ffmpeg does not take is given up (and not failed) after a moment.
TEST(FfmpegEncoderRun, StopGivesUpAFrameNotTaken) {
  const std::vector<char> frame(4 << 20);
  const volatile std::sig_atomic_t stop = 1;
  FfmpegEncoder encoder;
  std::string error;
  ASSERT_TRUE(encoder.Start({"/bin/sh", "-c", "exec sleep 60"}, "/nonexistent", &stop, &error)) << error;
  EXPECT_FALSE(encoder.Write(frame.data(), frame.size(), nullptr, 0, &error));
  EXPECT_TRUE(encoder.Stopped());
  EXPECT_EQ(error, "");
  encoder.Kill();
}

// The descriptors open in this process.
std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  for (int fd = 0; fd < 1024; ++fd)
    if (fcntl(fd, F_GETFD) >= 0) fds.push_back(fd);
  return fds;
}

// Whichever of its pipes cannot be made, Start fails and leaves no descriptor open.
TEST(FfmpegEncoderRun, FailedStartLeaksNoDescriptor) {
  const std::vector<int> before = OpenDescriptors();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Descriptors below the limit that are free: 2 let the first pipe be made, 4 the second;
  // the limit is set so that the second or the third fails.
  for (const int freeWanted : {3, 5}) {
    SCOPED_TRACE(freeWanted);
    int limit = 0, free = 0;
    while (free < freeWanted) free += fcntl(limit++, F_GETFD) < 0;
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(limit);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const volatile std::sig_atomic_t stop = 0;
    FfmpegEncoder encoder;
    std::string error;
    const bool started = encoder.Start({"/bin/true"}, "/nonexistent", &stop, &error);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(started);
    EXPECT_NE(error.find("Too many open files"), std::string::npos) << error;
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

TEST(CaptureOptions, FractionalRatesAndDefaults) {
  CaptureOptions o;
  std::string error;
  ASSERT_TRUE(ParseCaptureOptions({"--fps", "60000/1001", "show.MP4"}, &o, &error)) << error;
  EXPECT_EQ(o.fps.num, 60000);
  EXPECT_EQ(o.fps.den, 1001);
  EXPECT_EQ(o.kind, OutputKind::MP4);
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.preset, DEFAULT_PRESET);
  for (const char* bad : {"0", "241", "1/2", "60/", "/1", "-5", "6O"})
    EXPECT_FALSE(ParseCaptureOptions({"--fps", bad, "x.mp4"}, &o, &error)) << bad;
}

// --size takes WxH in even pixels and stands instead of --scale; its default is the scale's size.
TEST(CaptureOptions, SizeOrScale) {
  CaptureOptions o;
  std::string error;
  ASSERT_TRUE(ParseCaptureOptions({"--scale=3", "x.mp4"}, &o, &error)) << error;
  EXPECT_FALSE(o.sized);
  EXPECT_EQ(o.width, 1920);
  EXPECT_EQ(o.height, 1440);
  ASSERT_TRUE(ParseCaptureOptions({"--size", "1920x1080", "--frame", "30", "p.png"}, &o, &error)) << error;
  EXPECT_TRUE(o.sized);
  EXPECT_EQ(o.width, 1920);
  EXPECT_EQ(o.height, 1080);
  for (const char* bad : {"1920", "1921x1080", "1920x1081", "8x8", "7682x4320", "1920X1080", "x1080", "-1920x1080"})
    EXPECT_FALSE(ParseCaptureOptions({"--size", bad, "x.mp4"}, &o, &error)) << bad;
  EXPECT_FALSE(ParseCaptureOptions({"--size", "1920x1080", "--scale", "2", "x.mp4"}, &o, &error));
  EXPECT_NE(error.find("choose one"), std::string::npos) << error;
  EXPECT_FALSE(ParseCaptureOptions({"--size", "1920x1080", "--sheet", "s.png"}, &o, &error));
}

// Placing the frame on a screen: where the fit is a whole scale, the same blocks ScaleNearest
// makes, at the centre; where it is not, every source pixel still lands as one solid block of
// the nearest-sampled width, in order, and the bars are black.
TEST(FrameConvert, PlaceOnScreenAsTheProgramsDo) {
  const int w = 8, h = 6;
  std::vector<uint32_t> src(w * h);
  for (int i = 0; i < w * h; ++i) src[i] = 0x010101u * static_cast<uint32_t>(i + 1);

  std::vector<uint32_t> whole(24 * 14), scaled(16 * 12);
  PlaceOnScreen(src.data(), w, h, 24, 14, whole.data());  // 2x (16x12) fills 16/18.7 = 86%: at (4, 1)
  ScaleNearest(src.data(), w, h, 2, scaled.data());
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool inside = x >= 4 && x < 20 && y >= 1 && y < 13;
      ASSERT_EQ(whole[y * 24 + x], inside ? scaled[(y - 1) * 16 + x - 4] : 0u) << x << "," << y;
    }

  std::vector<uint32_t> odd(30 * 11);
  PlaceOnScreen(src.data(), w, h, 30, 11, odd.data());  // 1x fills 6/11: the fit, 14x11 at (8, 0)
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 8 && x < 22;
      const uint32_t want = inside ? src[(y * h / 11) * w + (x - 8) * w / 14] : 0u;
      ASSERT_EQ(odd[y * 30 + x], want) << x << "," << y;
    }
}

}  // namespace
