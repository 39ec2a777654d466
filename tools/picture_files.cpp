/*
 * Writes pictures as PNG files and sound as 16-bit stereo WAV files. A PNG is encoded into a
 * temporary file beside its target and renamed over it only once every write, flush and close has
 * succeeded. A WAV is written in place in the order Open, Append, Close: Open puts down a header
 * for zero frames, Append counts what it adds, and Close goes back to fill in the real sizes.
 * Failures return false with a message in the caller's string.
 */
#include "tools/picture_files.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct PngFailure {
  std::string* message;
};

// libpng requires that its error handler not return, so this keeps the message and jumps back to
// the setjmp in EncodePng.
void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The libpng part apart from WritePng's files, so that no C++ object with a destructor lives
// across its setjmp.
bool EncodePng(std::FILE* out, const uint32_t* pixels, int width, int height, int level, std::string* error) {
  PngFailure failure{error};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (!png) {
    *error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  unsigned char* row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * 3));
  // Errors raised by the libpng calls below land here a second time, with the message already set;
  // an empty one therefore means an allocation failed. png, info and row are assigned before
  // setjmp and not changed after it, so their values still hold for the clean-up.
  if (!info || !row || setjmp(png_jmpbuf(png))) {
    if (error->empty()) *error = "out of memory";
    std::free(row);
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      row[x * 3] = static_cast<unsigned char>(in[x] >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(in[x] >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(in[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  std::free(row);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int level,
              std::string* error) {
  const std::string partial = path + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) {
    *error = partial + ": " + std::strerror(errno);
    return false;
  }
  std::string reason;
  int failure = 0;  // the errno of the write that failed, when one did
  // Cleared so that a value left by an earlier call is not taken for the cause of an encoding
  // failure.
  errno = 0;
  bool ok = EncodePng(out, pixels, width, height, level, &reason);
  if (!ok && errno != 0) {  // libpng says "Write Error"; the system says why
    failure = errno;
    reason = std::strerror(errno);
  }
  if (ok && std::fflush(out) != 0) {
    failure = errno;
    ok = false;
  }
  // The file is closed even after a failure, but only the first failure's errno is kept.
  if (std::fclose(out) != 0 && ok) {
    failure = errno;
    ok = false;
  }
  if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
    failure = errno;
    ok = false;
  }
  if (!ok) {
    std::remove(partial.c_str());
    if (reason.empty()) reason = std::strerror(failure);
    *error = path + ": " + reason;
    errno = failure;
  }
  return ok;
}

namespace {

// Lowest byte first: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void PutLe(unsigned char* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The 44-byte header of a PCM WAV file holding `frames` stereo 16-bit frames at 44100 Hz.
void WavHeader(unsigned char* h, int64_t frames) {
  // A stereo frame is two 16-bit samples, 4 bytes. One second, 44100 frames, gives 176400 data
  // bytes and a RIFF size of 176436, which leaves out the first 8 bytes of the header.
  const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
  std::memcpy(h, "RIFF", 4);
  PutLe(h + 4, 36 + dataBytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe(h + 16, 16, 4);         // fmt chunk size
  PutLe(h + 20, 1, 2);          // PCM
  PutLe(h + 22, 2, 2);          // channels
  PutLe(h + 24, 44100, 4);      // sample rate
  PutLe(h + 28, 44100 * 4, 4);  // bytes per second
  PutLe(h + 32, 4, 2);          // bytes per frame
  PutLe(h + 34, 16, 2);         // bits per sample
  std::memcpy(h + 36, "data", 4);
  PutLe(h + 40, dataBytes, 4);
}

}  // namespace

// Closes the file without updating its header, so a recording dropped before Close still declares
// zero frames.
WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::Open(const std::string& path, std::string* error) {
  path_ = path;
  frames_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  unsigned char header[44];
  WavHeader(header, 0);
  if (!file_ || std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool WavWriter::Append(const int16_t* samples, int64_t frames, std::string* error) {
  // Little-endian machines only, like the rest of the program: the samples are written as they lie.
  if (frames > 0 && std::fwrite(samples, 4, static_cast<size_t>(frames), file_) != static_cast<size_t>(frames)) {
    *error = path_ + ": " + std::strerror(errno);
    return false;
  }
  frames_ += frames;
  return true;
}

bool WavWriter::Close(std::string* error) {
  if (!file_) return true;
  unsigned char header[44];
  WavHeader(header, frames_);
  bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file_) == sizeof header;
  // Saved now because fclose may change errno.
  int failure = ok ? 0 : errno;
  if (std::fclose(file_) != 0 && ok) {
    failure = errno;
    ok = false;
  }
  // Makes a second Close succeed at once and keeps the destructor from closing the file again.
  file_ = nullptr;
  if (!ok) {
    *error = path_ + ": " + std::strerror(failure);
    errno = failure;
    return false;
  }
  return true;
}
