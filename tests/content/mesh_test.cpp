// The built mesh read by the show's own loader (Object3D::ParseAse): counts, indices, a
// closed surface, and the shape the camera path expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "app/manifest.h"
#include "content/built_content.h"
#include "render3d/object3d.h"

namespace {

class BuiltMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_CONTENT_BUILT();
    std::vector<PackEntry> entries;
    ASSERT_TRUE(ParsePack(ReadBytes(SHOW_DIR + "/data.pak"), &entries));
    const PackEntry* e = FindEntry(entries, MESH_PATH);
    ASSERT_NE(e, nullptr);
    bytes = e->data;
    mesh.useTexture = 1;  // as the show sets it: the texture lists are read too
    testing::internal::CaptureStderr();
    std::string reason;
    EXPECT_TRUE(mesh.ParseAse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), MESH_PATH, &reason)) << reason;
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "") << "the loader complained";
  }
  std::vector<uint8_t> bytes;
  Object3D mesh;
};

TEST_F(BuiltMesh, LoadsWithItsCountsAndIndicesInRange) {
  EXPECT_EQ(mesh.vertexCount, 642);
  EXPECT_EQ(mesh.faceCount, 1280);
  EXPECT_EQ(mesh.textureVertexCount, mesh.vertexCount);
  EXPECT_EQ(mesh.textureFaceCount, mesh.faceCount);
  size_t longestLine = 0, lineStart = 0;
  for (size_t i = 0; i <= bytes.size(); ++i)
    if (i == bytes.size() || bytes[i] == '\n') {
      longestLine = std::max(longestLine, i - lineStart);
      lineStart = i + 1;
    }
  EXPECT_LT(longestLine, 127u) << "a line would not fit the loader's 128-byte line buffer";
  for (int i = 0; i < mesh.faceCount; ++i) {
    const MeshFace& f = mesh.faces[i];
    for (int index : {f.a, f.b, f.c}) ASSERT_LT(index, mesh.vertexCount) << "face " << i;
    for (int index : {f.ta, f.tb, f.tc}) {
      ASSERT_GE(index, 0);
      ASSERT_LT(index, mesh.textureVertexCount) << "texture face " << i;
    }
  }
  for (int i = 0; i < mesh.textureVertexCount; ++i) {
    EXPECT_GE(mesh.textureVertices[i].u, 0.0f);
    EXPECT_LE(mesh.textureVertices[i].u, 1.0f);
    EXPECT_GE(mesh.textureVertices[i].v, 0.0f);
    EXPECT_LE(mesh.textureVertices[i].v, 1.0f);
  }
}

// A closed, consistently wound surface: every edge is used once in each direction, and no
// face is degenerate.
TEST_F(BuiltMesh, IsAClosedConsistentlyWoundSurface) {
  std::map<std::pair<int, int>, int> directed;
  for (int i = 0; i < mesh.faceCount; ++i) {
    const int corner[3] = {mesh.faces[i].a, mesh.faces[i].b, mesh.faces[i].c};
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
  for (int i = 0; i < mesh.vertexCount; ++i) {
    const Vector3& p = mesh.vertices[i];
    radius.push_back(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
  }
  std::sort(radius.begin(), radius.end());
  const float surface = radius[radius.size() / 2];
  EXPECT_GT(radius.back(), 2.0f * surface);
  EXPECT_NEAR(radius.front(), surface, 0.01f * surface);
  EXPECT_LT(radius.back(), 100.0f);
}

}  // namespace
