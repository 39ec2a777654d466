// The 3D object: one triangle mesh read from an ASE text file, its object transform, camera and
// render settings, and every work buffer of the per-frame pipeline, sized once by the loader for
// the pipeline's worst case (near clipping makes at most two triangles of a face, screen clipping
// at most seven points of a triangle), so that rendering only fills arrays.
//
//   object3d.cpp    records, setters and the work buffers
//   ase_loader.cpp  LoadAse and ParseAse
//   pipeline.cpp    Render and Project
//   draw_modes.cpp  the ClipPolygon draw modes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/layer_stack.h"
#include "render3d/math.h"

struct MeshFace {
  uint16_t a = 0, b = 0, c = 0;
  uint8_t ab = 0, bc = 0, ca = 0;
  int ta = 0, tb = 0, tc = 0;
  // Texture coordinates 0..255 of corners a, b, c.
  int texU0 = 0, texV0 = 0, texU1 = 0, texV1 = 0, texU2 = 0, texV2 = 0;
};

struct TextureVertex {
  float u = 0.0f, v = 0.0f, w = 0.0f;
};

// A projected point: pixel position, camera-space z truncated (negative in front of the camera,
// larger is nearer) and texture coordinates.
struct ScreenVertex {
  int x = 0, y = 0, z = 0, u = 0, v = 0;
};

// depth is the sum of the three camera-space z of the triangle: the most negative is farthest.
struct DepthKey {
  int triangle = 0;
  float depth = 0.0f;
};

// A convex polygon in camera space (near clipping) and in screen space (viewport clipping), and
// the record every draw mode receives. The setters do not check their index.
struct ClipPolygon {
  std::vector<Vector3> spacePoints;
  int spaceCount = 0;
  std::vector<ScreenVertex> screenPoints;
  int screenCount = 0;
  int screenFill = 0;
  int spaceFill = 0;
  uint8_t perspective = 0;
  uint8_t antiAlias = 0;

  void AllocSpacePoints(int n);
  void AllocScreenPoints(int n);
  void SetSpacePoint(Vector3 p, int i) {
    spacePoints[i].x = p.x;
    spacePoints[i].y = p.y;
    spacePoints[i].z = p.z;
  }
  void SetSpaceUV(int u, int v, int i) {
    spacePoints[i].u = static_cast<float>(u);
    spacePoints[i].v = static_cast<float>(v);
  }

  // Draw modes, each over the fan (p0, p[i+1], p[i+2]) of the screenCount screen points.
  // The layer stack is taken by reference: a copy would share the same images anyway, and
  // copying its image list per polygon would allocate.
  void DrawWire(uint32_t* canvasPixels, uint32_t colour) const;
  void DrawFlat(LayerStack& layers, int target, uint32_t colour) const;
  void DrawGouraud(LayerStack& layers, int target, uint32_t colour0, uint32_t colour1, uint32_t colour2) const;
  void DrawTextured(LayerStack& layers, int target, int textureIndex) const;
  void DrawVertexSprites(LayerStack& layers, int target, int spriteIndex, int level) const;
};

// Capacities the loader gives the polygons (screen clipping needs at most 7 points).
constexpr int NEAR_POLYGON_POINTS = 8;
constexpr int WORK_POLYGON_SPACE_POINTS = 3;
constexpr int SCREEN_POLYGON_POINTS = 72;

// How Render draws each polygon (polygonMode).
enum PolygonMode {
  POLYGON_WIRE = 0,            // anti-aliased outline straight into the canvas
  POLYGON_FLAT = 1,            // one colour per face
  POLYGON_GOURAUD = 2,         // 2, 3 and 4 all shade by the face intensity
  POLYGON_GOURAUD_LAST = 4,
  POLYGON_TEXTURED = 5,        // texture image, affine or perspective-correct
  POLYGON_VERTEX_SPRITES = 6,  // a sprite at every corner
};

// The colour of a face (shadeMode, set with SetRenderMode).
enum ShadeMode {
  SHADE_FLAT_COLOUR = 0,  // the mode's colour as given
  SHADE_LIT = 1,          // the colour scaled by the face's light intensity
};

struct Object3D {
  int viewportLeft = 0;
  int viewportTop = 0;
  int viewportRight = 0;
  int viewportBottom = 0;
  float nearZ = 0.0f;
  std::vector<Vector3> clipVertices;
  std::vector<Vector3> vertices;
  std::vector<Vector3> viewVertices;
  int vertexCount = 0;
  std::vector<MeshFace> faces;
  std::vector<MeshFace> triangles;
  int faceCount = 0;
  int triangleCount = 0;
  std::vector<TextureVertex> textureVertices;
  int textureVertexCount = 0;
  int textureFaceCount = 0;
  std::vector<ScreenVertex> screenVertices;
  std::vector<ClipPolygon> nearPolygons;
  std::vector<ClipPolygon> workPolygons;
  std::vector<ClipPolygon> screenPolygons;
  std::vector<DepthKey> depthOrder;
  int depthOrderCount = 0;
  // Render's other work buffers: each view vertex's projected position, the mesh vertex each
  // clipped corner is (-1 where near clipping made it; indexed like clipVertices), each
  // triangle's light intensity in drawing order (-1 when culled), and the sort's scratch.
  std::vector<ScreenVertex> projectedVertices;
  std::vector<int> cornerSources;
  std::vector<float> intensities;
  std::vector<DepthKey> sortScratch;
  int fov = 0;
  float projectionScale = 0.0f;  // |640 / (2 tan(fov / 2))|, set with fov by SetFov
  int flatColour = 0;
  int litColour = 0;
  int shadeMode = SHADE_FLAT_COLOUR;
  Matrix4 transform;
  Matrix4 scratchMatrix;
  Matrix4 frameTransform;
  Vector3 lightDirection;
  uint8_t useTexture = 0;
  uint8_t perspectiveTexture = 0;
  int polygonMode = POLYGON_WIRE;
  int cullMode = 0;
  int holdTransform = 0;
  int forceTransform = 0;

  void SetViewport(int left, int top, int right, int bottom);
  // Reads the mesh file (a regular file of at most MAX_MESH_FILE_BYTES, never waited on). A
  // file that cannot be read is reported with the message box and "<path>: <cause>" on stderr;
  // a mesh that cannot be used (an impossible count, no faces) with "<path>: <reason>"; both
  // leave an empty mesh, which renders nothing, and the show goes on.
  void LoadAse(const char* path);
  // The parser behind LoadAse, on the file's bytes; name labels the warnings about single
  // lines (on stderr). False with *reason when the mesh is left empty: a count that is not a
  // number, is above its limit or above what the bytes after it can hold, or no faces at all.
  [[nodiscard]] bool ParseAse(const char* text, size_t size, const char* name, std::string* reason = nullptr);
  void SetFov(float degrees);
  void SetRenderMode(int mode, int colour);
  void ResetTransform() { transform.SetIdentity(); }
  void Translate(Vector3 offset);
  void Rotate(Vector3 angles);

  void Render(LayerStack& layers, int target, int textureIndex, int spriteIndex);
  void Project(Vector3 point, ScreenVertex centre, int index);

  // For the loader: the mesh's lists emptied, and the pipeline's buffers sized for faceCount.
  void ClearMesh();
  void AllocateFrameBuffers();
};

// Upper bounds of a mesh: faces address vertices with 16 bits, and a closed mesh has about
// twice as many faces as vertices. Larger counts are refused as impossible.
constexpr int MAX_MESH_VERTICES = 65536;
constexpr int MAX_MESH_FACES = 131072;
// The show's mesh is 481 KB.
constexpr int64_t MAX_MESH_FILE_BYTES = int64_t{16} << 20;
