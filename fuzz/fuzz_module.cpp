// Feeds arbitrary bytes to the tracker module decoder, rendering at most the first seconds
// (a module can repeat for hours): a decoded track must be whole stereo frames at the rate asked.
#include <cstdint>
#include <cstdlib>

#include "platform/bass_internal.h"

namespace {
constexpr uint32_t RATE = 44100;
constexpr uint32_t SECONDS = 2;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bass::Track track;
  if (bass::DecodeModule(data, size, RATE, true, &track, SECONDS) != BASS_OK) {
    if (!track.samples.empty()) std::abort();  // a refusal keeps nothing
    return 0;
  }
  if (track.rate != RATE || track.frames > RATE * SECONDS) std::abort();
  if (track.samples.size() != static_cast<size_t>(track.frames) * 2) std::abort();
  return 0;
}
