// Reading a whole input file with bounds: the pack, the pictures, the mesh and the soundtrack
// all come from outside, so none is waited on or read without a limit.
//  - The file is opened with O_NONBLOCK and must be a regular file (fstat, before any read):
//    a FIFO, a device or a directory is refused at once instead of hanging or reporting a size
//    of 2^63 - 1.
//  - A file larger than maxBytes is refused before anything is allocated.
//  - Running out of memory for the bytes is a refusal with a reason, not an exception.
// A refusal's reason names the cause (the system's error text, or the size and the limit) but
// not the path: the caller puts the path in front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

[[nodiscard]] bool ReadWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>* bytes, std::string* reason);
