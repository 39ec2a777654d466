// Parses arbitrary packs in memory: every entry to be written lies inside data/ and inside the
// pack, a cut-short entry can only be the last, and every entry has a one-line description.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/pak_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<PakEntry> entries = ParsePak(data, size);
  for (size_t i = 0; i < entries.size(); ++i) {
    const PakEntry& e = entries[i];
    const bool cutShort = e.state == PAK_ENTRY_NAME_CUT_SHORT || e.state == PAK_ENTRY_DATA_CUT_SHORT;
    if (cutShort && i + 1 != entries.size()) std::abort();
    if (e.state == PAK_ENTRY_OK || e.state == PAK_ENTRY_REPEATED) {
      if (!PakNameInsideData(e.name.data(), e.name.size())) std::abort();
      if (e.offset > size || size - e.offset < e.size) std::abort();
    }
    const std::string line = DescribePakEntry(e, static_cast<int>(i));
    if (line.empty() || line.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
