// PNG encoding of 8-bit RGB pixels into memory. The output carries no time or text chunk and
// uses fixed zlib settings, so the same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb holds width * height * 3 bytes, rows top to bottom. Returns false (with a reason in
// *error) if libpng fails.
bool EncodePng(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>* png,
               std::string* error);
