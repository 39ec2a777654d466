// capture: renders the show frame-exactly to a video with its sound. The show runs with a
// virtual clock (one frame = 1/fps s exactly, no sleeping) and offline audio, so the result
// is the same on every machine, whatever its speed.
//   capture [--fps N] [--no-loading] [--seconds S] <output.mp4|.mkv>
// Run it in the folder that holds data.pak and the soundtrack (build/show). Needs ffmpeg.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/headless_show.h"

namespace {

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "capture: %s\n", message.c_str());
  std::exit(1);
}

// Starts a program with the given arguments (no shell). With stdinPipe the child's standard
// input is a pipe whose write end is returned there.
pid_t Spawn(const std::vector<std::string>& args, int* stdinPipe) {
  int fds[2] = {-1, -1};
  if (stdinPipe && pipe(fds) != 0) Die(std::string("pipe: ") + std::strerror(errno));
  pid_t pid = fork();
  if (pid < 0) Die(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    if (stdinPipe) {
      dup2(fds[0], 0);
      close(fds[0]);
      close(fds[1]);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    const int failure = errno;
    std::fprintf(stderr, "capture: cannot run %s: %s%s\n", argv[0], std::strerror(failure),
                 failure == ENOENT ? " (it comes with Debian's ffmpeg package)" : "");
    _exit(127);
  }
  if (stdinPipe) {
    close(fds[0]);
    *stdinPipe = fds[1];
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Die(std::string("writing to ffmpeg: ") + std::strerror(errno));
    p += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  HeadlessOptions options;
  double seconds = 0;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--fps" && i + 1 < argc) {
      options.fps = std::atoi(argv[++i]);
    } else if (a == "--no-loading") {
      options.withLoading = false;
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (!a.empty() && a[0] != '-' && output.empty()) {
      output = a;
    } else {
      std::fprintf(stderr, "usage: capture [--fps N] [--no-loading] [--seconds S] <output.mp4>\n");
      return 2;
    }
  }
  if (output.empty() || options.fps < 1 || options.fps > 240) Die("need an output file and 1 <= fps <= 240");

  char tmpl[] = "/tmp/capture-XXXXXX";
  if (!mkdtemp(tmpl)) Die(std::string("temporary folder: ") + std::strerror(errno));
  const std::string tmp = tmpl;
  const std::string video = tmp + "/video.mkv", audioPath = tmp + "/audio.raw";
  FILE* audio = std::fopen(audioPath.c_str(), "wb");
  if (!audio) Die("cannot write " + audioPath + ": " + std::strerror(errno));

  int videoPipe = -1;
  pid_t encoder = Spawn({"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "bgr0",
                         "-video_size", "640x480", "-framerate", std::to_string(options.fps), "-i", "-", "-c:v",
                         "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", video},
                        &videoPipe);
  int frames = 0;
  options.onFrame = [&](const HeadlessFrame& f) {
    if (f.frame) {
      WriteAll(videoPipe, f.frame, 640 * 480 * 4);
      ++frames;
    }
    if (f.audioFrames > 0) std::fwrite(f.audio, 4, static_cast<size_t>(f.audioFrames), audio);
    return seconds <= 0 || f.loading || f.time < seconds;
  };
  RunHeadlessShow(options);
  close(videoPipe);
  std::fclose(audio);
  if (Wait(encoder) != 0) Die("ffmpeg failed to encode the video");
  const int muxed = Wait(Spawn({"ffmpeg", "-loglevel", "error", "-y", "-i", video, "-f", "s16le", "-ar", "44100",
                                "-ac", "2", "-i", audioPath, "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
                                output},
                               nullptr));
  std::remove(video.c_str());
  std::remove(audioPath.c_str());
  rmdir(tmp.c_str());
  if (muxed != 0) Die("ffmpeg failed to write " + output);
  std::printf("capture: %d frames at %d fps written to %s\n", frames, options.fps, output.c_str());
  return 0;
}
