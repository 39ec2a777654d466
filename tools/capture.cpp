// capture: renders the show frame-exactly (virtual clock, offline sound) to a video, a folder
// of PNG frames, a single frame or a contact sheet. `capture --help` prints the command line;
// capture_options.cpp holds it. Everything that can be checked is checked before the show
// starts: the command line, the content in the working folder, the output's folder and, for
// videos, ffmpeg and its encoders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/manifest.h"
#include "tools/capture_options.h"
#include "tools/headless_show.h"
#include "tools/picture_files.h"
#include "tools/show_schedule.h"

namespace {

constexpr int FRAME_W = 640, FRAME_H = 480;

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int signal) {
  interrupted = 1;
  std::signal(signal, SIG_DFL);  // a second Ctrl+C ends the tool at once
}

void CatchInterrupts() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, OnInterrupt);
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe to ffmpeg is an error to report, not a death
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

void CheckOutputFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(path + ": is a folder");
  CheckWritableFolder(FolderOf(path), path);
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

int CaptureFrame(const CaptureOptions& o) {
  const int64_t target = ShownFrameAt(o.frameTime, o.fps, "--frame");
  CheckOutputFile(o.output);
  CatchInterrupts();
  std::vector<uint32_t> picture;
  HeadlessOptions h = ShowAt(o.fps, false);
  h.onFrame = [&](const HeadlessFrame& f) {
    if (interrupted) return false;
    if (!f.frame || f.index != target) return true;
    picture.resize(static_cast<size_t>(FRAME_W) * o.scale * FRAME_H * o.scale);
    ScaleNearest(f.frame, FRAME_W, FRAME_H, o.scale, picture.data());
    return false;
  };
  RunHeadlessShow(h);
  if (picture.empty()) Fail("interrupted; nothing written", 130);
  std::string error;
  if (!WritePng(o.output, picture.data(), FRAME_W * o.scale, FRAME_H * o.scale, 6, &error)) Fail(error);
  std::printf("capture: the frame at %s (frame %lld) written to %s\n",
              Seconds(TimeOfFrame(target, o.fps)).c_str(), static_cast<long long>(target), o.output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions o;
  std::string error;
  if (!ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), &o, &error)) Fail(error, 2);
  if (o.help) {
    std::fputs(CAPTURE_USAGE, stdout);
    return 0;
  }
  CheckContent();
  switch (o.mode) {
    case CaptureMode::FRAME:
      return CaptureFrame(o);
    default:
      Fail("not built yet");
  }
}
