// The capture tool run as a user runs it, in a fresh folder holding the content: its pictures
// against the golden frames of the fixed-step harness.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/manifest.h"
#include "app/runner/fnv1a.h"
#include "app/runner/show_schedule.h"
#include "assets/picture_loader.h"
#include "content/built_content.h"
#include "show/show_support.h"

namespace {

using showtest::RunProgram;
using showtest::RunResult;
using showtest::ScratchDir;

std::string Capture() { return showtest::ProgramDir() + "/capture"; }

std::vector<std::string> ContentAnd(std::vector<std::string> names) {
  names.push_back(PACK_PATH);
  names.push_back(MUSIC_PATH);
  std::sort(names.begin(), names.end());
  return names;
}

// ffprobe's value of one entry (such as "stream=nb_frames") of the first stream of a kind;
// "stream=nb_read_frames" counts the frames by decoding them.
std::string Probe(const showtest::fs::path& file, const std::string& stream, const std::string& entry) {
  std::vector<std::string> args = {"-v", "error", "-select_streams", stream, "-show_entries", entry, "-of",
                                   "default=noprint_wrappers=1:nokey=1", file.string()};
  if (entry == "stream=nb_read_frames") args.insert(args.begin(), "-count_frames");
  const RunResult r = RunProgram("/usr/bin/ffprobe", args, file.parent_path(), {}, 60);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out.substr(0, r.out.find('\n'));
}

std::string FileText(const showtest::fs::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

// Sample frames of a 44-byte-header WAV file the tool wrote.
int64_t WavFrames(const showtest::fs::path& path) {
  return static_cast<int64_t>(showtest::fs::file_size(path) - 44) / 4;
}

Image LoadPng(const showtest::fs::path& path) {
  Image image;
  std::string reason;
  const std::vector<uint8_t> bytes = ReadBytes(path.string());
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), &image, &reason)) << path << ": " << reason;
  return image;
}

std::vector<uint32_t> Pixels(const showtest::fs::path& path) {
  const Image image = LoadPng(path);
  return std::vector<uint32_t>(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height);
}

// The presented-frame hash of golden frame `index` (tests/show/golden_frames.txt).
std::string GoldenFrameHash(int index) {
  std::ifstream in(std::string(INTRO_SOURCE_DIR) + "/tests/show/golden_frames.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word, kind, time, canvas, frame;
    int n = -1;
    if (fields >> word >> n >> kind >> time >> canvas >> frame && word == "frame" && n == index) return frame;
  }
  ADD_FAILURE() << "no golden frame " << index;
  return "";
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// --frame T at --scale 1 is the frame the harness records at T: the loading's first frame, the
// start's white flash and one from the middle of the show; the same frame at --scale 3 is each
// pixel as a 3x3 block.
TEST(CaptureFrame, IsTheHarnessFrameAtThatTime) {
  SKIP_WITHOUT_CONTENT();
  const FrameRate goldenRate{30, 1};  // the rate of the golden run
  ScratchDir dir("capture-frame");
  dir.LinkContent();
  for (int index : {0, 1501, 181}) {  // 181 (2 s) last: f.png then holds it
    const double t = TimeOfFrame(index, goldenRate);
    SCOPED_TRACE("frame " + std::to_string(index) + " at " + std::to_string(t) + " s");
    const RunResult r = RunProgram(
        Capture(), {"--fps", "30", "--scale", "1", "--force", "--frame", std::to_string(t), "f.png"}, dir.path, {}, 120);
    ASSERT_EQ(r.status, 0) << r.err;
    const Image image = LoadPng(dir.path / "f.png");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(Hex(Fnv1a(image.pixels, 640 * 480)), GoldenFrameHash(index))
        << "the capture differs from the golden frame; if GoldenFrames fails too and the change of the picture "
           "is intended, regenerate them as tests/show/golden_frames.txt says";
  }

  const RunResult r =
      RunProgram(Capture(), {"--fps", "30", "--scale", "3", "--frame", "2", "big.png"}, dir.path, {}, 120);
  ASSERT_EQ(r.status, 0) << r.err;
  const Image small = LoadPng(dir.path / "f.png"), big = LoadPng(dir.path / "big.png");
  ASSERT_EQ(big.width, 1920);
  ASSERT_EQ(big.height, 1440);
  int mismatches = 0;
  for (int y = 0; y < 1440; ++y)
    for (int x = 0; x < 1920; ++x) mismatches += big.pixels[y * 1920 + x] != small.pixels[(y / 3) * 640 + x / 3];
  EXPECT_EQ(mismatches, 0);

  // --size 1920x1080: the frame as a 1080p screen shows it, 2x at (320, 60), black around it.
  const RunResult wide =
      RunProgram(Capture(), {"--fps=30", "--size=1920x1080", "--frame", "2", "wide.png"}, dir.path, {}, 120);
  ASSERT_EQ(wide.status, 0) << wide.err;
  const Image w = LoadPng(dir.path / "wide.png");
  ASSERT_EQ(w.width, 1920);
  ASSERT_EQ(w.height, 1080);
  mismatches = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      const bool inside = x >= 320 && x < 1600 && y >= 60 && y < 1020;
      const uint32_t want = inside ? small.pixels[((y - 60) / 2) * 640 + (x - 320) / 2] : 0;
      mismatches += (w.pixels[y * 1920 + x] & 0xFFFFFF) != want;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{"big.png", PACK_PATH, MUSIC_PATH, "f.png", "wide.png"}));
}

// A 2-second range at 10 fps into a folder: 20 frames, the first the frame at --from, and
// 2 s of sound that is the longer run's sound from --from on, sample for sample.
TEST(CaptureVideo, RangeHasItsFramesAndTheSoundFromItsStart) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-range");
  dir.LinkContent();
  const std::vector<std::string> common = {"--fps", "10", "--scale", "1"};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), common.begin(), common.end());
    const RunResult r = RunProgram(Capture(), args, dir.path, {}, 300);
    EXPECT_EQ(r.status, 0) << r.err;
  };
  run({"--from", "10", "--to", "12", "range/"});
  run({"--from", "9", "--to", "12", "longer/"});
  run({"--frame", "10", "at10.png"});

  std::vector<std::string> frames;
  for (const auto& e : showtest::fs::directory_iterator(dir.path / "range")) frames.push_back(e.path().filename());
  std::sort(frames.begin(), frames.end());
  ASSERT_EQ(frames.size(), 21u);
  EXPECT_EQ(frames.front(), "frame_000000.png");
  EXPECT_EQ(frames[19], "frame_000019.png");
  EXPECT_EQ(frames.back(), "sound.wav");
  EXPECT_TRUE(Pixels(dir.path / "range/frame_000000.png") == Pixels(dir.path / "at10.png"))
      << "the first frame is not the frame at --from";
  EXPECT_TRUE(Pixels(dir.path / "range/frame_000000.png") == Pixels(dir.path / "longer/frame_000010.png"))
      << "the first frame is not the longer run's frame at that time";

  // 2 s at 44100 Hz, within one frame (4410 samples) of the 20 frames' length: here exactly.
  const FrameRate rate{10, 1};
  const int64_t first = FrameAtTime(10, rate), end = FrameAtTime(12, rate);
  EXPECT_EQ(WavFrames(dir.path / "range/sound.wav"), SamplesBefore(end, rate) - SamplesBefore(first, rate));
  const std::string range = FileText(dir.path / "range/sound.wav"), longer = FileText(dir.path / "longer/sound.wav");
  const size_t skip = static_cast<size_t>(SamplesBefore(first, rate) - SamplesBefore(FrameAtTime(9, rate), rate)) * 4;
  ASSERT_EQ(longer.size(), range.size() + skip);
  EXPECT_TRUE(range.compare(44, std::string::npos, longer, 44 + skip, std::string::npos) == 0)
      << "the range's sound is not the longer run's from --from on";
}

// The same range as H.264 + AAC: 20 frames and 2 s of sound in the file, and two runs give the
// same bytes; the lossless form as well.
TEST(CaptureVideo, VideoFilesHaveTheRangeAndAreTheSameOnEveryRun) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-video");
  dir.LinkContent();
  for (const char* name : {"a.mp4", "b.mp4"}) {
    const RunResult r =
        RunProgram(Capture(), {"--fps", "10", "--scale", "1", "--from", "10", "--to", "12", name}, dir.path, {}, 300);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  for (const char* name : {"a.mkv", "b.mkv"}) {
    const RunResult r = RunProgram(Capture(), {"--fps", "10", "--scale", "1", "--lossless", "--from", "10", "--to",
                                               "11", name},
                                   dir.path, {}, 300);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(Probe(dir.path / "a.mp4", "v", "stream=codec_name"), "h264");
  EXPECT_EQ(Probe(dir.path / "a.mp4", "v", "stream=nb_frames"), "20");
  EXPECT_EQ(Probe(dir.path / "a.mp4", "a", "stream=codec_name"), "aac");
  EXPECT_NEAR(std::stod(Probe(dir.path / "a.mp4", "a", "stream=duration")), 2.0, 0.1);
  EXPECT_EQ(Probe(dir.path / "a.mkv", "v", "stream=codec_name"), "ffv1");
  EXPECT_EQ(Probe(dir.path / "a.mkv", "a", "stream=codec_name"), "flac");
  EXPECT_TRUE(FileText(dir.path / "a.mp4") == FileText(dir.path / "b.mp4")) << "two runs differ";
  // A finished video has the mode of any new file of the user's, not the private one of its
  // temporary name.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat((dir.path / "a.mp4").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  EXPECT_TRUE(FileText(dir.path / "a.mkv") == FileText(dir.path / "b.mkv")) << "two lossless runs differ";
  EXPECT_EQ(dir.Listing(), ContentAnd({"a.mkv", "a.mp4", "b.mkv", "b.mp4"}));
}

// FNV-1a 64 of the whole show's sound.wav at 5000/1001 fps: the sound is the same on every
// machine (the MP3 decoder is chosen by name, the mixer is integer and float code without
// library calls), so any change of it is a change of the soundtrack, the mixer or the music's
// timing. When intended, regenerate it on purpose:
//   cd build/show && ./capture --fps 5000/1001 --scale 1 all/   (then FNV-1a of all/sound.wav)
constexpr uint64_t GOLDEN_SOUND = 0x0a8b53b5d3d4689full;

// The whole show at a fractional rate: the frames run on through the music's closing fade (the
// last picture held), and the sound is as long as the frames to the sample and its golden bytes.
TEST(CaptureVideo, FractionalRateKeepsSoundAndFramesEqualOverTheWholeShow) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-whole");
  dir.LinkContent();
  const RunResult r = RunProgram(Capture(), {"--fps", "5000/1001", "--scale", "1", "all/"}, dir.path, {}, 600);
  ASSERT_EQ(r.status, 0) << r.err;
  const FrameRate rate{5000, 1001};
  int64_t frames = 0;
  for (const auto& e : showtest::fs::directory_iterator(dir.path / "all")) frames += e.path().extension() == ".png";
  EXPECT_GT(frames, LoadingFrames(rate) + MainLoopFrames(rate)) << "no frames for the closing fade";
  EXPECT_LT(rate.Seconds(frames - LoadingFrames(rate) - MainLoopFrames(rate)), 1.0);
  EXPECT_EQ(WavFrames(dir.path / "all/sound.wav"), SamplesBefore(frames, rate));
  const std::string sound = FileText(dir.path / "all/sound.wav");
  EXPECT_EQ(Hex(Fnv1a(FNV1A_START, sound.data(), sound.size())), Hex(GOLDEN_SOUND))
      << "the captured sound changed; if the soundtrack or a cue was changed on purpose, regenerate GOLDEN_SOUND "
         "as the comment above it says";
}

// A contact sheet of the first six seconds: the loading at -2 s, 0 s and 5 s in one row, each
// thumbnail the frame at its time halved.
TEST(CaptureSheet, ShowsTheFramesAtItsTimes) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-sheet");
  dir.LinkContent();
  const RunResult sheet = RunProgram(Capture(), {"--fps", "10", "--to", "6", "--sheet", "s.png"}, dir.path, {}, 300);
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  const RunResult frame = RunProgram(Capture(), {"--fps", "10", "--scale", "1", "--frame", "5", "f.png"}, dir.path, {}, 300);
  ASSERT_EQ(frame.status, 0) << frame.err;
  const Image s = LoadPng(dir.path / "s.png"), f = LoadPng(dir.path / "f.png");
  ASSERT_EQ(s.width, 12 + 4 * (320 + 12));
  ASSERT_GT(s.height, 240 + 2 * 12);
  ASSERT_LT(s.height, 2 * 240);
  const int left = 12 + 2 * (320 + 12), top = 12;  // the third cell
  int off = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t* p = f.pixels + (2 * y) * 640 + 2 * x;
      for (int shift = 0; shift < 24; shift += 8) {
        const int mean = (((p[0] >> shift) & 255) + ((p[1] >> shift) & 255) + ((p[640] >> shift) & 255) +
                          ((p[641] >> shift) & 255) + 2) / 4;
        off += static_cast<int>((s.pixels[(top + y) * s.width + left + x] >> shift) & 255) != mean;
      }
    }
  EXPECT_EQ(off, 0);
}

// Starts capture with args in dir (output to /dev/null) and waits until its hidden video file
// beside `output` has at least `bytes`: ffmpeg is then writing. The pid, or -1 if the capture
// ended or did not begin within two minutes (it is then killed).
pid_t StartCaptureUntilWriting(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& output,
                               int64_t bytes) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>("capture")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(Capture().c_str(), argv.data());
    _exit(127);
  }
  auto hiddenSize = [&]() -> int64_t {
    for (const auto& e : showtest::fs::directory_iterator(dir.path))
      if (e.path().filename().string().rfind("." + output + ".capture-", 0) == 0) {
        std::error_code ignored;
        return static_cast<int64_t>(showtest::fs::file_size(e.path(), ignored));
      }
    return -1;
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (hiddenSize() < bytes && std::chrono::steady_clock::now() < limit && waitpid(pid, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (hiddenSize() >= bytes) return pid;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ctrl+C, SIGTERM or SIGHUP in the middle of a video: the file holds what was written and
// plays; no temporary file stays. A second signal ends the capture at once, keeping nothing.
TEST(CaptureVideo, StopSignalKeepsAPlayableFileAndASecondEndsAtOnce) {
  SKIP_WITHOUT_CONTENT();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir("capture-interrupt");
    dir.LinkContent();
    const pid_t pid = StartCaptureUntilWriting(dir, {"--fps", "10", "--scale", "1", "x.mp4"}, "x.mp4", 4096);
    ASSERT_GT(pid, 0) << "the capture did not begin its video";
    kill(pid, signal);
    EXPECT_EQ(ExitStatus(pid), 130);
    EXPECT_EQ(dir.Listing(), ContentAnd({"x.mp4"}));
    EXPECT_GE(std::stoi(Probe(dir.path / "x.mp4", "v", "stream=nb_frames")), 1);
    EXPECT_EQ(Probe(dir.path / "x.mp4", "a", "stream=codec_name"), "aac");
  }
  ScratchDir dir("capture-interrupt-twice");
  dir.LinkContent();
  const pid_t pid = StartCaptureUntilWriting(dir, {"--fps", "10", "--scale", "1", "x.mp4"}, "x.mp4", 4096);
  ASSERT_GT(pid, 0) << "the capture did not begin its video";
  kill(pid, SIGTERM);
  kill(pid, SIGINT);  // another signal: two of a kind sent at once may arrive as one
  EXPECT_EQ(ExitStatus(pid), 130);
  EXPECT_EQ(dir.Listing(), ContentAnd({}));
}

// ffmpeg takes its inputs in order of time: at 60 fps lossless, a frame written with only its
// own sound deadlocked. Each rate, for both encoders, over a range from the loading into the
// show: every frame, and the range's sound.
TEST(CaptureVideo, NoRateOrEncoderDeadlocks) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-rates");
  dir.LinkContent();
  for (const char* fps : {"24", "30", "50", "60", "60000/1001"}) {
    for (const bool lossless : {true, false}) {
      const std::string name = lossless ? "x.mkv" : "x.mp4";
      SCOPED_TRACE(std::string(fps) + " fps " + name);
      std::vector<std::string> args = {"--fps", fps, "--scale", "1", "--from", "-0.25", "--to", "0.25", "--force"};
      if (lossless) args.push_back("--lossless");
      args.push_back(name);
      const RunResult r = RunProgram(Capture(), args, dir.path, {}, 120);
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string rate = fps;
      const size_t slash = rate.find('/');
      const FrameRate f{std::stoll(rate.substr(0, slash)), slash == std::string::npos ? 1 : std::stoll(rate.substr(slash + 1))};
      const int64_t frames = FrameAtTime(0.25, f) - FrameAtTime(-0.25, f);
      // Matroska keeps no frame count: the frames are counted.
      EXPECT_EQ(Probe(dir.path / name, "v", "stream=nb_read_frames"), std::to_string(frames));
      EXPECT_NEAR(std::stod(Probe(dir.path / name, "a", "format=duration")), 0.5, 0.1);
    }
  }
}

// Unmounts at the end of the scope what the test mounted.
struct Mounted {
  std::string path;
  ~Mounted() {
    if (!path.empty()) umount(path.c_str());
  }
};

// A full disk, for every kind of output: one line naming the disk, no partial file, and the
// capture ends (ffmpeg's failed writes end it, they do not hang it). As root (CI) on a small
// tmpfs mounted for the test; otherwise under a file-size limit, which fails writes the same
// way (EFBIG) and is named as such.
TEST(CaptureVideo, FullDiskIsOneLineAndLeavesNothing) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-full");
  dir.LinkContent();
  showtest::fs::create_directory(dir.path / "small");
  Mounted mounted;
  if (geteuid() == 0 && mount("tmpfs", (dir.path / "small").c_str(), "tmpfs", 0, "size=128k") == 0)
    mounted.path = (dir.path / "small").string();
  const bool tmpfs = !mounted.path.empty();
  // The limit leaves room for the show's own files (data/, 700 KB) but not for the video.
  const rlim_t limit = 2 << 20;
  struct Case {
    std::vector<std::string> args;
    bool limited;  // fills a file-size limit too (a single picture may not)
  } cases[] = {
      {{"--to", "20", "--lossless", "small/x.mkv"}, true},
      {{"--to", "20", "--scale", "6", "small/x.mp4"}, true},
      {{"--to", "20", "--scale", "4", "small/f/"}, true},
      {{"--scale", "6", "--frame", "30", "small/x.png"}, false},
      {{"--to", "11", "--sheet", "small/s.png"}, false},
  };
  for (const Case& c : cases) {
    if (!tmpfs && !c.limited) continue;
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {"--fps", "10"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (!tmpfs) {
      rlimit lowered = before;
      lowered.rlim_cur = limit;
      setrlimit(RLIMIT_FSIZE, &lowered);  // inherited by the capture
    }
    const RunResult r = RunProgram(Capture(), args, dir.path, {}, 120);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string says =
        tmpfs ? "the disk is full (tmpfs mounted at " + mounted.path + ")" : std::string("file-size limit");
    // One line, after any progress reports (a file-size limit takes a while to reach).
    std::vector<std::string> lines;
    std::istringstream text(r.err);
    for (std::string line; std::getline(text, line);)
      if (line.find("x real time") == std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("capture: ", 0), 0u) << r.err;
    EXPECT_NE(lines[0].find(c.args.back() + ": "), std::string::npos) << r.err;
    EXPECT_NE(lines[0].find(says), std::string::npos) << r.err;
    EXPECT_NE(lines[0].find(c.args.back().back() == 'g' ? "nothing was written" : "removed"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& e : showtest::fs::directory_iterator(dir.path / "small")) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

// A capture killed outright leaves its hidden partial file; the next capture into that folder
// removes it, but not the partial file of a capture still running (it holds a lock on it).
TEST(CaptureVideo, KilledCapturesPartialFileIsRemovedByTheNext) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-stale");
  dir.LinkContent();
  const pid_t killed = StartCaptureUntilWriting(dir, {"--fps", "10", "--scale", "1", "old.mp4"}, "old.mp4", 4096);
  ASSERT_GT(killed, 0) << "the capture did not begin its video";
  kill(killed, SIGKILL);
  EXPECT_EQ(ExitStatus(killed), 128 + SIGKILL);
  std::vector<std::string> stale;
  for (const std::string& name : dir.Listing())
    if (name.rfind(".old.mp4.capture-", 0) == 0) stale.push_back(name);
  ASSERT_EQ(stale.size(), 1u);

  const showtest::fs::path running = dir.path / ".run.mp4.capture-AbC123";
  const int held = open(running.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const RunResult r = RunProgram(Capture(), {"--fps", "10", "--scale", "1", "--to", "-3.5", "new.mp4"}, dir.path, {}, 120);
  close(held);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("removed " + (dir.path / stale[0]).string()), std::string::npos) << r.err;
  EXPECT_EQ(dir.Listing(), ContentAnd({".run.mp4.capture-AbC123", "new.mp4"}));
}

// An existing output, a link or a link to nothing is refused with the option that replaces it;
// --force replaces the file, and a link itself, never what it points to.
TEST(CaptureOutput, ExistingFileOrLinkIsReplacedOnlyWithForce) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("capture-existing");
  dir.LinkContent();
  std::ofstream(dir.path / "x.png") << "mine";
  std::ofstream(dir.path / "target") << "theirs";
  showtest::fs::create_symlink("target", dir.path / "l.png");
  showtest::fs::create_symlink("nowhere", dir.path / "d.png");
  for (const char* name : {"x.png", "l.png", "d.png"}) {
    SCOPED_TRACE(name);
    const RunResult r = RunProgram(Capture(), {"--frame", "-3", name}, dir.path, {}, 60);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(FileText(dir.path / "x.png"), "mine");
  for (const char* name : {"x.png", "l.png"}) {
    const RunResult r = RunProgram(Capture(), {"--force", "--scale", "1", "--frame", "-3", name}, dir.path, {}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LoadPng(dir.path / name).width, 640);
  }
  EXPECT_FALSE(showtest::fs::is_symlink(dir.path / "l.png"));
  EXPECT_EQ(FileText(dir.path / "target"), "theirs");
}

// Each refusal: status 2 for the command line, 1 for what the machine lacks; one line naming
// the problem; nothing written. ffmpeg on PATH is replaced by a stand-in where that matters.
TEST(CaptureRefusals, SayWhyInOneLineAndLeaveNothing) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir tools("capture-fake-ffmpeg");
  {
    std::ofstream fake(tools.path / "ffmpeg");
    fake << "#!/bin/sh\necho ' V....D libx265              libx265 H.265'\necho ' A..... aac  AAC'\n";
  }
  showtest::fs::permissions(tools.path / "ffmpeg", showtest::fs::perms::owner_all);
  const std::string noX264Path = tools.path.string() + ":/usr/bin:/bin";
  struct Case {
    std::vector<std::string> args;
    const char* path;  // PATH, or nullptr to keep it
    bool content;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"x.webm"}, nullptr, true, 2, "unknown kind of output"},
      {{"x.gif"}, nullptr, true, 2, "unknown kind of output"},
      {{"--lossless", "x.mp4"}, nullptr, true, 2, "need .mkv"},
      {{"--fps", "0", "x.mp4"}, nullptr, true, 2, "--fps 0"},
      {{"--from", "95", "x.mp4"}, nullptr, true, 2, "last frame"},
      {{"--frame", "-9", "x.png"}, nullptr, true, 2, "frames run from"},
      {{"missing/x.mp4"}, nullptr, true, 1, "does not exist"},
      {{"full/"}, nullptr, true, 1, "not empty"},
      {{"x.mp4"}, "/nonexistent", true, 1, "not on PATH"},
      {{"x.mp4"}, noX264Path.c_str(), true, 1, "cannot encode libx264"},
      {{"x.mp4"}, nullptr, false, 1, "data.pak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.says);
    ScratchDir dir("capture-refused");
    if (c.content) dir.LinkContent();
    showtest::fs::create_directory(dir.path / "full");
    std::ofstream(dir.path / "full/keep") << "x";
    const std::vector<std::string> before = dir.Listing();
    std::vector<std::pair<std::string, const char*>> env;
    if (c.path) env.push_back({"PATH", c.path});
    const RunResult r = RunProgram(Capture(), c.args, dir.path, env, 60);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("capture: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dir.Listing(), before);
  }
}

}  // namespace
