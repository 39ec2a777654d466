#include "platform/key_map.h"

#include <cstring>

namespace {

struct NamedKey {
  const char* desktop;  // SDL's name
  const char* page;     // the browser's
  WPARAM virtualKey;
};

constexpr NamedKey NAMED_KEYS[] = {
    {"Escape", "Escape", VK_ESCAPE},  {"Return", "Enter", VK_RETURN},   {"Space", " ", VK_SPACE},
    {"Left", "ArrowLeft", VK_LEFT},   {"Up", "ArrowUp", VK_UP},         {"Right", "ArrowRight", VK_RIGHT},
    {"Down", "ArrowDown", VK_DOWN},
};

}  // namespace

WPARAM VirtualKeyForName(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  for (const NamedKey& k : NAMED_KEYS) {
    if (std::strcmp(name, k.desktop) == 0 || std::strcmp(name, k.page) == 0) return k.virtualKey;
  }
  const unsigned char c = static_cast<unsigned char>(name[0]);
  if (name[1] == '\0') {
    if (c >= 0x80) return 0;  // a byte of a longer UTF-8 character: no key the program knows
    return static_cast<WPARAM>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  // F1..F12: "F" and a number from 1 to 12, no leading zero.
  if (c == 'F' && name[1] >= '1' && name[1] <= '9') {
    int n = name[1] - '0';
    if (name[2] != '\0') {
      if (n != 1 || name[2] < '0' || name[2] > '2' || name[3] != '\0') return 0;
      n = 10 + (name[2] - '0');
    }
    return VK_F1 + static_cast<WPARAM>(n - 1);
  }
  return 0;
}
