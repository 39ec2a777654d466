// The built mesh read the way the show's loader reads it: keywords found by scanning
// whitespace-separated tokens (prefix match), entries read one line each into a 128-byte
// buffer and parsed with the loader's formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "app/manifest.h"
#include "content/built_content.h"

namespace {

struct LoadedMesh {
  int vertexCount = -1, faceCount = -1, textureVertexCount = -1, textureFaceCount = -1;
  std::vector<int> vertexLineIndex;
  std::vector<float> x, y, z;
  std::vector<int> a, b, c;      // as read, before any 16-bit truncation
  std::vector<int> ta, tb, tc;
  std::vector<float> u, v;
  size_t longestLine = 0;
};

class AseReader {
 public:
  explicit AseReader(FILE* f) : file(f) {}

  bool Scan(const char* keyword) {
    const size_t n = std::strlen(keyword);
    if (token[0] && std::strncmp(token, keyword, n) == 0) return true;
    while (std::fscanf(file, "%127s", token) == 1)
      if (std::strncmp(token, keyword, n) == 0) return true;
    return false;
  }
  bool Count(const char* keyword, int* value) { return Scan(keyword) && std::fscanf(file, "%i", value) == 1; }
  bool Line(char (&line)[128], size_t* longest) {
    if (!std::fgets(line, sizeof line, file)) return false;
    *longest = std::max(*longest, std::strlen(line));
    return true;
  }
  void SkipRestOfLine() {
    char rest[128];
    if (!std::fgets(rest, sizeof rest, file)) rest[0] = 0;
  }

 private:
  FILE* file;
  char token[128] = {};
};

// Returns a reason on failure, empty on success.
std::string Load(std::vector<uint8_t> bytes, LoadedMesh* m) {
  FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
  if (!f) return "fmemopen failed";
  AseReader r(f);
  char line[128], name[128];
  auto fail = [&](const std::string& why) {
    std::fclose(f);
    return why;
  };
  if (!r.Count("*MESH_NUMVERTEX", &m->vertexCount)) return fail("no vertex count");
  if (!r.Count("*MESH_NUMFACES", &m->faceCount)) return fail("no face count");
  if (!r.Scan("*MESH_VERTEX_LIST")) return fail("no vertex list");
  r.SkipRestOfLine();
  for (int i = 0; i < m->vertexCount; ++i) {
    int k;
    float x, y, z;
    if (!r.Line(line, &m->longestLine) || std::sscanf(line, "%s %i %f %f %f", name, &k, &x, &y, &z) != 5)
      return fail("vertex line " + std::to_string(i));
    m->vertexLineIndex.push_back(k);
    m->x.push_back(x), m->y.push_back(y), m->z.push_back(z);
  }
  if (!r.Scan("*MESH_FACE_LIST")) return fail("no face list");
  r.SkipRestOfLine();
  for (int i = 0; i < m->faceCount; ++i) {
    int k, a, b, c, ab, bc, ca;
    if (!r.Line(line, &m->longestLine) ||
        std::sscanf(line, "%s %i:    A: %i B: %i C: %i AB: %i BC: %i CA: %i", name, &k, &a, &b, &c, &ab, &bc, &ca) != 8 ||
        k != i)
      return fail("face line " + std::to_string(i));
    m->a.push_back(a), m->b.push_back(b), m->c.push_back(c);
  }
  if (!r.Count("*MESH_NUMTVERTEX", &m->textureVertexCount)) return fail("no texture vertex count");
  if (!r.Scan("*MESH_TVERTLIST")) return fail("no texture vertex list");
  r.SkipRestOfLine();
  for (int i = 0; i < m->textureVertexCount; ++i) {
    int k;
    float u, v, w;
    if (!r.Line(line, &m->longestLine) || std::sscanf(line, "%s %i %f %f %f", name, &k, &u, &v, &w) != 5)
      return fail("texture vertex line " + std::to_string(i));
    m->u.push_back(u), m->v.push_back(v);
  }
  if (!r.Count("*MESH_NUMTVFACES", &m->textureFaceCount)) return fail("no texture face count");
  if (!r.Scan("*MESH_TFACELIST")) return fail("no texture face list");
  r.SkipRestOfLine();
  for (int i = 0; i < m->textureFaceCount; ++i) {
    int k, a, b, c;
    if (!r.Line(line, &m->longestLine) || std::sscanf(line, "%s %i %i %i %i", name, &k, &a, &b, &c) != 5)
      return fail("texture face line " + std::to_string(i));
    m->ta.push_back(a), m->tb.push_back(b), m->tc.push_back(c);
  }
  std::fclose(f);
  return "";
}

class BuiltMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_CONTENT_BUILT();
    std::vector<PackEntry> entries;
    ASSERT_TRUE(ParsePack(ReadBytes(SHOW_DIR + "/data.pak"), &entries));
    const PackEntry* e = FindEntry(entries, MESH_PATH);
    ASSERT_NE(e, nullptr);
    const std::string error = Load(e->data, &mesh);
    ASSERT_EQ(error, "");
  }
  LoadedMesh mesh;
};

TEST_F(BuiltMesh, LoadsWithItsCountsAndIndicesInRange) {
  EXPECT_EQ(mesh.vertexCount, 642);
  EXPECT_EQ(mesh.faceCount, 1280);
  EXPECT_EQ(mesh.textureVertexCount, mesh.vertexCount);
  EXPECT_EQ(mesh.textureFaceCount, mesh.faceCount);
  EXPECT_LT(mesh.longestLine, 127u) << "a line would not fit the loader's buffer";
  for (int i = 0; i < mesh.vertexCount; ++i) ASSERT_EQ(mesh.vertexLineIndex[i], i);
  for (int i = 0; i < mesh.faceCount; ++i) {
    for (int index : {mesh.a[i], mesh.b[i], mesh.c[i]}) {
      ASSERT_GE(index, 0);
      ASSERT_LT(index, mesh.vertexCount) << "face " << i;
      ASSERT_LT(index, 65536);
    }
    for (int index : {mesh.ta[i], mesh.tb[i], mesh.tc[i]}) {
      ASSERT_GE(index, 0);
      ASSERT_LT(index, mesh.textureVertexCount) << "texture face " << i;
    }
  }
  for (int i = 0; i < mesh.textureVertexCount; ++i) {
    EXPECT_GE(mesh.u[i], 0.0f);
    EXPECT_LE(mesh.u[i], 1.0f);
    EXPECT_GE(mesh.v[i], 0.0f);
    EXPECT_LE(mesh.v[i], 1.0f);
  }
}

// A closed, consistently wound surface: every edge is used once in each direction, and no
// face is degenerate.
TEST_F(BuiltMesh, IsAClosedConsistentlyWoundSurface) {
  std::map<std::pair<int, int>, int> directed;
  for (int i = 0; i < mesh.faceCount; ++i) {
    const int corner[3] = {mesh.a[i], mesh.b[i], mesh.c[i]};
    ASSERT_TRUE(corner[0] != corner[1] && corner[1] != corner[2] && corner[0] != corner[2]) << "face " << i;
    for (int k = 0; k < 3; ++k) ++directed[{corner[k], corner[(k + 1) % 3]}];
  }
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
    EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second << " is open";
  }
}

// Spikes: the farthest vertices reach well beyond the ball, and the object fits the show's
// camera path (it comes as near as 130 units with the near plane at 30).
TEST_F(BuiltMesh, IsABallWithSpikes) {
  std::vector<float> radius;
  for (int i = 0; i < mesh.vertexCount; ++i)
    radius.push_back(std::sqrt(mesh.x[i] * mesh.x[i] + mesh.y[i] * mesh.y[i] + mesh.z[i] * mesh.z[i]));
  std::sort(radius.begin(), radius.end());
  const float surface = radius[radius.size() / 2];
  EXPECT_GT(radius.back(), 2.0f * surface);
  EXPECT_NEAR(radius.front(), surface, 0.01f * surface);
  EXPECT_LT(radius.back(), 100.0f);
}

}  // namespace
