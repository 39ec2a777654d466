/*
 * Tests the packed pixel helpers first, then the image store built on them. The helpers are
 * compared with a byte-at-a-time model on chosen edge words and on seeded random words, then
 * pinned by a few hand-worked results. The stack tests set up the four slots, fill an image with
 * several colours, and append images while checking that earlier indices and pointers still hold.
 * The last one writes through a copied stack to show which state the two stacks share.
 */
#include <gtest/gtest.h>

#include <random>

#include "imaging/layer_stack.h"

namespace {

// Byte-by-byte reference of the packed saturating helpers.
uint32_t SlowSaturate(uint32_t a, uint32_t b, bool add) {
  uint32_t r = 0;
  for (int s = 0; s < 32; s += 8) {
    // Plain ints let a sum reach 510 and a difference fall to -255, so ClampByte sees the true
    // value and no carry or borrow reaches the next byte.
    int x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
    int v = add ? x + y : x - y;
    r |= static_cast<uint32_t>(ClampByte(v)) << s;
  }
  return r;
}

TEST(PixelHelpers, PackedSaturationMatchesPerByteReference) {
  std::mt19937 rng(7);
  // These words sit where packed arithmetic can leak between bytes: 0xFF + 1 carries out of its
  // byte, and 0x7F + 1 flips a byte's top bit.
  const uint32_t edges[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7F7F7F7F, 0x80808080, 0xFFFFFFFF, 0x01010101, 0xFF00FF00};
  for (uint32_t a : edges)
    for (uint32_t b : edges) {
      EXPECT_EQ(AddSaturatedWord(a, b), SlowSaturate(a, b, true)) << std::hex << a << " + " << b;
      EXPECT_EQ(SubtractSaturatedWord(a, b), SlowSaturate(a, b, false)) << std::hex << a << " - " << b;
    }
  for (int i = 0; i < 200000; ++i) {
    uint32_t a = rng(), b = rng();
    ASSERT_EQ(AddSaturatedWord(a, b), SlowSaturate(a, b, true));
    ASSERT_EQ(SubtractSaturatedWord(a, b), SlowSaturate(a, b, false));
  }
}

TEST(PixelHelpers, Cases) {
  uint32_t p[2] = {0xFE01FF00, 0x08080808};
  // Byte by byte from the top: FE + 1 = FF, 01 + 1 = 02, FF + 1 stays FF, 00 + 1 = 01.
  AddSaturated(p, 0, 0x01010101);
  EXPECT_EQ(p[0], 0xFF02FF01u);
  SubtractSaturated(p, 1, 0x10101010);
  EXPECT_EQ(p[1], 0u);
  uint32_t q = 0x08080808;
  SubtractSaturated(&q - 1, -1, 0x01);  // outside 0..MAX_PIXEL_INDEX: nothing happens
  EXPECT_EQ(q, 0x08080808u);
  // Scaling shifts by 8 instead of dividing by 255, so full level still loses one: 255 * 255 >> 8
  // = 254. The top byte comes out zero.
  EXPECT_EQ(ScalePixel(0xFFFFFFFF, 255), 0x00FEFEFEu);
  EXPECT_EQ(ScalePixel(0xFFFFFFFF, 0), 0u);
  EXPECT_TRUE(InsideRect(0, 0, 1, 1));
  EXPECT_FALSE(InsideRect(1, 0, 1, 1));
  EXPECT_FALSE(InsideRect(0, -1, 1, 1));
  EXPECT_EQ(ClampByte(-3), 0);
  EXPECT_EQ(ClampByte(300), 255);
  EXPECT_EQ(ClampByte(17), 17);
}

TEST(LayerStack, SetupBuildsTheFourSlots) {
  LayerStack s;
  s.Setup(320, 200, 0);
  EXPECT_EQ(s.Width(SLOT_WHITE), 320);
  EXPECT_EQ(s.PixelCount(SLOT_SPARE), 64000);
  for (int slot : {SLOT_CANVAS, SLOT_BLACK, SLOT_WHITE, SLOT_SPARE}) {
    EXPECT_EQ(s.GetDrawMode(slot), DRAW_OPAQUE);
    uint32_t want = slot == SLOT_WHITE ? 0xFFFFFFu : 0u;
    const uint32_t* p = s.Pixels(slot);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(p[i], want) << "slot " << slot;
  }
}

// Fill writes whole words: byte-equal colours go through a byte fill, the rest word by word.
TEST(LayerStack, FillWritesEveryWordOfTheColour) {
  Image image;
  image.Create(7, 3, 0x12345678);  // an odd count: no multiple of any vector width
  for (uint32_t color : {0x00000000u, 0xFFFFFFFFu, 0x01010101u, 0x00FFFFFFu, 0x80808081u, 0xDEADBEEFu}) {
    image.Fill(color);
    EXPECT_EQ(image.fillColor, color);
    for (int i = 0; i < image.pixelCount; ++i) ASSERT_EQ(image.pixels[i], color) << std::hex << color << " at " << i;
  }
}

TEST(LayerStack, AppendingKeepsIndicesAndSharesThroughCopies) {
  LayerStack s;
  s.Setup(4, 2, 0);
  Image* first = s.AppendImage();
  EXPECT_EQ(first->drawMode, DRAW_ALPHA);  // constructed, not allocated
  for (int i = 0; i < 4; ++i) s.AddBlank(4, 2, 0x123456);
  EXPECT_EQ(s.count, 5);
  s.AddBlank(4, 2, 0);
  EXPECT_EQ(s.count, 6);
  EXPECT_EQ(s.GetDrawMode(5), DRAW_OPAQUE);
  // Callers may hold an Image pointer while the stack grows, so appending must not move the
  // existing records.
  EXPECT_EQ(s.Resolve(0), first);
  EXPECT_EQ(s.Pixels(3)[7], 0x123456u);

  s.SetDrawMode(SLOT_CANVAS, DRAW_KEYED);
  s.SetDrawMode(2, DRAW_ADD);
  EXPECT_EQ(s.GetDrawMode(SLOT_CANVAS), DRAW_KEYED);
  EXPECT_EQ(s.GetDrawMode(2), DRAW_ADD);
  EXPECT_EQ(s.GetDrawMode(1), DRAW_OPAQUE);

  LayerStack copy = s;
  copy.Pixels(4)[3] = 0xABCDEF;
  copy.Clear(SLOT_CANVAS, 0x77);
  EXPECT_EQ(s.Pixels(4)[3], 0xABCDEFu);
  EXPECT_EQ(s.Pixels(SLOT_CANVAS)[0], 0x77u);
  EXPECT_EQ(s.Resolve(SLOT_CANVAS)->fillColor, 0u);  // the slot records themselves are copies
}

}  // namespace
