// capture: renders the show frame-exactly (virtual clock, offline sound) to a video, a folder
// of PNG frames, a single frame or a contact sheet. `capture --help` prints the command line;
// capture_options.cpp holds it. Everything that can be checked is checked before the show
// starts: the command line, the content in the working folder, the output's folder and, for
// videos, ffmpeg and its encoders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/manifest.h"
#include "app/runner/headless_show.h"
#include "app/runner/show_schedule.h"
#include "app/show_constants.h"
#include "launch/show_files.h"
#include "tools/capture_options.h"
#include "tools/capture_progress.h"
#include "tools/contact_sheet.h"
#include "tools/ffmpeg_encoder.h"
#include "tools/frame_convert.h"
#include "tools/gentle_frames.h"
#include "tools/picture_files.h"

namespace {

constexpr int FRAME_W = 640, FRAME_H = 480;
// The sheet's loading frame: halfway through the loading.
constexpr double LOADING_SHEET_TIME = 2.0;

volatile std::sig_atomic_t interrupted = 0;

// What a second Ctrl+C must undo before the tool ends at once: the encoder and its unfinished
// file (set while they exist).
volatile pid_t runningEncoder = -1;
char unfinishedFile[4096];

void OnInterrupt(int) {
  if (!interrupted) {
    interrupted = 1;  // the first stops the show after the frame in hand, keeping what is written
    return;
  }
  if (runningEncoder > 0) kill(runningEncoder, SIGKILL);
  if (unfinishedFile[0]) unlink(unfinishedFile);
  _exit(130);
}

void CatchInterrupts() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, OnInterrupt);
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe to ffmpeg is an error to report, not a death
  // Past the file-size limit (ulimit -f) a write fails with EFBIG, reported like a full disk,
  // instead of the process dying; ffmpeg inherits this.
  std::signal(SIGXFSZ, SIG_IGN);
}

[[noreturn]] void Fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "capture: %s\n", message.c_str());
  std::exit(status);
}

// The show starts up from the working folder; without its content it would stop only after
// the output was begun.
void CheckContent() {
  for (const char* name : {PACK_PATH, MUSIC_PATH})
    if (access(name, R_OK) != 0)
      Fail(std::string(name) + ": " + std::strerror(errno) + " (run capture in the folder holding the show's " +
           "content, such as build/show)");
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder must exist and take a new file: tried with a file created and removed at once.
void CheckWritableFolder(const std::string& folder, const std::string& forWhat) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    Fail(forWhat + ": the folder " + folder + " does not exist");
  std::string probe = folder + "/.capture-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) Fail(forWhat + ": cannot write in " + folder + ": " + std::strerror(errno));
  close(fd);
  unlink(probe.c_str());
}

// An existing file, or a link (even one to nothing), is the user's: replaced only with --force.
void CheckOutputFile(const std::string& path, bool force) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(path + ": is a folder");
  if (!force && lstat(path.c_str(), &st) == 0)
    Fail(path + (S_ISLNK(st.st_mode) ? ": a link of that name exists" : ": the file exists") +
         " (capture --force replaces it)");
  CheckWritableFolder(FolderOf(path), path);
}

// The file system holding `folder`: its mount point and what is mounted there (a device, or
// tmpfs), as the user's tools name it.
std::string DiskOf(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  std::string mount = real ? real : folder;
  std::free(real);
  struct stat st, up;
  if (stat(mount.c_str(), &st) != 0) return mount;
  while (mount != "/" && stat(FolderOf(mount).c_str(), &up) == 0 && up.st_dev == st.st_dev) mount = FolderOf(mount);
  // /proc/self/mounts: "source mountpoint type options 0 0", blanks in names written as \040.
  std::ifstream mounts("/proc/self/mounts");
  std::string source, line;
  while (std::getline(mounts, line)) {
    std::string fields[2];
    size_t at = 0;
    for (std::string& f : fields) {
      const size_t end = std::min(line.find(' ', at), line.size());
      f = line.substr(at, end - at);
      at = end + 1;
    }
    for (size_t p; (p = fields[1].find("\\040")) != std::string::npos;) fields[1].replace(p, 4, " ");
    if (fields[1] == mount) source = fields[0];  // the last mount there is the one seen
  }
  return source.empty() ? mount : source + " mounted at " + mount;
}

// The one line for a write that failed: a full disk or the file-size limit named as such, and
// what became of the output; anything else as the write reported it.
std::string WriteFailure(const std::string& output, int errorNumber, const std::string& error,
                         const char* whatBecame) {
  if (errorNumber == ENOSPC) {
    const std::string file = output.back() == '/' ? output.substr(0, output.size() - 1) : output;
    return output + ": the disk is full (" + DiskOf(FolderOf(file)) + "); " + whatBecame;
  }
  if (errorNumber == EFBIG) return output + ": the file-size limit (ulimit -f) was reached; " + whatBecame;
  return error;
}

// A capture's unfinished video is a hidden file beside the output, ".NAME.capture-XXXXXX",
// locked while its capture runs. One whose lock nobody holds was left by a capture that was
// killed: it is removed by the next capture into that folder.
constexpr const char* PARTIAL_MARK = ".capture-";

void RemoveStalePartials(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    const size_t mark = name.rfind(PARTIAL_MARK);
    if (name[0] != '.' || mark == std::string::npos || name.size() != mark + std::strlen(PARTIAL_MARK) + 6) continue;
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        unlink(path.c_str()) == 0)
      std::fprintf(stderr, "capture: removed %s, left unfinished by a capture that was killed\n", path.c_str());
    close(fd);
  }
  closedir(dir);
}

HeadlessOptions ShowAt(FrameRate rate, bool withAudio) {
  HeadlessOptions h;
  h.fps = static_cast<int>(rate.num);
  h.fpsDen = static_cast<int>(rate.den);
  h.withLoading = true;  // frame indices then count from the loading's first frame
  h.withAudio = withAudio;
  return h;
}

std::string Seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", t);
  return text;
}

// The index of the frame at show time t, which must be one the show presents.
int64_t ShownFrameAt(double t, FrameRate rate, const char* option) {
  const int64_t first = 0, last = LoadingFrames(rate) + MainLoopFrames(rate) - 1;
  const int64_t frame = FrameAtTime(t, rate);
  if (frame < first || frame > last)
    Fail(std::string(option) + " " + Seconds(t) + ": the show's frames run from " +
         Seconds(TimeOfFrame(first, rate)) + " to " + Seconds(TimeOfFrame(last, rate)) + " at this frame rate", 2);
  return frame;
}

// The frame to write: the show's own, or its gentle form. The gentle frames depend on every
// frame before, so every shown frame must pass here, in order.
const uint32_t* Frame(const HeadlessFrame& f, FrameRate rate, GentleFrames* gentle) {
  return gentle ? gentle->Apply(f.frame, TimeOfFrame(f.index, rate)) : f.frame;
}

// Runs the show without its sound until the frames `wanted` (ascending indices) have been
// shown, handing each (gentle or not) to take; ends the tool if interrupted first, with
// nothing written.
void VisitFrames(FrameRate rate, bool gentle, const std::vector<int64_t>& wanted,
                 const std::function<void(const HeadlessFrame&)>& take) {
  CatchInterrupts();
  size_t next = 0;
  GentleFrames softener;
  HeadlessOptions h = ShowAt(rate, false);
  h.onFrame = [&](const HeadlessFrame& f) {
    if (interrupted || next == wanted.size()) return false;  // frames may come after the stop
    if (!f.frame) return true;
    HeadlessFrame written = f;
    written.frame = Frame(f, rate, gentle ? &softener : nullptr);
    if (f.index != wanted[next]) return true;
    take(written);
    return ++next < wanted.size();
  };
  RunHeadlessShow(h);
  if (next < wanted.size()) Fail("interrupted; nothing written", 130);
}

// The frame as the output wants it: each pixel an NxN block (--scale), or placed on a picture of
// --size as the programs place it on a screen.
void OutputPicture(const uint32_t* frame, const CaptureOptions& o, uint32_t* dst) {
  if (o.sized)
    PlaceOnScreen(frame, FRAME_W, FRAME_H, o.width, o.height, dst);
  else
    ScaleNearest(frame, FRAME_W, FRAME_H, o.scale, dst);
}

int CaptureFrame(const CaptureOptions& o) {
  const int64_t target = ShownFrameAt(o.frameTime, o.fps, "--frame");
  CheckOutputFile(o.output, o.force);
  std::vector<uint32_t> picture(static_cast<size_t>(o.width) * o.height);
  VisitFrames(o.fps, o.gentle, {target}, [&](const HeadlessFrame& f) { OutputPicture(f.frame, o, picture.data()); });
  std::string error;
  if (!WritePng(o.output, picture.data(), o.width, o.height, 6, &error))
    Fail(WriteFailure(o.output, errno, error, "nothing was written"));
  std::printf("capture: the frame at %s (frame %lld) written to %s\n",
              Seconds(TimeOfFrame(target, o.fps)).c_str(), static_cast<long long>(target), o.output.c_str());
  return 0;
}

// The frames a sheet shows: one from the loading, then every SHEET_STEP seconds of the show,
// then its last frame; those in [first, end) only.
constexpr double SHEET_STEP = 5.0;

int CaptureSheet(const CaptureOptions& o) {
  const int64_t loading = LoadingFrames(o.fps), last = loading + MainLoopFrames(o.fps) - 1;
  const int64_t first = o.fromGiven ? FrameAtTime(o.from, o.fps) : o.noLoading ? loading : 0;
  const int64_t end = o.toGiven ? FrameAtTime(o.to, o.fps) : last + 1;
  std::vector<int64_t> wanted;
  auto want = [&](int64_t frame) {
    if (frame >= first && frame < end && frame <= last && (wanted.empty() || wanted.back() < frame))
      wanted.push_back(frame);
  };
  want(FrameAtTime(-LOADING_SHEET_TIME, o.fps));
  for (int k = 0; FrameAtTime(k * SHEET_STEP, o.fps) <= last; ++k) want(FrameAtTime(k * SHEET_STEP, o.fps));
  want(last);
  if (wanted.empty()) Fail("--from and --to leave no frame for the sheet", 2);
  CheckOutputFile(o.output, o.force);
  std::vector<SheetCell> cells;
  VisitFrames(o.fps, o.gentle, wanted, [&](const HeadlessFrame& f) {
    char label[32];
    std::snprintf(label, sizeof label, "%.2f s", TimeOfFrame(f.index, o.fps));
    cells.push_back({label, Thumbnail(f.frame)});
  });
  int width = 0, height = 0;
  const std::vector<uint32_t> sheet = ComposeSheet(cells, &width, &height);
  std::string error;
  if (!WritePng(o.output, sheet.data(), width, height, 6, &error))
    Fail(WriteFailure(o.output, errno, error, "nothing was written"));
  std::printf("capture: a sheet of %zu frames written to %s\n", cells.size(), o.output.c_str());
  return 0;
}

// Where written frames go: a video through ffmpeg, or a folder of PNG frames and a WAV file.
// Nothing exists on disk before the first frame (the show's start-up may still fail and end
// the process), and Finish(false) removes whatever was made.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // False on failure (*error, WriteErrno()) or, for a video, when an interrupt gave up the
  // frame in hand (*error empty).
  virtual bool Write(const uint32_t* frame, const int16_t* audio, int64_t samples, std::string* error) = 0;
  // keep: leave what was written as a playable whole; otherwise remove it.
  virtual bool Finish(bool keep, std::string* error) = 0;
  // Frames in the output (after Finish(true): all it holds).
  virtual int64_t Frames() const = 0;
  // ENOSPC or EFBIG when a write failed for want of room; 0 otherwise.
  virtual int WriteErrno() const = 0;
};

// x264's quality setting: visually lossless on the show's pictures at the default preset.
constexpr const char* CRF = "20";

// How far the sound runs ahead of the video given to ffmpeg. ffmpeg takes its inputs in
// order of time, and before it takes a frame it wants sound up to that frame's time plus what
// its sound path holds back: its PCM reader takes 4096 samples at a time, the FLAC encoder
// 4608 (the AAC encoder 1024, plus as many of priming), about 0.2 s in all. It buffers only
// 8 frames of video meanwhile (0.13 s at 60 fps), so writing each frame with its own sound
// deadlocked at 60 fps: ffmpeg waited for sound, the tool for ffmpeg to take the frame. The
// tool therefore holds back this much of the video (640x480 frames, 1.2 MB each: 37 MB at
// 60 fps) and gives the sound at once.
constexpr double SOUND_LEAD_SECONDS = 0.5;

class VideoSink : public FrameSink {
 public:
  VideoSink(const CaptureOptions& o, std::string ffmpeg)
      : o_(o), ffmpeg_(std::move(ffmpeg)), lead_(static_cast<size_t>(std::ceil(o.fps.PerSecond() * SOUND_LEAD_SECONDS))) {}
  ~VideoSink() override {
    if (!temp_.empty()) {
      encoder_.Kill();
      unlink(temp_.c_str());
      close(lock_);
    }
  }

  bool Write(const uint32_t* frame, const int16_t* audio, int64_t samples, std::string* error) override {
    if (temp_.empty() && !Begin(error)) return false;
    // The sound goes to ffmpeg now, the frame once `lead_` more frames have come.
    const size_t audioBytes = static_cast<size_t>(samples) * 4;
    if (!encoder_.Write(nullptr, 0, audio, audioBytes, error)) return false;
    std::vector<uint32_t> copy;
    if (!spare_.empty()) {
      copy = std::move(spare_.back());
      spare_.pop_back();
    }
    copy.assign(frame, frame + FRAME_W * FRAME_H);
    held_.push_back({std::move(copy), audioBytes});
    return held_.size() <= lead_ || WriteHeld(error);
  }

  bool Finish(bool keep, std::string* error) override {
    if (temp_.empty()) return true;
    // The frames held back follow, after an interrupt too, while ffmpeg takes them; the sound
    // is all given, so its input ends as soon as it is written. A frame given up in the middle
    // is left cut short in the pipe, which ffmpeg drops; the frames after it cannot follow,
    // and neither can their sound.
    if (encoder_.Stopped()) held_.clear();
    encoder_.KeepAudio(audioGiven_ + HeldAudio());
    encoder_.EndAudio();
    while (keep && !held_.empty() && !encoder_.Stopped())
      if (!WriteHeld(error) && !encoder_.Stopped()) keep = false;
    if (encoder_.Stopped()) {
      held_.clear();
      keep = keep && frames_ > 0;
    }
    if (keep && !encoder_.Finish(error)) keep = false;
    if (keep && std::rename(temp_.c_str(), o_.output.c_str()) != 0) {
      *error = o_.output + ": " + std::strerror(errno);
      keep = false;
    }
    if (!keep) {
      encoder_.Kill();
      unlink(temp_.c_str());
    }
    close(lock_);
    runningEncoder = -1;
    unfinishedFile[0] = '\0';
    temp_.clear();
    return keep || error->empty();
  }

  int64_t Frames() const override { return frames_; }
  int WriteErrno() const override { return encoder_.WriteErrno(); }

 private:
  struct HeldFrame {
    std::vector<uint32_t> pixels;
    size_t audioBytes;
  };

  size_t HeldAudio() const {
    size_t bytes = 0;
    for (const HeldFrame& h : held_) bytes += h.audioBytes;
    return bytes;
  }

  // Converts and writes the oldest frame held back.
  bool WriteHeld(std::string* error) {
    HeldFrame& h = held_.front();
    bool ok;
    if (o_.lossless) {
      OutputPicture(h.pixels.data(), o_, scaled_.data());
      ok = encoder_.Write(scaled_.data(), scaled_.size() * 4, nullptr, 0, error);
    } else {
      if (o_.sized) {  // placed first, then converted pixel for pixel
        OutputPicture(h.pixels.data(), o_, scaled_.data());
        ScaleToYuv420(scaled_.data(), o_.width, o_.height, 1, yuv_.data());
      } else {
        ScaleToYuv420(h.pixels.data(), FRAME_W, FRAME_H, o_.scale, yuv_.data());
      }
      ok = encoder_.Write(yuv_.data(), yuv_.size(), nullptr, 0, error);
    }
    if (!ok) return false;
    ++frames_;
    audioGiven_ += h.audioBytes;
    spare_.push_back(std::move(h.pixels));
    held_.pop_front();
    return true;
  }

  // The file is made under a hidden, locked name in the output's folder and renamed when
  // complete.
  bool Begin(std::string* error) {
    const std::string folder = FolderOf(o_.output);
    std::string name = o_.output.substr(o_.output.find_last_of('/') + 1);
    std::string temp = folder + "/." + name + PARTIAL_MARK + "XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      *error = o_.output + ": " + std::strerror(errno);
      return false;
    }
    flock(fd, LOCK_EX);
    // mkstemp makes the file private (0600); the finished video gets the mode any new file
    // of the user's gets, so it can be shared or served like one.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    lock_ = fd;
    temp_ = temp;
    if (temp_.size() < sizeof unfinishedFile) std::memcpy(unfinishedFile, temp_.c_str(), temp_.size() + 1);
    const size_t pixels = static_cast<size_t>(o_.width) * o_.height;
    if (o_.lossless || o_.sized) scaled_.resize(pixels);
    if (!o_.lossless) yuv_.resize(pixels * 3 / 2);
    if (!encoder_.Start(FfmpegArgs(), temp_, &interrupted, error)) return false;
    runningEncoder = encoder_.Pid();
    return true;
  }

  std::vector<std::string> FfmpegArgs() const {
    const std::string size = std::to_string(o_.width) + "x" + std::to_string(o_.height);
    std::vector<std::string> a = {ffmpeg_, "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error",
                                  // Both inputs are fully described: no probing, which would wait
                                  // for seconds of one input while the other's pipe is full.
                                  "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo",
                                  "-pixel_format", o_.lossless ? "bgr0" : "yuv420p", "-video_size", size, "-framerate",
                                  std::to_string(o_.fps.num) + "/" + std::to_string(o_.fps.den), "-i", "pipe:3",
                                  "-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar", "44100",
                                  "-ac", "2", "-i", "pipe:4",
                                  "-map", "0:v", "-map", "1:a"};
    if (o_.lossless) {
      // FFV1 keeps the RGB pixels as they are; level 3 with slices encodes on several cores.
      a.insert(a.end(), {"-c:v", "ffv1", "-level", "3", "-slices", "4", "-g", "1", "-c:a", "flac"});
    } else {
      // The frames arrive as BT.709 YUV (ScaleToYuv420) and are tagged so.
      a.insert(a.end(), {"-c:v", "libx264", "-preset", o_.preset, "-crf", CRF, "-colorspace", "bt709", "-color_primaries", "bt709",
                         "-color_trc", "bt709", "-color_range", "tv", "-c:a", "aac", "-b:a", "192k"});
    }
    // Upload sites start playing sooner with the index at the front.
    if (o_.kind == OutputKind::MP4) a.insert(a.end(), {"-movflags", "+faststart"});
    // The warning travels with the file, where players and upload sites show it.
    const std::string warning = std::string("Warning: ") + FLASH_WARNING + ".";
    a.insert(a.end(), {"-metadata", std::string("title=") + WINDOW_TITLE + " (" + FLASH_WARNING + ")", "-metadata",
                       "comment=" + warning +
                           (o_.gentle ? " Gentle version: every flash beyond three a second is softened." : "")});
    // No dates, random identifiers or version strings: the same input gives the same bytes.
    a.insert(a.end(), {"-fflags", "+bitexact", "-map_metadata", "-1", "-f",
                       o_.kind == OutputKind::MP4 ? "mp4" : "matroska", "-y", temp_});
    return a;
  }

  const CaptureOptions& o_;
  std::string ffmpeg_;
  std::string temp_;
  int lock_ = -1;  // the hidden file, locked while this capture runs
  size_t lead_;
  std::deque<HeldFrame> held_;
  std::vector<std::vector<uint32_t>> spare_;  // buffers of frames written, reused
  int64_t frames_ = 0;
  size_t audioGiven_ = 0;  // sound bytes of the frames written
  std::vector<uint32_t> scaled_;
  std::vector<uint8_t> yuv_;
  FfmpegEncoder encoder_;
};

class FolderSink : public FrameSink {
 public:
  explicit FolderSink(const CaptureOptions& o) : o_(o), folder_(o.output.substr(0, o.output.size() - 1)) {}
  ~FolderSink() override {
    std::string ignored;
    if (begun_) Finish(false, &ignored);
  }

  bool Write(const uint32_t* frame, const int16_t* audio, int64_t samples, std::string* error) override {
    if (!begun_ && !Begin(error)) return Failed();
    OutputPicture(frame, o_, scaled_.data());
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(frames_));
    // zlib level 1: a frame folder is for further work, not for keeping; it writes about 3x
    // faster than the default and the files are about a fifth larger.
    if (!WritePng(folder_ + name, scaled_.data(), o_.width, o_.height, 1, error)) return Failed();
    ++frames_;
    return sound_.Append(audio, samples, error) || Failed();
  }

  bool Finish(bool keep, std::string* error) override {
    if (!begun_) return true;
    begun_ = false;
    if (keep && sound_.Close(error)) return true;
    if (keep) Failed();
    std::string ignored;
    sound_.Close(&ignored);
    for (int64_t i = 0; i < frames_; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(i));
      unlink((folder_ + name).c_str());
    }
    unlink((folder_ + "/sound.wav").c_str());
    if (created_) rmdir(folder_.c_str());
    return !keep;
  }

  int64_t Frames() const override { return frames_; }
  int WriteErrno() const override { return writeErrno_; }

 private:
  // Notes why a write failed (errno as the failed call left it).
  bool Failed() {
    if (errno == ENOSPC || errno == EFBIG) writeErrno_ = errno;
    return false;
  }

  bool Begin(std::string* error) {
    created_ = mkdir(folder_.c_str(), 0777) == 0;
    if (!created_ && errno != EEXIST) {
      *error = folder_ + ": " + std::strerror(errno);
      return false;
    }
    begun_ = true;
    scaled_.resize(static_cast<size_t>(o_.width) * o_.height);
    return sound_.Open(folder_ + "/sound.wav", error);
  }

  const CaptureOptions& o_;
  std::string folder_;
  bool begun_ = false, created_ = false;
  int64_t frames_ = 0;
  int writeErrno_ = 0;
  std::vector<uint32_t> scaled_;
  WavWriter sound_;
};

// The folder must be new (in a writable folder) or empty and writable.
void CheckFrameFolder(const std::string& output) {
  const std::string folder = output.substr(0, output.size() - 1);
  struct stat st;
  if (folder.empty()) Fail("/: not a folder for frames");
  if (stat(folder.c_str(), &st) != 0) {
    CheckWritableFolder(FolderOf(folder), output);
    return;
  }
  if (!S_ISDIR(st.st_mode)) Fail(output + ": exists and is not a folder");
  DIR* dir = opendir(folder.c_str());
  if (!dir) Fail(output + ": " + std::strerror(errno));
  bool empty = true;
  while (const dirent* e = readdir(dir)) empty = empty && (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."));
  closedir(dir);
  if (!empty) Fail(output + ": the folder is not empty; frames go into a new or empty one");
  CheckWritableFolder(folder, output);
}

// ffmpeg must be there and able to encode what the output needs.
std::string CheckFfmpeg(const CaptureOptions& o) {
  const std::string ffmpeg = FindOnPath("ffmpeg");
  if (ffmpeg.empty()) Fail("ffmpeg is needed for " + o.output + " but is not on PATH (install the ffmpeg package)");
  std::string listing, error;
  if (!ReadProgramOutput({ffmpeg, "-hide_banner", "-encoders"}, &listing, &error))
    Fail("cannot list ffmpeg's encoders: " + error);
  const std::vector<std::string> wanted =
      o.lossless ? std::vector<std::string>{"ffv1", "flac"} : std::vector<std::string>{"libx264", "aac"};
  const std::vector<std::string> missing = MissingEncoders(listing, wanted);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    Fail(ffmpeg + " cannot encode " + names + ", needed for " + o.output);
  }
  return ffmpeg;
}

int CaptureVideo(const CaptureOptions& o) {
  const FrameRate rate = o.fps;
  const int64_t loading = LoadingFrames(rate), shownEnd = loading + MainLoopFrames(rate);
  const int64_t first = o.fromGiven ? FrameAtTime(o.from, rate) : o.noLoading ? loading : 0;
  if (first < 0)
    Fail("--from " + Seconds(o.from) + ": the loading's first frame is at " + Seconds(TimeOfFrame(0, rate)) +
             " at this frame rate", 2);
  if (first >= shownEnd)
    Fail("--from " + Seconds(o.from) + ": the show's last frame is at " + Seconds(TimeOfFrame(shownEnd - 1, rate)),
         2);
  int64_t end = o.toGiven ? FrameAtTime(o.to, rate) : std::numeric_limits<int64_t>::max();
  if (end <= first) Fail("--from and --to leave no frame at this frame rate", 2);

  std::string ffmpeg;
  if (o.kind == OutputKind::FOLDER) {
    CheckFrameFolder(o.output);
  } else {
    CheckOutputFile(o.output, o.force);
    ffmpeg = CheckFfmpeg(o);
    RemoveStalePartials(FolderOf(o.output));
  }
  CatchInterrupts();

  std::unique_ptr<FrameSink> sink;
  if (o.kind == OutputKind::FOLDER)
    sink = std::make_unique<FolderSink>(o);
  else
    sink = std::make_unique<VideoSink>(o, ffmpeg);

  // The closing fade lasts about half a second; the exact number of held frames is known once
  // it has been rendered.
  const int64_t heldGuess = static_cast<int64_t>(std::ceil(rate.PerSecond() * 0.5));
  auto totals = [&](int64_t held) {
    const int64_t stop = std::min(end, shownEnd + held);
    return std::make_pair(stop - first, stop);
  };
  CaptureProgress progress(totals(heldGuess).first, totals(heldGuess).second, rate, isatty(2) != 0);

  int64_t written = 0;
  std::string error;
  bool failed = false;
  GentleFrames gentle;
  std::vector<uint32_t> lastShown;
  std::vector<int16_t> fade;
  auto write = [&](int64_t index, const uint32_t* frame, const int16_t* audio, int64_t samples) {
    if (failed) return;
    if (!sink->Write(frame, audio, samples, &error)) {
      failed = !error.empty();  // empty: an interrupt gave up the frame
      return;
    }
    ++written;
    progress.Update(written, index + 1);
  };

  HeadlessOptions h = ShowAt(rate, true);
  h.onFrame = [&](const HeadlessFrame& f) {
    if (interrupted || failed) return false;
    if (!f.frame) {  // the music's closing fade, after the last frame
      fade.insert(fade.end(), f.audio, f.audio + 2 * f.audioFrames);
      return true;
    }
    if (f.loading != (f.index < loading)) {
      error = "internal: the loading showed a different number of frames than expected";
      failed = true;
      return false;
    }
    const uint32_t* frame = Frame(f, rate, o.gentle ? &gentle : nullptr);
    if (f.index == shownEnd - 1) lastShown.assign(frame, frame + FRAME_W * FRAME_H);
    if (f.index >= first && f.index < end)
      write(f.index, frame, f.audio, f.audioFrames);
    else
      progress.Update(written, f.index + 1);
    return f.index + 1 < end;
  };
  RunHeadlessShow(h);

  // The music fades out after the last frame; the picture stays meanwhile, as on screen. The
  // held frames carry the fade's samples on the same schedule, the last padded with silence.
  if (!interrupted && !failed && end > shownEnd) {
    if (lastShown.empty()) {
      error = "internal: the show ended before its last frame";
      failed = true;
    }
    const int64_t fadeSamples = static_cast<int64_t>(fade.size() / 2), base = SamplesBefore(shownEnd, rate);
    int64_t held = 0;
    while (SamplesBefore(shownEnd + held, rate) - base < fadeSamples) ++held;
    fade.resize(static_cast<size_t>(SamplesBefore(shownEnd + held, rate) - base) * 2, 0);
    end = std::min(end, shownEnd + held);
    const auto [total, work] = totals(held);
    progress.SetTotal(total, work);
    for (int64_t i = std::max(first, shownEnd); i < end && !failed && !interrupted; ++i) {
      const int64_t from = SamplesBefore(i, rate) - base, to = SamplesBefore(i + 1, rate) - base;
      write(i, lastShown.data(), fade.data() + 2 * from, to - from);
    }
  }
  progress.Finish();

  const char* removed = o.kind == OutputKind::FOLDER ? "the frames written were removed" : "the unfinished video was removed";
  if (failed) {
    std::string ignored;
    sink->Finish(false, &ignored);
    Fail(WriteFailure(o.output, sink->WriteErrno(), error, removed));
  }
  const bool keep = written > 0;
  if (!sink->Finish(keep, &error)) Fail(WriteFailure(o.output, sink->WriteErrno(), error, removed));
  written = sink->Frames();
  const std::string length = Seconds(rate.Seconds(written));
  if (interrupted) {
    if (written > 0)
      std::fprintf(stderr, "capture: interrupted; the first %lld frames (%s) are in %s\n",
                   static_cast<long long>(written), length.c_str(), o.output.c_str());
    else
      std::fprintf(stderr, "capture: interrupted; nothing written\n");
    return 130;
  }
  std::printf("capture: %lld frames (%s, from %s) written to %s\n", static_cast<long long>(written), length.c_str(),
              Seconds(TimeOfFrame(first, rate)).c_str(), o.output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions o;
  std::string error;
  if (!ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), &o, &error))
    ExitWithUsageError("capture", error);
  if (o.help || o.version) {
    if (o.help) std::fputs(CAPTURE_USAGE, stdout);
    if (o.version) std::printf("capture %s\n", ProgramVersion());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Away from the show's files the tool runs in a private folder (as the programs do), so the
  // output is named from here first.
  if (!o.output.empty() && o.output[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) Fail(std::string("the working folder: ") + std::strerror(errno));
    o.output = std::string(here) + "/" + o.output;
  }
  EnterShowFolder("capture");
  CheckContent();
  switch (o.mode) {
    case CaptureMode::FRAME:
      return CaptureFrame(o);
    case CaptureMode::SHEET:
      return CaptureSheet(o);
    case CaptureMode::VIDEO:
      break;
  }
  return CaptureVideo(o);
}
