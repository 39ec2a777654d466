// Helpers shared by the renderer tests: a 320x200 work stack, meshes written as ASE text, and
// small pixel queries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/layer_stack.h"
#include "render3d/object3d.h"
#include "render3d/zbuffer.h"

namespace testing_support {

struct Tri {
  int a, b, c;
};

// A mesh file holding exactly these vertices and faces (no texture sections).
inline std::string MeshText(const std::vector<Vector3>& vertices, const std::vector<Tri>& faces) {
  std::string s = "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*MESH {\n";
  s += "*MESH_NUMVERTEX " + std::to_string(vertices.size()) + "\n";
  s += "*MESH_NUMFACES " + std::to_string(faces.size()) + "\n";
  s += "*MESH_VERTEX_LIST {\n";
  char line[256];
  for (size_t i = 0; i < vertices.size(); ++i) {
    std::snprintf(line, sizeof line, "*MESH_VERTEX %zu %.6f %.6f %.6f\n", i, vertices[i].x, vertices[i].y,
                  vertices[i].z);
    s += line;
  }
  s += "}\n*MESH_FACE_LIST {\n";
  for (size_t i = 0; i < faces.size(); ++i) {
    std::snprintf(line, sizeof line, "*MESH_FACE %zu:    A: %d B: %d C: %d AB: 1 BC: 1 CA: 1\n", i, faces[i].a,
                  faces[i].b, faces[i].c);
    s += line;
  }
  s += "}\n}\n}\n";
  return s;
}

// An object set up as the show does (viewport 1,1,319,199, fov 90, near plane -30, identity
// transform) holding the given camera-space mesh.
inline void LoadCameraMesh(Object3D& o, const std::vector<Vector3>& vertices, const std::vector<Tri>& faces) {
  const std::string text = MeshText(vertices, faces);
  o.SetViewport(1, 1, 319, 199);
  std::string reason;
  EXPECT_TRUE(o.ParseAse(text.data(), text.size(), "test mesh", &reason)) << reason;
  o.SetFov(90.0f);
  o.nearZ = -30.0f;
  o.holdTransform = 0;
  o.ResetTransform();
  o.SetRenderMode(1, 0xbfbfbf);
}

inline void SetupStack(LayerStack& layers, int images = 8) {
  layers.Setup(320, 200, 0);
  for (int i = 0; i < images; ++i) layers.AddBlank(320, 200, 0);
  ZBuffer::Create(320, 200);
}

inline int CountNonZero(const uint32_t* pixels, int count) {
  int n = 0;
  for (int i = 0; i < count; ++i) n += pixels[i] != 0;
  return n;
}

// Texture of 256x256 whose texel (u, v) holds u | v << 8 | 0x01000000 (never 0).
inline std::vector<uint32_t> CoordinateTexture() {
  std::vector<uint32_t> tex(256 * 256);
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) tex[v * 256 + u] = static_cast<uint32_t>(u | v << 8 | 0x01000000);
  return tex;
}

}  // namespace testing_support
