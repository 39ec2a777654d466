// The object's records and setters, and the work buffers its pipeline fills.
#include "render3d/object3d.h"

#include <cmath>
#include <vector>

#include "imaging/trig.h"

void ClipPolygon::AllocSpacePoints(int n) {
  spacePoints.assign(static_cast<size_t>(n), Vector3());
  spaceCount = n;
}

void ClipPolygon::AllocScreenPoints(int n) {
  screenPoints.assign(static_cast<size_t>(n), ScreenVertex());
  screenCount = n;
}

void Object3D::SetViewport(int left, int top, int right, int bottom) {
  viewportLeft = left;
  viewportTop = top;
  viewportRight = right;
  viewportBottom = bottom;
}

// The projection's scale depends on fov alone: one tangent here instead of one per point.
// 0.008726646 is pi / 360 in single precision, so the tangent is that of half the angle.
void Object3D::SetFov(float degrees) {
  fov = static_cast<int>(degrees);
  const float halfAngle = static_cast<float>(fov) * 0.008726646f;
  projectionScale = static_cast<float>(std::fabs(640.0 / (2.0 * trig::Tan(static_cast<double>(halfAngle)))));
}

void Object3D::SetRenderMode(int mode, int colour) {
  shadeMode = mode;
  if (mode == 0) flatColour = colour;
  if (mode == 1) litColour = colour;
}

void Object3D::Translate(Vector3 offset) {
  scratchMatrix.SetTranslation(offset);
  transform.Multiply(scratchMatrix);
}

void Object3D::Rotate(Vector3 angles) {
  scratchMatrix.SetRotation(angles);
  transform.Multiply(scratchMatrix);
}

// The pipeline clips one face and one triangle at a time, so each kind of clip polygon is a
// single scratch record (a mesh without faces has none). One record per polygon took 4
// small buffers each, 10,240 allocations and 7.9 MB zero-filled for the show's 1,280 faces.
void Object3D::AllocateFrameBuffers() {
  const int polygons = 2 * faceCount;
  const size_t scratch = faceCount > 0 ? 1 : 0;
  workPolygons.assign(scratch, ClipPolygon());
  nearPolygons.assign(scratch, ClipPolygon());
  screenPolygons.assign(scratch, ClipPolygon());
  if (scratch != 0) {
    workPolygons[0].AllocScreenPoints(SCREEN_POLYGON_POINTS);
    workPolygons[0].AllocSpacePoints(WORK_POLYGON_SPACE_POINTS);
    nearPolygons[0].AllocSpacePoints(NEAR_POLYGON_POINTS);
    screenPolygons[0].AllocScreenPoints(SCREEN_POLYGON_POINTS);
  }
  triangles.assign(static_cast<size_t>(polygons), MeshFace());
  clipVertices.assign(static_cast<size_t>(9) * faceCount, Vector3());
  screenVertices.assign(static_cast<size_t>(9) * faceCount, ScreenVertex());
  projectedVertices.assign(static_cast<size_t>(vertexCount), ScreenVertex());
  cornerSources.assign(static_cast<size_t>(9) * faceCount, -1);
  intensities.assign(static_cast<size_t>(polygons), 0.0f);
  sortScratch.clear();
  sortScratch.reserve(static_cast<size_t>(polygons));
  depthOrder.clear();
  depthOrder.reserve(static_cast<size_t>(polygons));
  depthOrderCount = 0;
  triangleCount = 0;
}

void Object3D::ClearMesh() {
  vertexCount = 0;
  faceCount = 0;
  textureVertexCount = 0;
  textureFaceCount = 0;
  vertices.clear();
  viewVertices.clear();
  faces.clear();
  textureVertices.clear();
}
