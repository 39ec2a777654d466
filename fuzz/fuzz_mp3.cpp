// Feeds arbitrary bytes to the MPEG audio detection and, when it accepts them, to the decoder:
// a stream found must start inside the data, and a decoded track must be whole stereo frames
// at a rate the decoder can produce.
#include <cstdint>
#include <cstdlib>

#include "platform/bass_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t start = 0;
  if (!bass::IsMpegAudio(data, size, &start)) return 0;
  if (start >= size) std::abort();
  bass::Track track;
  if (bass::DecodeMpeg(data + start, size - start, &track) == BASS_OK) {
    if (track.samples.size() != static_cast<size_t>(track.frames) * 2 || track.frames == 0) std::abort();
    if (track.rate < 8000 || track.rate > 48000) std::abort();
  } else if (!track.samples.empty()) {
    std::abort();  // a refusal keeps nothing
  }
  return 0;
}
