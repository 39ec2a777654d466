// ffmpeg as the capture tool's encoder, started without a shell: the raw frames go through one
// pipe (the child's fd 3) and the raw sound through another (fd 4), and ffmpeg writes the file.
// The pipes are fed with poll, and the sound is queued in memory rather than waited for (see
// Pump), so ffmpeg reading one input for a long while cannot block the tool on the other.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The executable `name` as found on PATH (a name with a slash is taken as it is); empty if none.
std::string FindOnPath(const std::string& name);

// Runs a program without a shell and returns its standard output; false with *error if it
// cannot start or exits with a non-zero status.
bool ReadProgramOutput(const std::vector<std::string>& args, std::string* out, std::string* error);

// The names in `wanted` that `ffmpeg -hide_banner -encoders` does not list.
std::vector<std::string> MissingEncoders(const std::string& encoderListing, const std::vector<std::string>& wanted);

class FfmpegEncoder {
 public:
  ~FfmpegEncoder();
  // args[0] is the program's path. The child gets its own process group, so that the
  // terminal's Ctrl+C reaches the capture tool only, which then ends the input and lets
  // ffmpeg finish a playable file.
  bool Start(const std::vector<std::string>& args, std::string* error);
  bool Write(const void* video, size_t videoBytes, const void* audio, size_t audioBytes, std::string* error);
  // Ends both inputs and waits: ffmpeg's exit status (128 + signal if it was killed).
  int Finish();
  // Kills ffmpeg and waits for it.
  void Kill();
  pid_t Pid() const { return pid_; }

 private:
  bool Pump(const char* video, size_t videoBytes, std::string* error);
  void ClosePipes();
  pid_t pid_ = -1;
  int video_ = -1, audio_ = -1;
  std::vector<char> pendingAudio_;
  size_t audioDone_ = 0;
};
