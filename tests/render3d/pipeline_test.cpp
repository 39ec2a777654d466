#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "render3d/object3d.h"
#include "test_support.h"

namespace {

using testing_support::LoadCameraMesh;
using testing_support::SetupStack;
using testing_support::Tri;

TEST(Project, TruncatesTowardZero) {
  struct Case {
    Vector3 point;
    int x, y, z;
  };
  const Case cases[] = {
      {{10, 0, -40}, 80, 100, -40},
      {{0, 10, -40}, 160, 20, -40},           // camera y > 0 lands above the centre
      {{51.15625f, 0, -100}, -3, 100, -100},  // -3.7 becomes -3, not -4
      {{0, 0, -30.9f}, 160, 100, -30},
  };
  Object3D o;
  LoadCameraMesh(o, {{0, 0, -50}, {1, 0, -50}, {0, 1, -50}}, {{0, 1, 2}});
  ScreenVertex centre;
  centre.x = 160;
  centre.y = 100;
  for (const Case& c : cases) {
    o.Project(c.point, centre, 0);
    EXPECT_EQ(o.screenVertices[0].x, c.x) << c.point.x;
    EXPECT_EQ(o.screenVertices[0].y, c.y) << c.point.y;
    EXPECT_EQ(o.screenVertices[0].z, c.z) << c.point.z;
  }
}

// A face cut by the near plane becomes a fan of one or two triangles whose cut corners lie on it.
TEST(Render, NearClipping) {
  struct Case {
    const char* name;
    std::vector<Vector3> corners;
    int triangles;
  };
  const Case cases[] = {
      {"in front", {{0, 0, -50}, {10, 0, -50}, {0, 10, -50}}, 1},
      {"one corner behind", {{0, 0, -10}, {10, 0, -50}, {0, 10, -50}}, 2},
      {"two corners behind", {{0, 0, -50}, {10, 0, -10}, {0, 10, -20}}, 1},
      {"all behind", {{0, 0, -10}, {10, 0, -29}, {0, 10, 5}}, 0},
      {"corner exactly on the plane counts as in front", {{0, 0, -30}, {10, 0, -50}, {0, 10, -50}}, 1},
  };
  LayerStack layers;
  SetupStack(layers);
  for (const Case& c : cases) {
    Object3D o;
    LoadCameraMesh(o, c.corners, {{0, 1, 2}});
    o.polygonMode = 7;
    o.Render(layers, 6, 0, 0);
    ASSERT_EQ(o.triangleCount, c.triangles) << c.name;
    for (int i = 0; i < 3 * o.triangleCount; ++i) {
      const float z = o.clipVertices[i].z;
      bool original = false;
      for (const Vector3& v : c.corners) original |= (v.z == z && v.z <= -30.0f);
      EXPECT_TRUE(original || z == -30.0f) << c.name << " corner " << i << " z " << z;
    }
  }
  // The cut corner interpolates position and texture coordinates along its edge.
  Object3D o;
  LoadCameraMesh(o, {{0, 0, -10}, {40, 0, -50}, {0, 40, -50}}, {{0, 1, 2}});
  o.faces[0].texU0 = 0;
  o.faces[0].texU1 = 200;
  o.polygonMode = 7;
  o.Render(layers, 6, 0, 0);
  ASSERT_EQ(o.triangleCount, 2);
  // Edge a-b crosses z = -30 halfway: x = 20, u = 100.
  EXPECT_EQ(o.clipVertices[0].z, -30.0f);
  EXPECT_EQ(o.clipVertices[0].x, 20.0f);
  EXPECT_EQ(o.clipVertices[0].u, 100.0f);
}

TEST(Render, HeldTransformKeepsTheObjectStill) {
  LayerStack layers;
  SetupStack(layers);
  Object3D o;
  LoadCameraMesh(o, {{0, 0, -50}, {10, 0, -50}, {0, 10, -50}}, {{0, 1, 2}});
  o.polygonMode = 7;
  o.Render(layers, 6, 0, 0);
  const int x = o.screenVertices[0].x + o.screenVertices[1].x + o.screenVertices[2].x;
  o.holdTransform = 1;
  o.Translate(Vector3(5, 0, 0));
  o.Render(layers, 6, 0, 0);
  EXPECT_EQ(o.screenVertices[0].x + o.screenVertices[1].x + o.screenVertices[2].x, x);
  o.forceTransform = 1;
  o.Render(layers, 6, 0, 0);
  EXPECT_NE(o.screenVertices[0].x + o.screenVertices[1].x + o.screenVertices[2].x, x);
}

TEST(Render, ViewportClipping) {
  LayerStack layers;
  SetupStack(layers);
  // A corner projecting exactly onto x = viewportLeft (1) is outside: both edges meeting there
  // are cut at it, so the polygon holds that point twice.
  Object3D o;
  LoadCameraMesh(o, {{159, 0, -320}, {-100, -50, -320}, {-100, 50, -320}}, {{0, 1, 2}});
  o.polygonMode = 7;
  o.Render(layers, 6, 0, 0);
  int projectedOnEdge = 0;
  for (int i = 0; i < 3; ++i) projectedOnEdge += o.screenVertices[i].x == 1 && o.screenVertices[i].y == 100;
  ASSERT_EQ(projectedOnEdge, 1);
  const ClipPolygon& p = o.screenPolygons[0];
  ASSERT_EQ(p.screenCount, 4);
  int atCorner = 0;
  for (int i = 0; i < p.screenCount; ++i) atCorner += p.screenPoints[i].x == 1 && p.screenPoints[i].y == 100;
  EXPECT_EQ(atCorner, 2);

  // Entirely outside: no points, but the triangle keeps its depth position.
  Object3D far;
  LoadCameraMesh(far, {{400, 0, -50}, {500, 0, -50}, {400, 100, -50}}, {{0, 1, 2}});
  far.polygonMode = 1;
  far.Render(layers, 6, 0, 0);
  EXPECT_EQ(far.triangleCount, 1);
  EXPECT_EQ(far.screenPolygons[0].screenCount, 0);
  EXPECT_EQ(testing_support::CountNonZero(layers.Pixels(6), 64000), 0);
}

TEST(Render, DepthOrderIsBackToFront) {
  LayerStack layers;
  SetupStack(layers);
  Object3D o;
  LoadCameraMesh(o,
                 {{0, 0, -40}, {10, 0, -40}, {0, 10, -40}, {0, 0, -90}, {10, 0, -90}, {0, 10, -90}, {0, 0, -60},
                  {10, 0, -60}, {0, 10, -60}},
                 {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
  o.polygonMode = 7;
  o.Render(layers, 6, 0, 0);
  ASSERT_EQ(o.depthOrderCount, 3);
  EXPECT_EQ(o.depthOrder[0].triangle, 1);
  EXPECT_EQ(o.depthOrder[1].triangle, 2);
  EXPECT_EQ(o.depthOrder[2].triangle, 0);
  EXPECT_EQ(o.depthOrder[0].depth, -270.0f);
  // Screen vertices are stored by depth position: position 0 is the far triangle.
  EXPECT_EQ(o.screenVertices[0].z, -90);
}

// Many triangles, whole or cut by the near plane, with depths from a short list so that sums
// tie often, and with depths drawn freely: the drawing order is std::sort's order of the sums
// in triangle order, and every projected corner is Project's of its clipped corner (whether
// taken from the once-projected mesh vertex or projected where near clipping made it).
TEST(Render, DepthOrderAndProjectionOfManyTriangles) {
  LayerStack layers;
  SetupStack(layers);
  std::mt19937 rng(3);
  for (bool ties : {true, false}) {
    std::vector<Vector3> vertices;
    std::vector<Tri> faces;
    std::uniform_real_distribution<float> xy(-60, 60), freeZ(-200, -10);
    const float listed[] = {-40, -50, -60, -70};
    for (int i = 0; i < 600; ++i) {
      const float z = ties ? listed[rng() % 4] : freeZ(rng);
      vertices.push_back({xy(rng), xy(rng), i % 50 == 7 ? -10.0f : z});
    }
    for (int f = 0; f < 400; ++f)
      faces.push_back({static_cast<int>(rng() % 600), static_cast<int>(rng() % 600), static_cast<int>(rng() % 600)});
    Object3D o;
    LoadCameraMesh(o, vertices, faces);
    o.polygonMode = 1;
    o.cullMode = -1;
    o.Render(layers, 6, 0, 0);

    std::vector<DepthKey> expected;
    for (int k = 0; k < o.triangleCount; ++k)
      expected.push_back({k, o.clipVertices[3 * k + 2].z + o.clipVertices[3 * k + 1].z + o.clipVertices[3 * k].z});
    std::sort(expected.begin(), expected.end(), [](const DepthKey& a, const DepthKey& b) { return a.depth < b.depth; });
    ASSERT_EQ(o.depthOrderCount, static_cast<int>(expected.size()));
    ASSERT_GT(o.triangleCount, 400);  // some faces were cut into two
    bool tied = false;
    for (int i = 0; i < o.triangleCount; ++i) {
      ASSERT_EQ(o.depthOrder[i].triangle, expected[i].triangle) << (ties ? "ties " : "") << i;
      tied |= i > 0 && expected[i].depth == expected[i - 1].depth;
    }
    if (ties) EXPECT_TRUE(tied);

    const std::vector<ScreenVertex> drawn(o.screenVertices.begin(), o.screenVertices.begin() + 3 * o.triangleCount);
    ScreenVertex centre;
    centre.x = 160;
    centre.y = 100;
    for (int i = 0; i < o.triangleCount; ++i)
      for (int j = 0; j < 3; ++j) {
        o.Project(o.clipVertices[3 * o.depthOrder[i].triangle + j], centre, 0);
        const ScreenVertex &a = drawn[3 * i + j], &b = o.screenVertices[0];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v) << i << " " << j;
      }
  }
}

// Back-face test and lighting, read from the flat-filled target.
TEST(Render, CullingAndLighting) {
  struct Case {
    const char* name;
    std::vector<Vector3> corners;
    int cullMode;
    uint32_t centreColour;  // pixel (150, 95), inside every triangle below
  };
  const Case cases[] = {
      {"facing the light: full colour", {{30, 30, -50}, {-30, 30, -50}, {30, -30, -50}}, 0, 0xbfbfbf},
      {"facing away: culled", {{30, 30, -50}, {30, -30, -50}, {-30, 30, -50}}, 0, 0},
      {"facing away, cull off: drawn black", {{30, 30, -50}, {30, -30, -50}, {-30, 30, -50}}, -1, 0},
      // Normal (0, 0.8, -0.6) after normalisation: I = 0.6, 191 * 0.6 = 114.6 -> 0x72.
      {"tilted: I = 0.6", {{30, 30, -50}, {-30, 30, -50}, {30, -30, -50 - 80}}, 0, 0x727272},
  };
  for (const Case& c : cases) {
    LayerStack layers;
    SetupStack(layers);
    layers.Clear(6, 0x00010203);
    Object3D o;
    LoadCameraMesh(o, c.corners, {{0, 1, 2}});
    o.polygonMode = 1;
    o.cullMode = c.cullMode;
    o.Render(layers, 6, 0, 0);
    const uint32_t expected = c.centreColour == 0 && c.cullMode == 0 ? 0x00010203 : c.centreColour;
    EXPECT_EQ(layers.Pixels(6)[95 * 320 + 150], expected) << c.name;
  }
}

TEST(Render, WireModeDrawsIntoTheCanvasOnly) {
  LayerStack layers;
  SetupStack(layers);
  Object3D o;
  LoadCameraMesh(o, {{30, 30, -50}, {-30, 30, -50}, {30, -30, -50}}, {{0, 1, 2}});
  o.polygonMode = 0;
  o.Render(layers, 6, 0, 0);
  EXPECT_GT(testing_support::CountNonZero(layers.Pixels(SLOT_CANVAS), 64000), 100);
  EXPECT_EQ(testing_support::CountNonZero(layers.Pixels(6), 64000), 0);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(ZBuffer::entries[i], ZBUFFER_EMPTY);
}

// The hand-written cube, rendered as the show renders its object.
TEST(Render, TexturedFixtureCube) {
  LayerStack layers;
  SetupStack(layers);
  Object3D o;
  o.useTexture = 1;
  o.SetViewport(1, 1, 319, 199);
  o.LoadAse((std::string(INTRO_SOURCE_DIR) + "/tests/render3d/fixtures/cube_textured.ASE").c_str());
  o.SetFov(90.0f);
  o.nearZ = -30.0f;
  o.perspectiveTexture = 1;
  o.holdTransform = 0;
  o.SetRenderMode(1, 0xbfbfbf);
  o.ResetTransform();
  o.Translate(Vector3(0, 0, -60));

  // Flat: only the front face (z = -50 in camera space) faces the camera; it spans
  // 320 * 10 / 50 = 64 pixels either side of the centre.
  o.polygonMode = 1;
  o.Render(layers, 6, 0, 0);
  EXPECT_EQ(o.triangleCount, 12);
  const uint32_t* p = layers.Pixels(6);
  int lit = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t c = p[y * 320 + x];
      if (c == 0) continue;
      ASSERT_EQ(c, 0xbfbfbfu) << x << "," << y;
      ASSERT_TRUE(x >= 96 && x < 224 && y >= 36 && y < 164) << x << "," << y;
      ++lit;
    }
  EXPECT_GT(lit, 128 * 127);

  // Textured, perspective-correct: texel (u, v) holds u | v << 8, and the face's texture spans
  // 0..255 across the square, so the centre reads about (128, 128).
  layers.AddBlank(256, 256, 0);
  uint32_t* texels = layers.Pixels(8);
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) texels[v * 256 + u] = static_cast<uint32_t>(u | v << 8);
  layers.Clear(6, 0xFF000000);
  o.polygonMode = 5;
  o.Render(layers, 6, 8, 0);
  const uint32_t centre = layers.Pixels(6)[100 * 320 + 160];
  EXPECT_NEAR(static_cast<int>(centre & 0xFF), 128, 3);
  EXPECT_NEAR(static_cast<int>(centre >> 8 & 0xFF), 128, 3);
}

}  // namespace
