/*
 * Serialises the files in the order given, with no entry count or index, and stops at the first
 * entry it rejects, leaving the earlier ones in the output.
 */
#include "content/pack_writer.h"

bool BuildPack(const std::vector<PackFile>& files, std::vector<uint8_t>* pack, std::string* error) {
  // sizeof counts the terminating zero, so 1 is subtracted.
  pack->assign(PACK_MAGIC, PACK_MAGIC + sizeof PACK_MAGIC - 1);
  for (const PackFile& f : files) {
    if (f.name.empty() || f.name.size() > 255 || f.name.compare(0, 5, "data/") != 0 ||
        f.name.find("..") != std::string::npos) {
      *error = "pack entry name \"" + f.name + "\" is not a short path under data/";
      return false;
    }
    if (f.bytes.size() > 0xFFFFFFFFu) {
      *error = f.name + ": too large for a pack entry";
      return false;
    }
    const uint32_t size = static_cast<uint32_t>(f.bytes.size());
    // Lowest byte first: 300 becomes 44, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) pack->push_back(static_cast<uint8_t>(size >> shift));
    pack->push_back(static_cast<uint8_t>(f.name.size()));
    pack->insert(pack->end(), f.name.begin(), f.name.end());
    pack->insert(pack->end(), f.bytes.begin(), f.bytes.end());
  }
  return true;
}
