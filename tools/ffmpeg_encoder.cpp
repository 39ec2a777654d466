#include "tools/ffmpeg_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// How long a stopped write waits for ffmpeg to take more of the frame in hand.
constexpr int STOP_GRACE_MS = 1000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Processor time a process has used so far (all its threads), in clock ticks; -1 if gone.
int64_t CpuTicks(pid_t pid) {
  char path[64], text[1024];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  // "pid (name) state ppid ...": utime and stime are the 14th and 15th fields, the name may
  // hold spaces and parentheses, so counting starts after the last ')'.
  const char* p = std::strrchr(text, ')');
  if (!p) return -1;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
  return static_cast<int64_t>(utime + stime);
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The last non-empty line of text.
std::string LastLine(const std::string& text) {
  size_t end = text.find_last_not_of("\r\n ");
  if (end == std::string::npos) return std::string();
  const size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

int WaitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 128;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string FindOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::string();
}

bool ReadProgramOutput(const std::vector<std::string>& args, std::string* out, std::string* error) {
  // Made before fork: between fork and exec the child only makes system calls.
  std::vector<char*> argv = Argv(args);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = null < 0 ? -1 : fork();
  const int failure = errno;
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(null, 0);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (null >= 0) close(null);
  if (pid < 0) {
    *error = std::string(null < 0 ? "/dev/null: " : "fork: ") + std::strerror(failure);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  close(fds[1]);
  out->clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out->append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  const int status = WaitStatus(pid);
  if (status != 0) {
    *error = args[0] + (status == 127 ? " could not be started" : " failed (status " + std::to_string(status) + ")");
    return false;
  }
  return true;
}

std::vector<std::string> MissingEncoders(const std::string& listing, const std::vector<std::string>& wanted) {
  // Lines look like " V....D libx264              libx264 H.264 / AVC ...": flags, name, text.
  std::vector<std::string> missing;
  for (const std::string& name : wanted) {
    bool found = false;
    size_t at = 0;
    while (!found && (at = listing.find(" " + name + " ", at)) != std::string::npos) {
      const size_t lineStart = listing.rfind('\n', at) + 1;  // npos + 1 is 0
      // The name must be the line's second field, right after the flags.
      const size_t flagsEnd = listing.find(' ', listing.find_first_not_of(' ', lineStart));
      found = flagsEnd == at;
      at += name.size();
    }
    if (!found) missing.push_back(name);
  }
  return missing;
}

int WriteErrnoInMessages(const std::string& messages) {
  // ffmpeg reports a failed write with the C library's text for errno (it never sets a locale).
  for (int e : {ENOSPC, EFBIG})
    if (messages.find(std::strerror(e)) != std::string::npos) return e;
  return 0;
}

FfmpegEncoder::~FfmpegEncoder() {
  if (pid_ > 0) Kill();
}

bool FfmpegEncoder::Start(const std::vector<std::string>& args, const std::string& output,
                          const volatile std::sig_atomic_t* stop, std::string* error) {
  output_ = output;
  stop_ = stop;
  pendingAudio_.clear();
  audioDone_ = 0;
  audioTotal_ = 0;
  audioEnding_ = false;
  stopped_ = false;
  writeErrno_ = 0;
  messageText_.clear();
  // Everything the child uses is made here: between fork and exec it only makes system calls.
  std::vector<char*> argv = Argv(args);
  int pipes[3][2];  // video, audio, messages
  int made = 0;
  while (made < 3 && pipe2(pipes[made], O_CLOEXEC) == 0) ++made;
  const int null = made == 3 ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  if (made < 3 || null < 0) {
    *error = std::string(made < 3 ? "pipe: " : "/dev/null: ") + std::strerror(errno);
    for (int i = 0; i < made; ++i) {
      close(pipes[i][0]);
      close(pipes[i][1]);
    }
    return false;
  }
  // Fewer, larger writes for frames of several megabytes (the limit is the system's, 1 MiB by default).
  fcntl(pipes[0][1], F_SETPIPE_SZ, 1 << 20);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    // Out of the way of fds 2, 3 and 4 first (closed at exec), then into place without
    // close-on-exec.
    const int v = fcntl(pipes[0][0], F_DUPFD_CLOEXEC, 10), a = fcntl(pipes[1][0], F_DUPFD_CLOEXEC, 10),
              m = fcntl(pipes[2][1], F_DUPFD_CLOEXEC, 10), n = fcntl(null, F_DUPFD_CLOEXEC, 10);
    dup2(v, 3);
    dup2(a, 4);
    dup2(m, 2);
    dup2(n, 0);
    execv(argv[0], argv.data());
    const char message[] = "ffmpeg could not be started\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(127);
  }
  const int forkErrno = errno;
  close(null);
  close(pipes[0][0]);
  close(pipes[1][0]);
  close(pipes[2][1]);
  video_ = pipes[0][1];
  audio_ = pipes[1][1];
  messages_ = pipes[2][0];
  if (pid_ < 0) {
    *error = std::string("fork: ") + std::strerror(forkErrno);
    pid_ = -1;
    ClosePipes();
    return false;
  }
  for (int fd : {video_, audio_, messages_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  progressAt_ = takenAt_ = NowMs();
  lastSize_ = FileSize(output_);
  lastTicks_ = CpuTicks(pid_);
  return true;
}

bool FfmpegEncoder::Write(const void* video, size_t videoBytes, const void* audio, size_t audioBytes,
                          std::string* error) {
  const char* a = static_cast<const char*>(audio);
  pendingAudio_.insert(pendingAudio_.end(), a, a + audioBytes);
  audioTotal_ += audioBytes;
  return Pump(static_cast<const char*>(video), videoBytes, false, error);
}

void FfmpegEncoder::KeepAudio(uint64_t bytes) {
  const size_t pending = pendingAudio_.size() - audioDone_;
  const size_t drop = static_cast<size_t>(std::min<uint64_t>(pending, audioTotal_ > bytes ? audioTotal_ - bytes : 0));
  pendingAudio_.resize(pendingAudio_.size() - drop);
  audioTotal_ -= drop;
}

void FfmpegEncoder::EndAudio() {
  audioEnding_ = true;
  if (audio_ >= 0 && audioDone_ == pendingAudio_.size()) {
    close(audio_);
    audio_ = -1;
  }
}

bool FfmpegEncoder::Pump(const char* video, size_t videoBytes, bool flushAudio, std::string* error) {
  // Runs until the frame is in the video pipe, writing the waiting sound whenever its pipe
  // takes some. The frame is waited for; the sound never is, so when ffmpeg reads video only
  // (its encoder still filling its look-ahead) the sound simply queues up here. ffmpeg's
  // messages are read as they come: a full disk ends the run at once.
  for (;;) {
    const bool wantVideo = videoBytes > 0, wantAudio = audio_ >= 0 && audioDone_ < pendingAudio_.size();
    if (!wantVideo && !(flushAudio && wantAudio)) break;
    // Once stopped, the frame in hand is still finished while ffmpeg takes it, and given up
    // (left cut short, which ffmpeg drops) when it takes nothing for a moment.
    const bool stopping = stop_ && *stop_;
    if (stopping && NowMs() - takenAt_ >= STOP_GRACE_MS) {
      stopped_ = true;
      return false;
    }
    pollfd polls[3];
    int count = 0;
    if (wantVideo) polls[count++] = {video_, POLLOUT, 0};
    if (wantAudio) polls[count++] = {audio_, POLLOUT, 0};
    if (messages_ >= 0) polls[count++] = {messages_, POLLIN, 0};
    const int ready = poll(polls, static_cast<nfds_t>(count), stopping ? STOP_GRACE_MS / 4 : 1000);
    if (ready < 0 && errno != EINTR) return Failed(std::string("poll: ") + std::strerror(errno), error);
    if (ready <= 0) {
      if (Stalled()) return Failed("", error);
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (polls[i].revents == 0) continue;
      if (polls[i].fd == messages_) {
        ReadMessages();
        if (writeErrno_ != 0) return Failed("", error);
        continue;
      }
      const bool isVideo = polls[i].fd == video_;
      const char* data = isVideo ? video : pendingAudio_.data() + audioDone_;
      const size_t size = isVideo ? videoBytes : pendingAudio_.size() - audioDone_;
      const ssize_t n = write(polls[i].fd, data, size);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n < 0)
        return Failed(errno == EPIPE ? "ffmpeg stopped reading" : std::string("writing to ffmpeg: ") + std::strerror(errno),
                      error);
      progressAt_ = takenAt_ = NowMs();
      if (isVideo) {
        video += n;
        videoBytes -= static_cast<size_t>(n);
      } else {
        audioDone_ += static_cast<size_t>(n);
        if (audioEnding_ && audioDone_ == pendingAudio_.size()) EndAudio();
      }
    }
  }
  if (audioDone_ > (1u << 20) && audioDone_ * 2 > pendingAudio_.size()) {
    pendingAudio_.erase(pendingAudio_.begin(), pendingAudio_.begin() + static_cast<std::ptrdiff_t>(audioDone_));
    audioDone_ = 0;
  }
  return true;
}

void FfmpegEncoder::ReadMessages() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(messages_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // EAGAIN: nothing more for now
    if (n == 0) {       // ffmpeg has ended
      close(messages_);
      messages_ = -1;
      return;
    }
    messageText_.append(buffer, static_cast<size_t>(n));
    if (messageText_.size() > 8192) messageText_.erase(0, messageText_.size() - 4096);
    if (writeErrno_ == 0) writeErrno_ = WriteErrnoInMessages(messageText_);
  }
}

bool FfmpegEncoder::Stalled() {
  // Any of these is progress: the pipes took bytes (Pump), the file grew or shrank, ffmpeg used
  // a second of processor time (one that waits for input uses a few milliseconds in 30 s).
  const int64_t size = FileSize(output_), ticks = CpuTicks(pid_);
  if (size != lastSize_ || (ticks >= 0 && lastTicks_ >= 0 && ticks - lastTicks_ >= sysconf(_SC_CLK_TCK))) {
    lastSize_ = size;
    lastTicks_ = ticks;
    progressAt_ = NowMs();
  }
  return NowMs() - progressAt_ >= int64_t{stallSeconds_} * 1000;
}

bool FfmpegEncoder::Failed(const std::string& what, std::string* error) {
  const bool stalled = what.empty() && writeErrno_ == 0;
  // ffmpeg's own words on what went wrong, if it is ending: read until it closes its side
  // (it has stopped reading, so it is on its way out) or two seconds have passed.
  const int64_t until = NowMs() + 2000;
  while (!what.empty() && writeErrno_ == 0 && messages_ >= 0 && NowMs() < until) {
    pollfd p = {messages_, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) ReadMessages();
  }
  Kill();
  if (writeErrno_ != 0) {
    *error = std::strerror(writeErrno_);
  } else if (stalled) {
    *error = "ffmpeg made no progress for " + std::to_string(stallSeconds_) + " s and was stopped";
  } else {
    const std::string said = LastLine(messageText_);
    *error = what + (said.empty() ? std::string() : ": " + said);
  }
  return false;
}

void FfmpegEncoder::ClosePipes() {
  for (int* fd : {&video_, &audio_, &messages_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool FfmpegEncoder::Finish(std::string* error) {
  if (pid_ <= 0) return true;
  // The video ends first; ffmpeg then reads the rest of the sound.
  if (video_ >= 0) close(video_);
  video_ = -1;
  // After an interrupt the sound too is given up if ffmpeg stops taking it: the file ends
  // where its sound does.
  if (audio_ >= 0 && !Pump(nullptr, 0, true, error) && !stopped_) return false;
  if (audio_ >= 0) close(audio_);
  audio_ = -1;
  // ffmpeg finishes the file (flushes its encoders, writes the index): waited for with the
  // same patience.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (messages_ >= 0) ReadMessages();  // what it wrote before exiting
      if (writeErrno_ != 0) {
        *error = std::strerror(writeErrno_);
        return false;
      }
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      const std::string said = LastLine(messageText_);
      *error = "ffmpeg failed (status " + std::to_string(code) + ")" + (said.empty() ? "" : ": " + said);
      return false;
    }
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      *error = std::string("waiting for ffmpeg: ") + std::strerror(errno);
      return false;
    }
    pollfd p = {messages_, POLLIN, 0};
    if (poll(&p, messages_ >= 0 ? 1 : 0, messages_ >= 0 ? 1000 : 100) > 0) ReadMessages();
    if (writeErrno_ != 0 || Stalled()) return Failed("", error);
  }
}

void FfmpegEncoder::Kill() {
  ClosePipes();
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  WaitStatus(pid_);
  pid_ = -1;
}
