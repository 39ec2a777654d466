#include "tools/capture_sinks.h"

#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "app/show_constants.h"
#include "tools/capture_checks.h"
#include "tools/capture_signals.h"
#include "tools/ffmpeg_encoder.h"
#include "tools/frame_convert.h"
#include "tools/picture_files.h"

namespace {

// A capture's unfinished video is a hidden file beside the output, ".NAME.capture-XXXXXX",
// locked while its capture runs. One whose lock nobody holds was left by a capture that was
// killed: it is removed by the next capture into that folder.
constexpr const char* PARTIAL_MARK = ".capture-";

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
    ForgetUnfinished();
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
    NoteUnfinishedFile(temp_);
    const size_t pixels = static_cast<size_t>(o_.width) * o_.height;
    if (o_.lossless || o_.sized) scaled_.resize(pixels);
    if (!o_.lossless) yuv_.resize(pixels * 3 / 2);
    if (!encoder_.Start(FfmpegArgs(), temp_, &interrupted, error)) return false;
    NoteRunningEncoder(encoder_.Pid());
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
    const std::string name = FramePictureName(frames_);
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
    (void)sound_.Close(&ignored);  // the files are removed next: a failed close changes nothing
    for (int64_t i = 0; i < frames_; ++i) unlink((folder_ + FramePictureName(i)).c_str());
    unlink((folder_ + FRAME_FOLDER_SOUND).c_str());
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
    return sound_.Open(folder_ + FRAME_FOLDER_SOUND, error);
  }

  const CaptureOptions& o_;
  std::string folder_;
  bool begun_ = false, created_ = false;
  int64_t frames_ = 0;
  int writeErrno_ = 0;
  std::vector<uint32_t> scaled_;
  WavWriter sound_;
};

}  // namespace

std::unique_ptr<FrameSink> MakeVideoSink(const CaptureOptions& o, const std::string& ffmpeg) {
  return std::make_unique<VideoSink>(o, ffmpeg);
}

std::unique_ptr<FrameSink> MakeFolderSink(const CaptureOptions& o) { return std::make_unique<FolderSink>(o); }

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

void OutputPicture(const uint32_t* frame, const CaptureOptions& o, uint32_t* dst) {
  if (o.sized)
    PlaceOnScreen(frame, FRAME_W, FRAME_H, o.width, o.height, dst);
  else
    ScaleNearest(frame, FRAME_W, FRAME_H, o.scale, dst);
}
