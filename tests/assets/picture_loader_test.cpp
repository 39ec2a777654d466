/*
 * Checks how PNG and TGA files become 32-bit pixel arrays, from choosing a reader by extension to
 * the limits a layer stack puts on its pictures. The early tests call the decoders directly on
 * bytes held in memory or loaded from the corpora, and a refusal there comes back as false with a
 * reason. The later ones go through LayerStack::AddPng, where a refusal prints the reason and
 * exits the process, so they run as death tests in a child process. What the child does to a stack
 * is lost when it exits, while its changes on disk remain visible to the parent.
 */
#include "assets/picture_loader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/pak_archive.h"
#include "imaging/layer_stack.h"
#include "pak_archive_test_util.h"

namespace {

const std::string PNG_SUITE = std::string(INTRO_CORPORA_DIR) + "/pngsuite";
const std::string TGA_CORPUS = std::string(INTRO_CORPORA_DIR) + "/tga";

// ASSERT macros need a function returning void, so a read failure is recorded with EXPECT and the
// bytes are returned as they stand. An empty vector then reaches the decoder, which answers it
// with a reason of its own.
std::vector<uint8_t> Load(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_TRUE(ReadPictureFile(path.c_str(), &bytes, &reason)) << path << ": " << reason;
  return bytes;
}

// Decodes a file that must decode; the test stops on failure.
Image DecodeFile(const std::string& path, PictureKind kind) {
  std::vector<uint8_t> bytes = Load(path);
  Image image;
  std::string reason;
  EXPECT_TRUE(DecodePicture(bytes.data(), bytes.size(), kind, &image, &reason)) << path << ": " << reason;
  return image;
}

// Rows lie one after another without padding: in a 32-pixel-wide picture (5, 20) is index 20 * 32
// + 5 = 645. Nothing is bounds-checked here, so callers assert the picture's size first.
uint32_t PixelAt(const Image& image, int x, int y) { return image.pixels[y * image.width + x]; }

// Names come back without their directory and in whatever order readdir gives them. A directory
// that cannot be opened yields an empty list, which is why the tests over the PNG suite assert the
// number of files found.
std::vector<std::string> ListDirectory(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // The name must be longer than the suffix, which keeps the subtraction from wrapping below
      // zero and leaves out a file called just ".png".
      if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// A 2x2 RGB picture: red, green / blue, white.
const uint8_t TWO_BY_TWO_PNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0x00, 0xC2, 0x0C, 0xFF, 0x81, 0x00, 0x00, 0x1F, 0xEE,
    0x05, 0xFB, 0x0B, 0xD9, 0x68, 0x8B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A valid header for a 65536x65536 RGBA picture followed by ten bytes of image data.
const uint8_t HUGE_HEADER_PNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0x06, 0x00, 0x00, 0x00, 0x6C, 0x84, 0x30, 0xE3, 0x00,
    0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x80, 0x01, 0x00, 0x00, 0x0A, 0x00,
    0x01, 0x7F, 0x80, 0x74, 0x5E, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The extension is what follows the last dot of the last path component, compared as a whole.
// "data/a.tga.png" is therefore a PNG, "data/a.pngx" has no reader, and the dot in "data.png/file"
// belongs to a directory and does not count.
TEST(PictureLoader, ReaderIsChosenByExtensionWithoutRegardToCase) {
  struct {
    const char* path;
    PictureKind kind;
  } const cases[] = {
      {"data/a.png", PICTURE_PNG},   {"data/A.PNG", PICTURE_PNG},    {"data/x.Png", PICTURE_PNG},
      {"data/b.tga", PICTURE_TGA},   {"data/B.TgA", PICTURE_TGA},    {"data/a.tga.png", PICTURE_PNG},
      {"data/noext", PICTURE_NONE},  {"data/a.jpg", PICTURE_NONE},   {"data/a.png.bak", PICTURE_NONE},
      {"data.png/file", PICTURE_NONE}, {"data/a.", PICTURE_NONE},    {"data/a.pngx", PICTURE_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureKindForPath(c.path), c.kind) << c.path;
}

// Neither name exists on disk, yet the process goes on: the extension is judged before any attempt
// to open the file. An entry is still appended each time, so the indexes of later pictures do not
// shift. Such an entry is marked DRAW_ALPHA, unlike decoded pictures, which are DRAW_OPAQUE.
TEST(PictureLoader, PathWithoutReaderAppendsAnUnallocatedImage) {
  LayerStack stack;
  stack.AddPng("no_such_file");
  stack.AddPng("no_such_file.jpg");
  ASSERT_EQ(stack.count, 2);
  EXPECT_EQ(stack.items[0]->pixels, nullptr);
  EXPECT_EQ(stack.items[1]->pixels, nullptr);
  EXPECT_EQ(stack.items[1]->drawMode, DRAW_ALPHA);
}

// Fixes the pixel layout the other tests rely on: red in bits 16 to 23, green in 8 to 15, blue in
// 0 to 7, top row first. A picture without alpha leaves the top byte 0, not 255.
TEST(PictureLoader, TwoByTwoRgbInRowOrder) {
  Image image;
  std::string reason;
  ASSERT_TRUE(DecodePng(TWO_BY_TWO_PNG, sizeof TWO_BY_TWO_PNG, &image, &reason)) << reason;
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.pixelCount, 4);
  EXPECT_EQ(image.drawMode, DRAW_OPAQUE);
  EXPECT_EQ(image.pixels[0], 0x00FF0000u);
  EXPECT_EQ(image.pixels[1], 0x0000FF00u);
  EXPECT_EQ(image.pixels[2], 0x000000FFu);
  EXPECT_EQ(image.pixels[3], 0x00FFFFFFu);
}

// Pixels read from the suite's raw image data by an independent decoder (unfiltered samples,
// palettes and tRNS applied by hand, 16-bit samples keeping their high byte, grey replicated).
TEST(PictureLoader, PngSuiteKnownPixelsPerColourType) {
  struct Known {
    int x, y;
    uint32_t pixel;
  };
  // Grey samples below 8 bits fill the byte by repeating their bits, so white stays 0xFF at each
  // depth: a 2-bit sample of 2 (binary 10) becomes 0xAA and a 4-bit sample of 6 becomes 0x66. The
  // points (16, 10) and (5, 20) lie off the diagonal, where swapped coordinates would read a
  // different pixel.
  struct {
    const char* file;
    Known known[4];
  } const cases[] = {
      // grey 1, 2, 4, 8, 16 bits: top byte 0
      {"basn0g01.png", {{0, 0, 0x00FFFFFFu}, {31, 31, 0x00000000u}, {16, 10, 0x00FFFFFFu}, {5, 20, 0x00FFFFFFu}}},
      {"basn0g02.png", {{0, 0, 0x00000000u}, {31, 31, 0x00AAAAAAu}, {16, 10, 0x00AAAAAAu}, {5, 20, 0x00AAAAAAu}}},
      {"basn0g04.png", {{0, 0, 0x00000000u}, {31, 31, 0x00EEEEEEu}, {16, 10, 0x00666666u}, {5, 20, 0x00666666u}}},
      {"basn0g08.png", {{0, 0, 0x00000000u}, {31, 31, 0x00030303u}, {16, 10, 0x00AEAEAEu}, {5, 20, 0x00878787u}}},
      {"basn0g16.png", {{0, 0, 0x00000000u}, {31, 31, 0x00000000u}, {16, 10, 0x00A4A4A4u}, {5, 20, 0x00555555u}}},
      // RGB 8 and 16 bits
      {"basn2c08.png", {{0, 0, 0x00FFFFFFu}, {31, 31, 0x00000000u}, {16, 10, 0x00FFAFFFu}, {5, 20, 0x007AFFFFu}}},
      {"basn2c16.png", {{0, 0, 0x00FFFF00u}, {31, 31, 0x000000FFu}, {16, 10, 0x007BAD00u}, {5, 20, 0x00D65A00u}}},
      // palettes of 1, 2, 4, 8 bits
      {"basn3p01.png", {{0, 0, 0x00EEFF22u}, {31, 31, 0x00EEFF22u}, {16, 10, 0x00EEFF22u}, {5, 20, 0x00EEFF22u}}},
      {"basn3p02.png", {{0, 0, 0x000000FFu}, {31, 31, 0x000000FFu}, {16, 10, 0x00FFFF00u}, {5, 20, 0x000000FFu}}},
      {"basn3p04.png", {{0, 0, 0x00FF0000u}, {31, 31, 0x00FF00BBu}, {16, 10, 0x0000FF44u}, {5, 20, 0x0000FF44u}}},
      {"basn3p08.png", {{0, 0, 0x00010000u}, {31, 31, 0x00FFFEFFu}, {16, 10, 0x0000AA00u}, {5, 20, 0x00FFA444u}}},
      // grey with alpha 8 and 16 bits: alpha in the top byte
      {"basn4a08.png", {{0, 0, 0x00FFFFFFu}, {31, 31, 0xFF000000u}, {16, 10, 0x83ACACACu}, {5, 20, 0x295A5A5Au}}},
      {"basn4a16.png", {{0, 0, 0x00000000u}, {31, 31, 0x00000000u}, {16, 10, 0xA5E8E8E8u}, {5, 20, 0x52929292u}}},
      // RGBA 8 and 16 bits
      {"basn6a08.png", {{0, 0, 0x00FF0008u}, {31, 31, 0xFF0020FFu}, {16, 10, 0x83C0FF06u}, {5, 20, 0x2903FF7Fu}}},
      {"basn6a16.png", {{0, 0, 0x00FFFF00u}, {31, 31, 0x000000FFu}, {16, 10, 0xA574FF00u}, {5, 20, 0x52FF4900u}}},
      // tRNS on RGB, palette and 16-bit grey: the keyed colour gets alpha 0, all others 255
      {"tbrn2c08.png", {{0, 0, 0x00FFFFFFu}, {31, 31, 0x00FFFFFFu}, {16, 10, 0xFF7B7B7Bu}, {5, 20, 0xFF00A400u}}},
      {"tbbn3p08.png", {{0, 0, 0x00FFFFFFu}, {31, 31, 0x00FFFFFFu}, {16, 10, 0xFF7B7B7Bu}, {5, 20, 0xFF00A400u}}},
      {"tbwn0g16.png", {{0, 0, 0x00FFFFFFu}, {31, 31, 0x00FFFFFFu}, {16, 10, 0xFF7B7B7Bu}, {5, 20, 0xFF606060u}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Image image = DecodeFile(PNG_SUITE + "/" + c.file, PICTURE_PNG);
    // The size must hold before pixels are read: the corner (31, 31) is index 1023, the last one
    // in a 32x32 picture.
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 32);
    for (const Known& k : c.known) EXPECT_EQ(PixelAt(image, k.x, k.y), k.pixel) << k.x << "," << k.y;
  }
  // The tRNS picture's alpha is all or nothing: only the keyed colour is transparent.
  Image keyed = DecodeFile(PNG_SUITE + "/tbrn2c08.png", PICTURE_PNG);
  for (int i = 0; i < keyed.pixelCount; ++i) {
    uint32_t alpha = keyed.pixels[i] >> 24;
    // White is the keyed colour and keeps its RGB value under alpha 0, so the whole word is
    // compared. A decoder that cleared transparent pixels to 0 would fail here.
    ASSERT_TRUE(alpha == 0xFF || (alpha == 0 && keyed.pixels[i] == 0x00FFFFFFu)) << std::hex << keyed.pixels[i];
  }
}

// Every picture the suite marks as valid decodes at its recorded size; every corrupt one
// (names starting with "x") is refused with a reason. Interlaced pictures equal their
// non-interlaced twins pixel for pixel.
TEST(PictureLoader, PngSuiteWholeCorpus) {
  std::map<std::string, std::pair<int, int>> expected;
  std::ifstream table(PNG_SUITE + "/EXPECTED_libpng.tsv");
  std::string line;
  while (std::getline(table, line)) {
    // Blank lines and lines starting with # carry no entry; the others hold file name, result and
    // size separated by white space.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, result, size;
    fields >> file >> result >> size;
    // A file whose result is not OK is stored as 0x0, which the twin check below uses to pass over
    // pictures that have no size to compare.
    int w = 0, h = 0;
    if (result == "OK") {
      ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &w, &h), 2) << line;
    }
    expected[file] = {w, h};
  }
  std::vector<std::string> files = ListDirectory(PNG_SUITE, ".png");
  // Guards against a missing or partial corpus, with which the loop would pass having tested
  // little. The total is the 161 valid and 14 corrupt pictures counted at the end.
  ASSERT_EQ(files.size(), 175u);
  int valid = 0, corrupt = 0, twins = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    // Has to come before expected[file] is read, because operator[] would quietly insert a 0x0
    // entry for an unlisted name.
    ASSERT_EQ(expected.count(file), 1u);
    std::vector<uint8_t> bytes = Load(PNG_SUITE + "/" + file);
    Image image;
    std::string reason;
    bool ok = DecodePng(bytes.data(), bytes.size(), &image, &reason);
    if (file[0] == 'x') {
      ++corrupt;
      EXPECT_FALSE(ok);
      EXPECT_FALSE(reason.empty());
      EXPECT_EQ(image.pixels, nullptr);  // nothing is kept of a failed picture
      continue;
    }
    ++valid;
    ASSERT_TRUE(ok) << reason;
    EXPECT_EQ(reason, "");  // no valid picture of the suite raises a warning
    EXPECT_EQ(image.width, expected[file].first);
    EXPECT_EQ(image.height, expected[file].second);
    EXPECT_EQ(image.drawMode, DRAW_OPAQUE);
    // The fourth letter of a name tells interlaced (i) from non-interlaced (n): "basi0g01.png" is
    // compared with "basn0g01.png". A name without a listed twin is passed over, and count() is
    // tested first so that the lookup adds nothing to the map.
    if (file.size() > 4 && file[3] == 'i') {
      std::string twin = file;
      twin[3] = 'n';
      if (expected.count(twin) && expected[twin].first != 0) {
        Image plain = DecodeFile(PNG_SUITE + "/" + twin, PICTURE_PNG);
        ASSERT_EQ(plain.pixelCount, image.pixelCount);
        for (int i = 0; i < image.pixelCount; ++i) ASSERT_EQ(image.pixels[i], plain.pixels[i]) << "pixel " << i;
        ++twins;
      }
    }
  }
  EXPECT_EQ(valid, 161);
  EXPECT_EQ(corrupt, 14);
  // Keeps the comparison from dropping out unnoticed, since a twin that is not found raises no
  // failure of its own.
  EXPECT_GT(twins, 20);
}

// The cuts fall at chosen places in the 75-byte picture. 33 bytes are the 8-byte signature and the
// 25-byte header chunk; 50 bytes end after 9 of the 18 bytes of compressed data. The 65536x65536
// header gives 2^32 pixels, a product that wraps to 0 in 32 bits, so the size has to be refused
// before it is used for an allocation.
TEST(PictureLoader, PngFailuresAreReasonsNotCrashes) {
  struct {
    const char* title;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a PNG file"},
      {"three bytes of the signature", {0x89, 0x50, 0x4E}, "not a PNG file"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g'}, "not a PNG file"},
      {"header only", std::vector<uint8_t>(TWO_BY_TWO_PNG, TWO_BY_TWO_PNG + 33), "PNG error"},
      {"cut inside the image data", std::vector<uint8_t>(TWO_BY_TWO_PNG, TWO_BY_TWO_PNG + 50), "PNG error"},
      {"65536x65536 header", std::vector<uint8_t>(HUGE_HEADER_PNG, HUGE_HEADER_PNG + sizeof HUGE_HEADER_PNG),
       "too large"},
  };
  for (const auto& c : cases) {
    Image image;
    std::string reason;
    EXPECT_FALSE(DecodePng(c.bytes.data(), c.bytes.size(), &image, &reason)) << c.title;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.title << ": " << reason;
    EXPECT_EQ(image.pixels, nullptr) << c.title;
  }
}

// A 32-bit TGA: 18-byte header, then rows of B, G, R, A bytes.
std::vector<uint8_t> MakeTga(int width, int height, const std::vector<uint32_t>& fileOrderPixels, uint8_t descriptor = 8,
                             int bits = 32, int type = 2) {
  // Fields not set below stay 0, which means no identification text and no colour map, so the
  // pixels follow directly after the header.
  std::vector<uint8_t> t(18, 0);
  t[2] = static_cast<uint8_t>(type);
  // Sizes are stored low byte first: a width of 321 becomes 0x41, 0x01.
  t[12] = width & 0xFF;
  t[13] = width >> 8;
  t[14] = height & 0xFF;
  t[15] = height >> 8;
  // The depth and type change the header alone; the pixels are still written as 4 bytes each. A
  // refusal of such a file thus comes from what its header says.
  t[16] = static_cast<uint8_t>(bits);
  // The low four bits give the number of alpha bits and bit 5 marks top-row-first storage, so the
  // default of 8 means 8 alpha bits with the bottom row first.
  t[17] = descriptor;
  // The low byte goes first, so 0x80000002 is written as 02 00 00 80: blue 2, green 0, red 0,
  // alpha 128.
  for (uint32_t p : fileOrderPixels)
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<uint8_t>(p >> (8 * i)));
  return t;
}

TEST(PictureLoader, TgaBottomRowFirstIsFlipped) {
  // File rows r0 (bottom) .. r2 (top), two pixels each.
  std::vector<uint32_t> rows = {0xFF000001, 0x80000002, 0x00000011, 0x01000012, 0x7F000021, 0x00ABCDEF};
  std::vector<uint8_t> tga = MakeTga(2, 3, rows);
  tga.resize(tga.size() + 26, 0);  // a trailing footer is allowed
  Image image;
  std::string reason;
  ASSERT_TRUE(DecodeTga(tga.data(), tga.size(), &image, &reason)) << reason;
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 3);
  EXPECT_EQ(image.drawMode, DRAW_OPAQUE);
  // Rows change places as a whole while the order within a row stays: file pixels 4 and 5 come out
  // as 0 and 1. Alpha values pass through unchanged even though the picture is DRAW_OPAQUE.
  const uint32_t expected[] = {0x7F000021, 0x00ABCDEF, 0x00000011, 0x01000012, 0xFF000001, 0x80000002};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(image.pixels[i], expected[i]) << i;
}

// The corpus pair holds the same picture stored bottom-up and top-down; both must equal the
// PNG reference, alpha included.
TEST(PictureLoader, TgaCorpusMatchesPngReference) {
  // The reference goes through the PNG reader, so this also holds both readers to the same channel
  // order and the same handling of alpha.
  Image reference = DecodeFile(TGA_CORPUS + "/pillow_200x32_rgba.png", PICTURE_PNG);
  ASSERT_EQ(reference.width, 200);
  ASSERT_EQ(reference.height, 32);
  for (const char* file : {"pillow_200x32_rgba_bl_raw.tga", "pillow_200x32_rgba_tl_raw.tga"}) {
    SCOPED_TRACE(file);
    Image image = DecodeFile(TGA_CORPUS + "/" + file, PICTURE_TGA);
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 32);
    for (int i = 0; i < image.pixelCount; ++i) ASSERT_EQ(image.pixels[i], reference.pixels[i]) << "pixel " << i;
  }
}

TEST(PictureLoader, TgaOtherFormsAreRefused) {
  for (const std::string& file : ListDirectory(TGA_CORPUS + "/negative", ".tga")) {
    std::vector<uint8_t> bytes = Load(TGA_CORPUS + "/negative/" + file);
    Image image;
    std::string reason;
    EXPECT_FALSE(DecodeTga(bytes.data(), bytes.size(), &image, &reason)) << file;
    EXPECT_FALSE(reason.empty()) << file;
    EXPECT_EQ(image.pixels, nullptr) << file;
  }
  // The cases below start from this 2x2 picture and mostly spoil one thing each, so the reason
  // found belongs to that change.
  std::vector<uint32_t> four(4, 0x11223344);
  std::vector<uint8_t> withColourMap = MakeTga(2, 2, four);
  // Byte 1 of the header is the colour map flag.
  withColourMap[1] = 1;
  std::vector<uint8_t> shortByOne = MakeTga(2, 2, four);
  // Leaves 33 of the 34 bytes needed: the 18-byte header and 15 of the 16 bytes of pixels.
  shortByOne.pop_back();
  // The reasons also pin the order of the checks. 65535x65535 must be reported as too large, not
  // as cut short, so the size limit is tested before the file's length. 4000x4000 passes that
  // limit and then fails because its 64,000,000 bytes of pixels are not there.
  struct {
    const char* title;
    std::vector<uint8_t> bytes;
    const char* reason;
  } const cases[] = {
      {"header cut short", std::vector<uint8_t>(17, 0), "shorter than its 18-byte header"},
      {"24 bits per pixel", MakeTga(2, 2, four, 8, 24), "24 bits per pixel"},
      {"run-length encoded", MakeTga(2, 2, four, 8, 32, 10), "run-length encoded"},
      {"grey", MakeTga(2, 2, four, 8, 32, 3), "image type 3"},
      {"colour map", withColourMap, "colour map"},
      {"pixels cut short", shortByOne, "header promises 2x2"},
      {"65535x65535 claimed in an 18-byte file", MakeTga(65535, 65535, {}), "too large"},
      {"4000x4000 claimed with four pixels", MakeTga(4000, 4000, four), "header promises 4000x4000"},
      {"no pixels", MakeTga(0, 5, {}), "no pixels"},
  };
  for (const auto& c : cases) {
    Image image;
    std::string reason;
    EXPECT_FALSE(DecodeTga(c.bytes.data(), c.bytes.size(), &image, &reason)) << c.title;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.title << ": " << reason;
  }
}

// The blank layer takes index 0 and the pictures follow in call order, with AddPng reading the TGA
// as well. A 200x32 picture is accepted beside a 4x4 blank layer, so AddBlank sets no bound on
// picture size.
TEST(PictureLoader, AddPngAppendsAtTheEndWithItsOwnSize) {
  LayerStack stack;
  stack.AddBlank(4, 4, 0);
  stack.AddPng((PNG_SUITE + "/s09n3p02.png").c_str());
  stack.AddPng((TGA_CORPUS + "/pillow_200x32_rgba_bl_raw.tga").c_str());
  ASSERT_EQ(stack.count, 3);
  EXPECT_EQ(stack.Width(1), 9);
  EXPECT_EQ(stack.Height(1), 9);
  EXPECT_EQ(stack.GetDrawMode(1), DRAW_OPAQUE);
  EXPECT_EQ(stack.Width(2), 200);
  EXPECT_EQ(stack.Height(2), 32);
  EXPECT_EQ(stack.GetDrawMode(2), DRAW_OPAQUE);
}

// Each corrupt picture ends the process with status 1 and one line naming the file.
TEST(PictureLoaderDeathTest, CorruptPicturesEndTheProcessWithStatusOne) {
  std::vector<std::string> paths;
  for (const std::string& file : ListDirectory(PNG_SUITE, ".png"))
    if (file[0] == 'x') paths.push_back(PNG_SUITE + "/" + file);
  // The same 14 files that the corpus test counts as corrupt; without this an empty list would let
  // the loop pass.
  ASSERT_EQ(paths.size(), 14u);
  paths.push_back(TGA_CORPUS + "/negative/pillow_200x32_rgba_bl_rle.tga");
  paths.push_back(TGA_CORPUS + "/negative/pillow_p_8.tga");
  for (const std::string& path : paths) {
    LayerStack stack;
    // Exactly one line: the name, a colon, the reason.
    EXPECT_EXIT(stack.AddPng(path.c_str()), testing::ExitedWithCode(1), "^" + path + ": [^\n]+\n$") << path;
  }
  LayerStack stack;
  // Unlike a name without a reader, a missing file with a known extension is fatal.
  EXPECT_EXIT(stack.AddPng("missing/picture.png"), testing::ExitedWithCode(1),
              "missing/picture.png: cannot open: No such file or directory");
}

// A picture failure at start-up leaves no extracted file behind.
TEST(PictureLoaderDeathTest, FailureRemovesTheExtractedFiles) {
  // Declared first so that it is destroyed last: the archive and the stack are gone before the
  // temporary tree is removed and the working directory changes back.
  paktest::ScopedWorkDir dir;
  std::string good(reinterpret_cast<const char*>(TWO_BY_TWO_PNG), sizeof TWO_BY_TWO_PNG);
  paktest::WriteFile("data.pak", paktest::MakePack({{"data/ok.png", good}, {"data/bad.png", "not a picture"}}));
  PakArchive pak;
  ASSERT_TRUE(pak.Extract("data.pak"));
  LayerStack stack;
  // Loaded in the parent, which proves that extraction worked and the file was there before the
  // failing call.
  stack.AddPng("data/ok.png");
  ASSERT_EQ(stack.Width(0), 2);
  EXPECT_EXIT(stack.AddPng("data/bad.png"), testing::ExitedWithCode(1), "data/bad.png: not a PNG file");
  // The child that exited removed these files, and the parent sees it because both share the file
  // system. Cleanup() below therefore runs when they are already gone.
  EXPECT_FALSE(paktest::Exists("data/ok.png"));
  EXPECT_FALSE(paktest::Exists("data"));
  pak.Cleanup();
}

// Bounds from the show: on a stack with a 320x200 canvas no picture may be larger than the
// canvas, and the pictures together stop at the budget; both are refused from the header, so
// a small file claiming a huge picture costs nothing.
TEST(PictureLoaderDeathTest, PicturesBeyondTheCanvasOrTheBudgetAreRefused) {
  paktest::ScopedWorkDir dir;
  auto write = [](const std::string& name, const std::vector<uint8_t>& bytes) {
    paktest::WriteFile(name, std::string(bytes.begin(), bytes.end()));
  };
  // One pixel too wide, and below one pixel too tall, with the other side well within bounds, so
  // each dimension is tested by itself.
  write("wide.tga", MakeTga(321, 2, std::vector<uint32_t>(321 * 2, 0xFF00FF00u)));
  write("tall.tga", MakeTga(2, 201, std::vector<uint32_t>(2 * 201, 0xFF00FF00u)));
  // Exactly the size of the canvas, which is still allowed.
  write("full.tga", MakeTga(320, 200, std::vector<uint32_t>(320 * 200, 0xFF102030u)));
  write("huge.png", std::vector<uint8_t>(HUGE_HEADER_PNG, HUGE_HEADER_PNG + sizeof HUGE_HEADER_PNG));
  LayerStack stack;
  stack.Setup(320, 200, 0);
  EXPECT_EXIT(stack.AddPng("wide.tga"), testing::ExitedWithCode(1),
              "^wide.tga: TGA picture of 321x2 pixels is larger than the 320x200 canvas\n$");
  EXPECT_EXIT(stack.AddPng("tall.tga"), testing::ExitedWithCode(1), "^tall.tga: TGA picture of 2x201 pixels is larger");
  EXPECT_EXIT(stack.AddPng("huge.png"), testing::ExitedWithCode(1), "^huge.png: PNG picture of 65536x65536 pixels");

  // 4 MB hold 16 whole 320x200 pictures (256000 bytes each); the 17th is over the budget.
  for (int i = 0; i < 16; ++i) stack.AddPng("full.tga");
  // Setup itself adds nothing to this count, nor do the refused pictures above, since those calls
  // ran in child processes.
  EXPECT_EQ(stack.pictureBytes, 16 * 256000);
  EXPECT_EQ(stack.Pixels(15)[0], 0xFF102030u);
  // 16 pictures take 4,096,000 of the 4,194,304 bytes. The 98,304 left hold 24,576 pixels at 4
  // bytes each, fewer than the 64,000 this picture needs.
  EXPECT_EXIT(stack.AddPng("full.tga"), testing::ExitedWithCode(1),
              "^full.tga: TGA picture of 320x200 pixels is over the limit of 24576 pixels \\(left of the 4194304 "
              "bytes all pictures may take\\)\n$");
}

// A picture file that is no regular file is refused at once (a FIFO would block a plain open).
TEST(PictureLoaderDeathTest, AFifoIsRefusedWithoutWaiting) {
  paktest::ScopedWorkDir dir;
  // The .png name takes the FIFO past the extension check, and no process holds its other end, so
  // an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo("pipe.png", 0666), 0);
  LayerStack stack;
  EXPECT_EXIT(stack.AddPng("pipe.png"), testing::ExitedWithCode(1), "^pipe.png: is a FIFO, not a regular file\n$");
}

}  // namespace
