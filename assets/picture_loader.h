// Picture decoding into Images: PNG through libpng, uncompressed 32-bit TGA by our own reader.
//
// The decoders work on bytes already in memory and report what is wrong instead of ending the
// process, so tests and fuzzers call them directly. LayerStack::AddPng (declared with the
// stack) is the start-up's entry: it reads the file, decodes it, and on any failure prints
// "<path>: <reason>" on stderr, removes the files the pack extraction wrote, and ends the
// process with status 1.
//
// Bounds, from the show rather than from luck: the show's 65 pictures decode to 2.5 MB
// (2610088 bytes), none larger than 320x200 (the widest word is 192x34). AddPng refuses a
// picture larger than the canvas of a stack that has one, and stops the pictures of one stack
// at PICTURE_BUDGET_BYTES together; both are checked from the picture's header, before its
// pixels are allocated (a 261 KB PNG may claim 8192x8192, 256 MB).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image.h"

enum PictureKind {
  PICTURE_NONE = 0,  // no reader: the path has no extension, or another one
  PICTURE_TGA = 1,
  PICTURE_PNG = 2,
};

// Far above any picture of the show (320x200) and small enough that width x height x 4 fits
// the Image's 32-bit byteSize; a header claiming more is refused before anything is allocated.
constexpr int64_t MAX_PICTURE_PIXELS = int64_t{1} << 26;
// A picture file larger than this is refused before it is read.
constexpr int64_t MAX_PICTURE_FILE_BYTES = int64_t{16} << 20;
// The decoded pixels of every picture AddPng loads into one stack, together: 1.6 times the
// show's own.
constexpr int64_t PICTURE_BUDGET_BYTES = int64_t{4} << 20;

// The reader for a path, by the text after its last "." compared without regard to case:
// "TGA" first, then "PNG".
PictureKind PictureKindForPath(const char* path);

// Each decoder either allocates out to the picture's size (DRAW_OPAQUE) and fills it, or
// leaves out untouched, sets *reason and returns false. On success *reason holds the decoder's
// warnings, empty when there were none; AddPng prints them after the file's name.
// DecodePicture first refuses, from the header alone, a picture of more than maxPixels pixels
// or wider than maxWidth or higher than maxHeight.
//  PNG: every colour type and depth arrives as 8-bit RGB (pixel 0x00RRGGBB) or RGBA
//       (0xAARRGGBB): palettes and grey below 8 bits are expanded, a tRNS chunk becomes
//       alpha, 16-bit samples are stripped to 8 and grey becomes RGB.
//  TGA: only uncompressed true-colour pictures of 32 bits per pixel; the file's B, G, R, A
//       bytes become 0xAARRGGBB. Rows are stored bottom row first unless the descriptor's
//       top-origin bit is set.
struct PictureLimits {
  int64_t maxPixels = MAX_PICTURE_PIXELS;
  uint32_t maxWidth = 0xFFFFFFFF;  // no canvas
  uint32_t maxHeight = 0xFFFFFFFF;
};
[[nodiscard]] bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* reason);
[[nodiscard]] bool DecodeTga(const uint8_t* data, size_t size, Image* out, std::string* reason);
[[nodiscard]] bool DecodePicture(const uint8_t* data, size_t size, PictureKind kind, Image* out, std::string* reason,
                   const PictureLimits& limits = {});

// The whole file; false with *reason if it cannot be opened or read, is not a regular file, or
// is larger than MAX_PICTURE_FILE_BYTES.
[[nodiscard]] bool ReadPictureFile(const char* path, std::vector<uint8_t>* bytes, std::string* reason);
