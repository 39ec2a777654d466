// The one key table both editions read: SDL's names on the desktop, the browser's in the page.
#include <gtest/gtest.h>

#include "platform/key_map.h"

namespace {

TEST(KeyMap, BothEditionsNamesGiveTheSameVirtualKeysAndUnknownNamesNone) {
  struct Case {
    const char* name;
    WPARAM vk;
  } cases[] = {
      {"Escape", VK_ESCAPE}, {"Return", VK_RETURN}, {"Enter", VK_RETURN},  {"Space", VK_SPACE},
      {" ", VK_SPACE},       {"Left", VK_LEFT},     {"ArrowLeft", VK_LEFT}, {"ArrowDown", VK_DOWN},
      {"q", 'Q'},            {"Q", 'Q'},            {"7", '7'},             {"-", '-'},
      {"F", 'F'},            {"F1", VK_F1},         {"F9", VK_F1 + 8},      {"F10", VK_F1 + 9},
      {"F11", VK_F11},       {"F12", VK_F1 + 11},
      // Not keys the program knows: further function keys, other names, non-ASCII characters.
      {"F13", 0},            {"F0", 0},             {"F01", 0},             {"F1x", 0},
      {"Keypad Enter", 0},   {"Shift", 0},          {"\xc3\xa4", 0},        {"", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyForName(c.name), c.vk) << (c.name ? c.name : "(null)");
}

}  // namespace
