// ffmpeg as the capture tool's encoder, started without a shell: the raw frames go through one
// pipe (the child's fd 3), the raw sound through another (fd 4), and ffmpeg's messages come
// back through a third (its stderr), so that the tool can tell a full disk from other
// failures and say so in one line. The pipes are fed with poll, and the sound is queued in
// memory rather than waited for (see Pump). ffmpeg takes its inputs in order of time and
// waits on the sound input when it is behind: the caller keeps the sound ahead of the video
// (capture holds back a few frames), so that ffmpeg never needs sound that is not written yet.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The executable `name` as found on PATH (a name with a slash is taken as it is); empty if none.
std::string FindOnPath(const std::string& name);

// Runs a program without a shell and returns its standard output; false with *error if it
// cannot start or exits with a non-zero status.
[[nodiscard]] bool ReadProgramOutput(const std::vector<std::string>& args, std::string* out, std::string* error);

// The names in `wanted` that `ffmpeg -hide_banner -encoders` does not list.
std::vector<std::string> MissingEncoders(const std::string& encoderListing, const std::vector<std::string>& wanted);

// The errno a failed write of ffmpeg's reports in its messages: ENOSPC for a full disk, EFBIG
// for the file-size limit, 0 for anything else.
int WriteErrnoInMessages(const std::string& messages);

// The caller ignores SIGPIPE: a pipe that ffmpeg has closed then fails a write (EPIPE), which
// is reported with ffmpeg's last message.
class FfmpegEncoder {
 public:
  // Without progress for this long (nothing taken from the pipes, the file not growing,
  // ffmpeg using no processor time) ffmpeg is taken to be stuck.
  static constexpr int STALL_SECONDS = 30;

  ~FfmpegEncoder();
  // args[0] is the program's path; `output` the file it writes (watched for progress). The
  // child gets its own process group, so that the terminal's Ctrl+C reaches the capture tool
  // only, which then ends the input and lets ffmpeg finish a playable file. Once *stop is set
  // (by a signal handler), Write gives up the frame in hand if ffmpeg stops taking it.
  [[nodiscard]] bool Start(const std::vector<std::string>& args, const std::string& output,
                           const volatile std::sig_atomic_t* stop, std::string* error);
  // Queues the sound and writes one frame of video (none: the sound is only queued). False if
  // stopped (Stopped()) or failed (*error names the cause; WriteErrno()
  // tells a full disk).
  [[nodiscard]] bool Write(const void* video, size_t videoBytes, const void* audio, size_t audioBytes,
                           std::string* error);
  // Drops queued sound beyond the first `bytes` given since Start (what was written stays).
  void KeepAudio(uint64_t bytes);
  // No more sound comes: its input is ended as soon as the queue is written. ffmpeg reads
  // sound in blocks and waits for the last, short one until the input ends; until then it
  // would take no more video.
  void EndAudio();
  // Ends the video, writes the queued sound, ends it and waits for ffmpeg: false with *error
  // if ffmpeg failed or made no progress.
  [[nodiscard]] bool Finish(std::string* error);
  // Kills ffmpeg and waits for it.
  void Kill();
  pid_t Pid() const { return pid_; }
  bool Stopped() const { return stopped_; }
  int WriteErrno() const { return writeErrno_; }
  // For tests: a shorter patience than STALL_SECONDS.
  void SetStallSeconds(int seconds) { stallSeconds_ = seconds; }

 private:
  // flushAudio: also write all the queued sound.
  bool Pump(const char* video, size_t videoBytes, bool flushAudio, std::string* error);
  void ReadMessages();
  bool Stalled();
  bool Failed(const std::string& what, std::string* error);
  void ClosePipes();
  pid_t pid_ = -1;
  int video_ = -1, audio_ = -1, messages_ = -1;
  std::vector<char> pendingAudio_;
  size_t audioDone_ = 0;
  uint64_t audioTotal_ = 0;  // bytes of sound given since Start
  bool audioEnding_ = false;
  std::string output_;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  bool stopped_ = false;
  int writeErrno_ = 0;
  std::string messageText_;  // the last few KB of ffmpeg's messages
  // The watchdog: when progress was last seen, and the file size and processor time then.
  int stallSeconds_ = STALL_SECONDS;
  int64_t progressAt_ = 0, lastSize_ = -1, lastTicks_ = -1;
  int64_t takenAt_ = 0;  // when the pipes last took bytes
};
