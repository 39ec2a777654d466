#include "tools/capture_checks.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/runner/show_schedule.h"
#include "app/show_constants.h"
#include "tools/ffmpeg_encoder.h"

namespace {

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

}  // namespace

void Fail(const std::string& message, int status) {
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

// An existing file, or a link (even one to nothing), is the user's: replaced only with --force.
void CheckOutputFile(const std::string& path, bool force) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(path + ": is a folder");
  if (!force && lstat(path.c_str(), &st) == 0)
    Fail(path + (S_ISLNK(st.st_mode) ? ": a link of that name exists" : ": the file exists") +
         " (capture --force replaces it)");
  CheckWritableFolder(FolderOf(path), path);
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
