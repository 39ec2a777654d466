#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>

#include "render3d/object3d.h"
#include "test_support.h"

namespace {

const std::string FIXTURES = std::string(INTRO_SOURCE_DIR) + "/tests/render3d/fixtures/";

// A mesh the loader must keep.
void Parse(Object3D& o, const std::string& text) {
  std::string reason;
  EXPECT_TRUE(o.ParseAse(text.data(), text.size(), "inline", &reason)) << reason;
}

int CountOccurrences(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

TEST(LoadAse, TexturedFixture) {
  Object3D o;
  o.useTexture = 1;
  o.LoadAse((FIXTURES + "cube_textured.ASE").c_str());
  ASSERT_EQ(o.vertexCount, 8);
  ASSERT_EQ(o.faceCount, 12);
  EXPECT_EQ(o.textureVertexCount, 6);
  EXPECT_EQ(o.textureFaceCount, 12);
  EXPECT_EQ(o.vertices[6].x, 10.0f);
  EXPECT_EQ(o.vertices[6].z, 10.0f);
  EXPECT_EQ(o.vertices[7].w, 1.0f);
  EXPECT_EQ(o.faces[5].a, 1);
  EXPECT_EQ(o.faces[5].b, 6);
  EXPECT_EQ(o.faces[5].c, 5);
  EXPECT_EQ(o.faces[5].ab, 0);
  EXPECT_EQ(o.faces[5].bc, 1);
  // Texture vertices are stored in file order: the line naming 9 fills texture vertex 4.
  EXPECT_EQ(o.textureVertices[4].v, 1.2f);
  // u = 1.0 gives 255, 0.5 gives 127, v 1.2 wraps to 50 and u -0.1 to 231.
  const MeshFace& f0 = o.faces[0];
  EXPECT_EQ(f0.texU0, 0);
  EXPECT_EQ(f0.texU1, 255);
  EXPECT_EQ(f0.texV2, 255);
  const MeshFace& f10 = o.faces[10];
  EXPECT_EQ(f10.texU0, 127);
  EXPECT_EQ(f10.texV0, 50);
  EXPECT_EQ(f10.texU1, 231);
  EXPECT_EQ(f10.texV1, 127);
  // Buffers for the pipeline's worst case (one scratch record of each clip polygon), and the
  // state the loader leaves.
  EXPECT_EQ(o.workPolygons.size(), 1u);
  EXPECT_EQ(o.nearPolygons.size(), 1u);
  EXPECT_EQ(o.screenPolygons.size(), 1u);
  EXPECT_EQ(o.workPolygons[0].screenCount, 72);
  EXPECT_EQ(o.workPolygons[0].spaceCount, 3);
  EXPECT_EQ(o.nearPolygons[0].spaceCount, 8);
  EXPECT_EQ(o.clipVertices.size(), 108u);
  EXPECT_EQ(o.holdTransform, 1);
  EXPECT_EQ(o.cullMode, 0);
  EXPECT_EQ(o.lightDirection.z, -1.0f);
}

TEST(LoadAse, WithoutTextureNothingAfterTheFaceListIsRead) {
  Object3D o;
  o.LoadAse((FIXTURES + "cube_textured.ASE").c_str());
  EXPECT_EQ(o.faceCount, 12);
  EXPECT_EQ(o.textureVertexCount, 0);
  EXPECT_EQ(o.faces[10].texU0, 0);
  EXPECT_EQ(o.faces[10].texV0, 0);
}

// Quirks of the format that a reader gets wrong easily.
TEST(LoadAse, LineIndicesPrefixKeywordsAndNumberForms) {
  Object3D o;
  Parse(o,
        "*MESH_NUMVERTEXES 0x4\n"  // a longer token matches by its prefix; the count is hexadecimal
        "*MESH_NUMFACES 02\n"      // octal
        "*MESH_VERTEX_LIST {\n"
        "*MESH_VERTEX 3 7.5 8.5 9.5\n"  // fills vertex 3; the w = 1 of this line goes to vertex 0
        "*MESH_VERTEX 1 1 1 1\n"
        "*MESH_VERTEX 2 2 2 2\n"
        "*MESH_VERTEX 0 0 0 0\n"
        "}\n*MESH_FACE_LIST {\n"
        "*MESH_FACE 1:    A: 65539 B: 1 C: 2 AB: 257 BC: 0 CA: 1 *MESH_SMOOTHING 1\n"
        "*MESH_FACE 0:    A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0\n"
        "}\n");
  ASSERT_EQ(o.vertexCount, 4);
  ASSERT_EQ(o.faceCount, 2);
  EXPECT_EQ(o.vertices[3].x, 7.5f);
  EXPECT_EQ(o.vertices[3].z, 9.5f);
  EXPECT_EQ(o.vertices[0].w, 1.0f);
  EXPECT_EQ(o.faces[1].a, 3);  // 65539 keeps its low 16 bits
  EXPECT_EQ(o.faces[1].ab, 1);  // 257 keeps its low 8 bits
  EXPECT_EQ(o.faces[0].c, 2);
}

// A count that cannot be right empties the mesh and says why; in particular no count may claim
// more entry lines than the bytes after it can hold, so a small file of blank lines cannot make
// the loader take the buffers of 131072 faces (1.1 GB).
TEST(LoadAse, ImpossibleCountsLeaveAnEmptyMesh) {
  const std::string blankLines = "*MESH_NUMVERTEX 65536\n*MESH_NUMFACES 131072\n" + std::string(131200, '\n');
  const std::string fewFaceBytes = "*MESH_NUMVERTEX 3\n*MESH_NUMFACES 100\n" + std::string(1500, 'x');
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"negative vertex count", "*MESH_NUMVERTEX -5\n*MESH_NUMFACES 1\n", "*MESH_NUMVERTEX -5 is impossible (limit 65536)"},
      {"more vertices than the bytes hold", "*MESH_NUMVERTEX 1000\n*MESH_NUMFACES 1\n\n\n",
       "*MESH_NUMVERTEX 1000 is more than the 20 bytes after it can hold (at most 2 lines of 10 bytes)"},
      {"vertex count above 16-bit indices", "*MESH_NUMVERTEX 99999999999\n", "is impossible (limit 65536)"},
      {"negative face count", "*MESH_NUMVERTEX 1\n*MESH_NUMFACES -1\n", "*MESH_NUMFACES -1 is impossible"},
      {"faces but no vertices", "*MESH_NUMVERTEX 0\n*MESH_NUMFACES 1\n*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0\n",
       "1 faces but no vertices"},
      {"count that is not a number", "*MESH_NUMVERTEX many\n", "*MESH_NUMVERTEX is not followed by a number"},
      {"131 KB of blank lines claiming 65536 vertices", blankLines,
       "*MESH_NUMVERTEX 65536 is more than the 131223 bytes after it can hold (at most 13122 lines of 10 bytes)"},
      {"more faces than the bytes hold", fewFaceBytes,
       "*MESH_NUMFACES 100 is more than the 1501 bytes after it can hold (at most 75 lines of 20 bytes)"},
  };
  for (const Case& c : cases) {
    Object3D o;
    std::string reason;
    EXPECT_FALSE(o.ParseAse(c.text.data(), c.text.size(), "inline", &reason)) << c.name;
    EXPECT_EQ(o.vertexCount, 0) << c.name;
    EXPECT_EQ(o.faceCount, 0) << c.name;
    EXPECT_TRUE(o.vertices.empty()) << c.name;
    EXPECT_TRUE(o.workPolygons.empty()) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

// What the start-up's loader says about a mesh it cannot use, besides the message box of a file
// it cannot read; the show goes on with an empty mesh either way.
TEST(LoadAse, UnusableFilesAreReportedOnStderr) {
  const std::string dir = testing::TempDir() + "loader_test_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  const std::string empty = dir + "/empty.ASE", folder = dir + "/folder.ASE", fifo = dir + "/fifo.ASE";
  std::FILE* f = std::fopen(empty.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {empty, empty + ": holds no faces; the show goes on without the 3D object\n"},
      {folder, "ERROR: The ASE file could not be opened!\n" + folder + ": is a directory, not a regular file\n"},
      {fifo, "ERROR: The ASE file could not be opened!\n" + fifo + ": is a FIFO, not a regular file\n"},
  };
  for (const auto& c : cases) {
    Object3D o;
    testing::internal::CaptureStderr();
    o.LoadAse(c.path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(o.faceCount, 0);
  }
  for (const std::string& p : {empty, folder, fifo, dir}) std::remove(p.c_str());
}

TEST(LoadAse, MissingKeywordStopsAtTheEndAndKeepsWhatWasRead) {
  Object3D o;
  o.useTexture = 1;
  Parse(o,
        "*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_VERTEX_LIST {\n"
        "*MESH_VERTEX 0 1 2 3\n*MESH_VERTEX 1 4 5 6\n*MESH_VERTEX 2 7 8 9\n}\n"
        "*MESH_FACE_LIST {\n*MESH_FACE 0:    A: 2 B: 1 C: 0 AB: 1 BC: 1 CA: 1\n}\n");
  EXPECT_EQ(o.vertexCount, 3);
  EXPECT_EQ(o.faceCount, 1);
  EXPECT_EQ(o.faces[0].a, 2);
  EXPECT_EQ(o.textureVertexCount, 0);
  EXPECT_EQ(o.faces[0].texU0, 0);
}

TEST(LoadAse, UnopenableFileReportsAndLeavesAnEmptyMesh) {
  Object3D o;
  testing::internal::CaptureStderr();
  o.LoadAse((FIXTURES + "no-such-file.ASE").c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The ASE file could not be opened!"), std::string::npos) << err;
  EXPECT_EQ(o.vertexCount, 0);
  EXPECT_EQ(o.faceCount, 0);
  // The show goes on without the object.
  LayerStack layers;
  testing_support::SetupStack(layers);
  o.SetFov(90.0f);
  o.holdTransform = 0;
  o.polygonMode = 1;
  o.Render(layers, 6, 0, 0);
  EXPECT_EQ(o.triangleCount, 0);
}

// Every damaged line is ignored with one warning and the rest of the mesh is kept; rendering the
// result in every draw mode stays inside its arrays (run this under the sanitizer build).
TEST(LoadAse, MalformedFixture) {
  Object3D o;
  o.useTexture = 1;
  testing::internal::CaptureStderr();
  o.LoadAse((FIXTURES + "malformed.ASE").c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountOccurrences(err, "ignored"), 7) << err;
  EXPECT_EQ(CountOccurrences(err, "\n"), 7) << err;
  ASSERT_EQ(o.vertexCount, 4);
  ASSERT_EQ(o.faceCount, 4);
  // Vertex 99 is not in the list; the over-long line still gives vertex 2 its position.
  EXPECT_EQ(o.vertices[1].x, 0.0f);
  EXPECT_EQ(o.vertices[2].x, 1.0f);
  EXPECT_EQ(o.vertices[2].z, 3.0f);
  EXPECT_EQ(o.faces[0].c, 2);
  EXPECT_EQ(o.faces[1].c, 0);  // named vertex 4: ignored
  EXPECT_EQ(o.faces[3].a, 3);
  EXPECT_EQ(o.textureFaceCount, 6);
  EXPECT_EQ(o.faces[0].tb, 1);
  EXPECT_EQ(o.faces[1].tc, 0);  // named texture vertex 2: ignored
  EXPECT_EQ(o.faces[2].ta, 0);  // named -1: ignored
  EXPECT_EQ(o.faces[0].texU0, 63);
  EXPECT_EQ(o.faces[0].texV0, 191);
  EXPECT_EQ(o.faces[0].texU1, 0);  // 1e30 and NaN have no texel
  EXPECT_EQ(o.faces[0].texV1, 0);

  LayerStack layers;
  testing_support::SetupStack(layers);
  layers.AddBlank(256, 256, 0x123456);  // texture, index 8
  o.SetViewport(1, 1, 319, 199);
  o.SetFov(90.0f);
  o.nearZ = -30.0f;
  o.holdTransform = 0;
  o.cullMode = -1;
  o.perspectiveTexture = 1;
  for (int mode = 0; mode <= 7; ++mode) {
    o.ResetTransform();
    o.Translate(Vector3(0, 0, -40));
    o.polygonMode = mode;
    o.Render(layers, 6, 8, 0);
    EXPECT_EQ(o.depthOrderCount, o.triangleCount);
    EXPECT_LE(o.triangleCount, 2 * o.faceCount);
  }
}

TEST(Object3DSetters, FovAndRenderMode) {
  Object3D o;
  o.SetFov(45.9f);
  EXPECT_EQ(o.fov, 45);
  o.SetRenderMode(0, 0x112233);
  o.SetRenderMode(1, 0x445566);
  EXPECT_EQ(o.flatColour, 0x112233);
  EXPECT_EQ(o.litColour, 0x445566);
  o.SetRenderMode(2, 0x778899);
  EXPECT_EQ(o.shadeMode, 2);
  EXPECT_EQ(o.flatColour, 0x112233);
  EXPECT_EQ(o.litColour, 0x445566);
  o.SetViewport(1, 2, 3, 4);
  EXPECT_EQ(o.viewportLeft + o.viewportTop * 10 + o.viewportRight * 100 + o.viewportBottom * 1000, 4321);
}

}  // namespace
