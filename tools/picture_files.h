// Writing what the capture tool produces apart from videos: frames as PNG (libpng) and the
// sound as a WAV file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A frame folder (capture FOLDER/): frame k's picture, "/frame_000000.png" on, and the sound
// beside the frames, each as a path from the folder ("/" first). capture writes them and the
// analysis tool reads them.
inline std::string FramePictureName(int64_t k) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(k));
  return name;
}
constexpr char FRAME_FOLDER_SOUND[] = "/sound.wav";

// Writes pixels (0x00RRGGBB, top row first) as an 8-bit RGB PNG. level is zlib's, 1 (fast,
// for runs of frames) to 9. The file is written under a temporary name beside path and renamed
// into place, so a failed or interrupted write leaves no partial picture. False with *error.
[[nodiscard]] bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int level,
              std::string* error);

// A 16-bit stereo 44100 Hz WAV file written as it goes; Close writes the final sizes into the
// header, so the file is whole up to the last Append. A failure leaves errno as the failed
// call set it.
class WavWriter {
 public:
  ~WavWriter();
  [[nodiscard]] bool Open(const std::string& path, std::string* error);
  [[nodiscard]] bool Append(const int16_t* samples, int64_t frames, std::string* error);
  [[nodiscard]] bool Close(std::string* error);
  int64_t Frames() const { return frames_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int64_t frames_ = 0;
};
