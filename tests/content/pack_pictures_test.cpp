// The built pack against the show's manifest, and the pictures' sizes and looks.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/manifest.h"
#include "app/runner/fnv1a.h"
#include "content/built_content.h"
#include "tools/text_lines.h"

namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool DecodePng(const std::vector<uint8_t>& bytes, Decoded* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

// Share of pixels with any channel above 48: how much of a picture actually shows.
double LitShare(const Decoded& d) {
  size_t lit = 0;
  for (size_t i = 0; i < d.rgb.size(); i += 3)
    if (std::max({d.rgb[i], d.rgb[i + 1], d.rgb[i + 2]}) > 48) ++lit;
  return static_cast<double>(lit) / (d.rgb.size() / 3);
}

int LumaAt(const Decoded& d, size_t i) {
  return Luma(static_cast<uint32_t>(d.rgb[3 * i]) << 16 | d.rgb[3 * i + 1] << 8 | d.rgb[3 * i + 2]);
}

std::vector<TextLine> LinesOf(const Decoded& d) {
  std::vector<int> luma(static_cast<size_t>(d.width) * d.height);
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = LumaAt(d, i);
  return FindTextLines(luma, d.width, d.height);
}

// Mean luminance of a line's letters, and the share of them that is near white (>= 230).
double MeanLetterLuma(const Decoded& d, const TextLine& line) {
  double sum = 0;
  for (int i : line.letters) sum += LumaAt(d, i);
  return sum / std::max<size_t>(1, line.letters.size());
}
double CoreShare(const Decoded& d, const TextLine& line) {
  size_t core = 0;
  for (int i : line.letters)
    if (LumaAt(d, i) >= 230) ++core;
  return static_cast<double>(core) / std::max<size_t>(1, line.letters.size());
}

class BuiltPack : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_CONTENT_BUILT();
    const std::vector<uint8_t> pack = ReadBytes(SHOW_DIR + "/data.pak");
    ASSERT_GT(pack.size(), 19u) << "no pack in " << SHOW_DIR;
    ASSERT_EQ(std::string(pack.begin(), pack.begin() + 19), "Grumblox!_quenthrix");
    ASSERT_TRUE(ParsePack(pack, &entries));
    BuildManifest(manifest, wordPaths);
  }
  Decoded Picture(int index) {
    Decoded d;
    const PackEntry* e = FindEntry(entries, manifest[index].path);
    EXPECT_TRUE(e && DecodePng(e->data, &d)) << manifest[index].path;
    return d;
  }
  std::vector<PackEntry> entries;
  ManifestEntry manifest[MANIFEST_SIZE];
  char wordPaths[WORD_COUNT][64];
};

TEST_F(BuiltPack, HoldsEveryManifestFileOnceAndNothingElse) {
  std::set<std::string> wanted = {MESH_PATH};
  for (const ManifestEntry& m : manifest)
    if (m.path) wanted.insert(m.path);
  std::set<std::string> present;
  for (const PackEntry& e : entries) {
    EXPECT_TRUE(present.insert(e.name).second) << e.name << " is in the pack twice";
    EXPECT_EQ(e.name.rfind("data/", 0), 0u) << e.name;
  }
  EXPECT_EQ(present, wanted);
}

// Every entry's hash against tests/content/picture_hashes.txt: FNV-1a 64 of a picture's
// decoded RGB pixels (not of its PNG bytes, which another zlib may pack differently), of the
// mesh's bytes. The pictures are drawn from the committed fonts with fixed FreeType settings,
// so they change only when the content builder or the fonts do; a failure names each picture
// that changed and prints the whole new table, to be reviewed and committed on purpose.
TEST_F(BuiltPack, EachEntryHasItsCommittedHash) {
  std::map<std::string, std::string> committed;
  std::ifstream in(std::string(INTRO_SOURCE_DIR) + "/tests/content/picture_hashes.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name, hash;
    if (line.empty() || line[0] == '#' || !(fields >> name >> hash)) continue;
    committed[name] = hash;
  }
  std::string table;
  bool changed = false;
  for (const PackEntry& e : entries) {
    uint64_t h;
    Decoded d;
    if (e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".png") == 0) {
      ASSERT_TRUE(DecodePng(e.data, &d)) << e.name;
      h = Fnv1a(FNV1A_START, d.rgb.data(), d.rgb.size());
    } else {
      h = Fnv1a(FNV1A_START, e.data.data(), e.data.size());
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    table += e.name + " " + hex + "\n";
    const auto it = committed.find(e.name);
    if (it == committed.end()) {
      ADD_FAILURE() << e.name << ": new, it has no committed hash";
      changed = true;
    } else {
      EXPECT_EQ(it->second, hex) << e.name << ": the picture changed";
      changed = changed || it->second != hex;
      committed.erase(it);
    }
  }
  for (const auto& gone : committed) {
    ADD_FAILURE() << gone.first << ": has a committed hash but is not in the pack";
    changed = true;
  }
  if (changed) std::printf("The pack's hashes now (tests/content/picture_hashes.txt):\n%s", table.c_str());
}

TEST_F(BuiltPack, FullPicturesAreCanvasSizedAndShowSomething) {
  for (int index : {IMAGE_LOGO, IMAGE_TITLE, IMAGE_COMPETITIONS, IMAGE_FACTS, IMAGE_CREDITS, IMAGE_BLANK, IMAGE_FAREWELL,
                    IMAGE_LOADING}) {
    const PackEntry* e = FindEntry(entries, manifest[index].path);
    ASSERT_NE(e, nullptr) << manifest[index].path;
    Decoded d;
    ASSERT_TRUE(DecodePng(e->data, &d)) << e->name;
    EXPECT_EQ(d.width, 320) << e->name;
    EXPECT_EQ(d.height, 200) << e->name;
    const double lit = LitShare(d);
    if (index == 11) {
      EXPECT_EQ(lit, 0.0) << "data/blank.png must be black";
      EXPECT_TRUE(std::all_of(d.rgb.begin(), d.rgb.end(), [](uint8_t v) { return v == 0; }));
    } else {
      // Text and emblems on a black ground: visible, yet mostly transparent when added.
      EXPECT_GT(lit, 0.03) << e->name;
      EXPECT_LT(lit, 0.5) << e->name;
    }
  }
}

TEST_F(BuiltPack, WordPicturesAreSmallerThanTheCanvasWithABlackGround) {
  for (int index = WORD_GROUP_1_FIRST; index < IMAGE_FAREWELL; ++index) {
    ASSERT_TRUE(manifest[index].word);
    const PackEntry* e = FindEntry(entries, manifest[index].path);
    ASSERT_NE(e, nullptr) << manifest[index].path;
    Decoded d;
    ASSERT_TRUE(DecodePng(e->data, &d)) << e->name;
    EXPECT_GE(d.height, 20) << e->name;
    EXPECT_LE(d.height, 40) << e->name;
    EXPECT_LT(d.width, 320) << e->name;
    EXPECT_GT(d.width, 0) << e->name;
    // Drawn additively: the corners are black, and some letters are there.
    for (int corner : {0, d.width - 1, (d.height - 1) * d.width, d.height * d.width - 1})
      EXPECT_EQ(d.rgb[3 * corner] | d.rgb[3 * corner + 1] | d.rgb[3 * corner + 2], 0) << e->name;
    EXPECT_GT(LitShare(d), 0.1) << e->name;
  }
}

// Every word picture is as tall as the others: the show shrinks them all at one rate, and a
// word of a different height would vanish at a different moment.
TEST_F(BuiltPack, WordPicturesShareOneHeight) {
  std::set<int> heights;
  for (int index = WORD_GROUP_1_FIRST; index < IMAGE_FAREWELL; ++index) {
    Decoded d;
    ASSERT_TRUE(DecodePng(FindEntry(entries, manifest[index].path)->data, &d));
    heights.insert(d.height);
  }
  EXPECT_EQ(heights.size(), 1u);
}

// The competitions are shown under blurs along the rows and the columns: a title and three
// lines at most, each at least 20 rows of letters, 12 empty rows or more between them, and
// entries whose letters are mostly near-white cores.
TEST_F(BuiltPack, CompetitionsHaveFewLargeWidelySpacedLines) {
  const Decoded d = Picture(IMAGE_COMPETITIONS);
  const std::vector<TextLine> lines = LinesOf(d);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_LE(lines.size(), 4u);
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_GE(lines[k].bottom - lines[k].top, 20) << "line " << k + 1;
    if (k == 0) continue;
    EXPECT_GE(lines[k].top - lines[k - 1].bottom, 12) << "lines " << k << " and " << k + 1;
    EXPECT_GT(CoreShare(d, lines[k]), 0.5) << "line " << k + 1;
  }
}

// The facts: the edition, the dates, the month and the place; the place line is as bright as
// the dates (it was the weakest fact, a blue 149 against 218).
TEST_F(BuiltPack, FactsPlaceIsAsStrongAsTheDates) {
  const Decoded d = Picture(IMAGE_FACTS);
  const std::vector<TextLine> lines = LinesOf(d);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_GE(MeanLetterLuma(d, lines[3]), 0.95 * MeanLetterLuma(d, lines[1]));
}

// The credits cross-fade over the facts: no credits line shares a row (with two rows to
// spare) with a facts line, so the two pictures interleave instead of overprinting.
TEST_F(BuiltPack, CreditsRowsMissTheFactsRows) {
  const std::vector<TextLine> facts = LinesOf(Picture(IMAGE_FACTS)), credits = LinesOf(Picture(IMAGE_CREDITS));
  ASSERT_FALSE(credits.empty());
  for (const TextLine& c : credits)
    for (const TextLine& f : facts)
      EXPECT_TRUE(c.bottom + 2 <= f.top || f.bottom + 2 <= c.top)
          << "credits rows " << c.top << "-" << c.bottom - 1 << " meet facts rows " << f.top << "-" << f.bottom - 1;
}

}  // namespace
