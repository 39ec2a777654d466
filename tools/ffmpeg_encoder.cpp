#include "tools/ffmpeg_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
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
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 2);
    }
    std::vector<char*> argv = Argv(args);
    execv(argv[0], argv.data());
    _exit(127);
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

FfmpegEncoder::~FfmpegEncoder() {
  if (pid_ > 0) Kill();
}

bool FfmpegEncoder::Start(const std::vector<std::string>& args, std::string* error) {
  int video[2], audio[2];
  if (pipe2(video, O_CLOEXEC) != 0 || pipe2(audio, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Fewer, larger writes for frames of several megabytes (the limit is the system's, 1 MiB by default).
  fcntl(video[1], F_SETPIPE_SZ, 1 << 20);
  pid_ = fork();
  if (pid_ < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    for (int fd : {video[0], video[1], audio[0], audio[1]}) close(fd);
    pid_ = -1;
    return false;
  }
  if (pid_ == 0) {
    setpgid(0, 0);
    // Out of the way of fds 3 and 4 first, then into place; the copies have no close-on-exec.
    const int v = fcntl(video[0], F_DUPFD, 10), a = fcntl(audio[0], F_DUPFD, 10);
    dup2(v, 3);
    dup2(a, 4);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    std::vector<char*> argv = Argv(args);
    execv(argv[0], argv.data());
    const char message[] = "capture: ffmpeg could not be started\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(127);
  }
  close(video[0]);
  close(audio[0]);
  video_ = video[1];
  audio_ = audio[1];
  for (int fd : {video_, audio_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return true;
}

bool FfmpegEncoder::Write(const void* video, size_t videoBytes, const void* audio, size_t audioBytes,
                          std::string* error) {
  const char* a = static_cast<const char*>(audio);
  pendingAudio_.insert(pendingAudio_.end(), a, a + audioBytes);
  return Pump(static_cast<const char*>(video), videoBytes, error);
}

bool FfmpegEncoder::Pump(const char* video, size_t videoBytes, std::string* error) {
  // Runs until the frame is in the video pipe, writing the waiting sound whenever its pipe
  // takes some. The frame is waited for; the sound never is, so when ffmpeg reads video only
  // (its encoder still filling its look-ahead) the sound simply queues up here.
  for (bool flushAudio = video == nullptr;;) {
    const bool wantVideo = videoBytes > 0, wantAudio = audioDone_ < pendingAudio_.size();
    if (!wantVideo && !(flushAudio && wantAudio)) break;
    pollfd polls[2];
    int count = 0;
    if (wantVideo) polls[count++] = {video_, POLLOUT, 0};
    if (wantAudio) polls[count++] = {audio_, POLLOUT, 0};
    if (poll(polls, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      *error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    for (int i = 0; i < count; ++i) {
      if (polls[i].revents == 0) continue;
      const bool isVideo = polls[i].fd == video_;
      const char* data = isVideo ? video : pendingAudio_.data() + audioDone_;
      const size_t size = isVideo ? videoBytes : pendingAudio_.size() - audioDone_;
      const ssize_t n = write(polls[i].fd, data, size);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n < 0) {
        *error = errno == EPIPE ? "ffmpeg stopped reading (its message, if any, is above)"
                                : std::string("writing to ffmpeg: ") + std::strerror(errno);
        return false;
      }
      if (isVideo) {
        video += n;
        videoBytes -= static_cast<size_t>(n);
      } else {
        audioDone_ += static_cast<size_t>(n);
      }
    }
  }
  if (audioDone_ > (1u << 20) && audioDone_ * 2 > pendingAudio_.size()) {
    pendingAudio_.erase(pendingAudio_.begin(), pendingAudio_.begin() + static_cast<std::ptrdiff_t>(audioDone_));
    audioDone_ = 0;
  }
  return true;
}

void FfmpegEncoder::ClosePipes() {
  for (int* fd : {&video_, &audio_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

int FfmpegEncoder::Finish() {
  if (pid_ <= 0) return 0;
  // The video ends first; ffmpeg then reads the rest of the sound.
  if (video_ >= 0) close(video_);
  video_ = -1;
  std::string ignored;
  if (audio_ >= 0) Pump(nullptr, 0, &ignored);
  ClosePipes();
  const int status = WaitStatus(pid_);
  pid_ = -1;
  return status;
}

void FfmpegEncoder::Kill() {
  ClosePipes();
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  WaitStatus(pid_);
  pid_ = -1;
}
