// The per-frame pipeline: transform the vertices to camera space, clip every face against the
// near plane, cut the results into fans of triangles, sort them back to front by the sum of
// their corner depths (painter's order), project, clip against the viewport, cull back faces,
// light with one directional light and hand each polygon to the selected draw mode.
//
// Camera space looks along -z (visible points have z <= nearZ < 0); the projection is
// x = trunc(f * X / Z + cx) with f = |640 / (2 tan(fov / 2))|, so camera x > 0 lands left of the
// centre and camera y > 0 above it. Float-to-int conversions truncate toward zero; a value no
// screen coordinate or 24.8 depth can hold (a far-off or non-finite point of a damaged mesh) is
// clamped first, so that the integer clipping and rasterizing after it cannot overflow.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render3d/object3d.h"

namespace {

constexpr float SCREEN_LIMIT = 16777216.0f;  // 2^24 pixels either way
constexpr float DEPTH_LIMIT = 4194303.0f;    // keeps (z1 - z0) * 256 inside 32 bits

inline int TruncClamped(float v, float limit) {
  if (!(v == v)) return 0;
  if (v > limit) return static_cast<int>(limit);
  if (v < -limit) return -static_cast<int>(limit);
  return static_cast<int>(v);
}

// Appends p (x, y, z) with texture coordinates (u, v) to the near-clipping output.
inline void Emit(ClipPolygon& q, Vector3 p, int u, int v) {
  q.SetSpacePoint(p, q.spaceFill);
  q.SetSpaceUV(u, v, q.spaceFill);
  ++q.spaceFill;
}

// The point where the edge cur-nxt crosses z = nearZ, interpolated from the inside end a
// towards the outside end b.
inline void EmitNearCut(ClipPolygon& q, const Vector3& a, int au, int av, const Vector3& b, int bu, int bv,
                        float nearZ) {
  const float t = (nearZ - a.z) / (b.z - a.z);
  const Vector3 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, nearZ);
  Emit(q, p, TruncClamped((bu - au) * t + au, SCREEN_LIMIT), TruncClamped((bv - av) * t + av, SCREEN_LIMIT));
}

void ClipNear(ClipPolygon& in, ClipPolygon& out, float nearZ) {
  out.spaceFill = 0;
  const Vector3* p = in.spacePoints.data();
  for (int e = 0; e < 3; ++e) {
    const Vector3& cur = p[e];
    const Vector3& nxt = p[(e + 1) % 3];
    const int cu = static_cast<int>(cur.u), cv = static_cast<int>(cur.v);
    const int nu = static_cast<int>(nxt.u), nv = static_cast<int>(nxt.v);
    const bool curIn = cur.z <= nearZ, nxtIn = nxt.z <= nearZ;
    if (curIn && nxtIn) {
      Emit(out, nxt, nu, nv);
    } else if (curIn) {
      EmitNearCut(out, cur, cu, cv, nxt, nu, nv, nearZ);
    } else if (nxtIn) {
      EmitNearCut(out, nxt, nu, nv, cur, cu, cv, nearZ);
      Emit(out, nxt, nu, nv);
    }
  }
  out.spaceCount = out.spaceFill;
}

// Viewport clipping of one polygon against one edge. Vertical edges (left, right) test and cut
// on x, horizontal ones on y; a point on the edge line is outside.
enum ClipSide { SIDE_LEFT, SIDE_RIGHT, SIDE_TOP, SIDE_BOTTOM };

inline bool Inside(const ScreenVertex& p, ClipSide side, int e) {
  switch (side) {
    case SIDE_LEFT: return p.x > e;
    case SIDE_RIGHT: return p.x < e;
    case SIDE_TOP: return p.y > e;
    default: return p.y < e;
  }
}

// a inside, b outside. The cross coordinate is exact integer arithmetic (product first, 64 bits
// so that no far-off point can overflow it); z, u, v use the real factor t.
inline ScreenVertex Intersect(const ScreenVertex& a, const ScreenVertex& b, ClipSide side, int e) {
  ScreenVertex r;
  float t;
  if (side == SIDE_LEFT || side == SIDE_RIGHT) {
    r.x = e;
    r.y = a.y + static_cast<int>(static_cast<int64_t>(b.y - a.y) * (e - a.x) / (b.x - a.x));
    t = static_cast<float>(e - a.x) / static_cast<float>(b.x - a.x);
  } else {
    r.y = e;
    r.x = a.x + static_cast<int>(static_cast<int64_t>(b.x - a.x) * (e - a.y) / (b.y - a.y));
    t = static_cast<float>(e - a.y) / static_cast<float>(b.y - a.y);
  }
  r.z = static_cast<int>(a.z + (b.z - a.z) * t);
  r.u = static_cast<int>(a.u + (b.u - a.u) * t);
  r.v = static_cast<int>(a.v + (b.v - a.v) * t);
  return r;
}

void ClipPass(ClipPolygon& w, ClipPolygon& o, ClipSide side, int e) {
  o.screenFill = 0;
  const int n = w.screenFill;
  const ScreenVertex* p = w.screenPoints.data();
  ScreenVertex* out = o.screenPoints.data();
  for (int i = 0; i < n; ++i) {
    const ScreenVertex& cur = p[i];
    const ScreenVertex& nxt = p[i + 1 < n ? i + 1 : 0];
    const bool curIn = Inside(cur, side, e), nxtIn = Inside(nxt, side, e);
    if (curIn && nxtIn) {
      out[o.screenFill++] = nxt;
    } else if (curIn) {
      out[o.screenFill++] = Intersect(cur, nxt, side, e);
    } else if (nxtIn) {
      out[o.screenFill++] = Intersect(nxt, cur, side, e);
      out[o.screenFill++] = nxt;
    }
  }
  w.screenFill = 0;
  for (int i = 0; i < o.screenFill; ++i) w.screenPoints[w.screenFill++] = out[i];
}

// Back to front: ascending depth sum. NaN sums (a damaged mesh) sort first, which keeps the
// ordering strict and weak.
inline bool DrawnBefore(const DepthKey& a, const DepthKey& b) {
  const bool aNan = std::isnan(a.depth), bNan = std::isnan(b.depth);
  if (aNan || bNan) return aNan && !bNan;
  return a.depth < b.depth;
}

inline uint32_t ScaleWhite(float level) {
  const uint32_t c = static_cast<uint32_t>(static_cast<int>(255 * level));
  return c << 16 | c << 8 | c;
}

// A float's bits as an unsigned number in the float's order: negatives reversed below the
// positives. Only -0 and +0 compare equal as floats but not here.
inline uint32_t OrderedBits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return (b & 0x80000000u) != 0 ? ~b : b | 0x80000000u;
}

// Sorts keys (none NaN, key i triangle i's) ascending by depth, as std::sort with
// a.depth < b.depth would. When no
// two depths are equal there is one ascending order, which any sort finds: here a radix sort
// of the depths' bits, four stable passes of a byte (a pass whose byte is the same in every key
// is skipped). When two depths are equal (-0 and +0 included, which end up side by side), the
// order std::sort leaves them in is its own, so the keys are put back in their first order and
// std::sort decides. In the show a quarter of the frames hold a tie (1,280 sums spread over a
// few million floats: the birthday odds), so the radix sort alone serves three frames in four.
void SortByDepth(std::vector<DepthKey>& keys, std::vector<DepthKey>& scratch) {
  const size_t n = keys.size();
  const auto byDepth = [](const DepthKey& a, const DepthKey& b) { return a.depth < b.depth; };
  if (n < 64) {
    std::sort(keys.begin(), keys.end(), byDepth);
    return;
  }
  scratch.resize(n);
  uint32_t counts[4][256] = {};
  for (const DepthKey& key : keys) {
    const uint32_t b = OrderedBits(key.depth);
    for (int pass = 0; pass < 4; ++pass) ++counts[pass][(b >> (8 * pass)) & 0xFF];
  }
  DepthKey* from = keys.data();
  DepthKey* to = scratch.data();
  for (int pass = 0; pass < 4; ++pass) {
    uint32_t* count = counts[pass];
    const int shift = 8 * pass;
    if (count[(OrderedBits(from[0].depth) >> shift) & 0xFF] == n) continue;
    uint32_t start = 0;
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = count[i];
      count[i] = start;
      start += c;
    }
    for (size_t i = 0; i < n; ++i) to[count[(OrderedBits(from[i].depth) >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  bool tie = false;
  for (size_t i = 1; i < n; ++i) tie |= from[i - 1].depth == from[i].depth;
  if (tie) {
    // Back to the first order, where key i is triangle i's.
    if (from == keys.data()) {
      std::copy(from, from + n, scratch.data());
      from = scratch.data();
    }
    for (size_t i = 0; i < n; ++i) keys[static_cast<size_t>(from[i].triangle)] = from[i];
    std::sort(keys.begin(), keys.end(), byDepth);
    return;
  }
  if (from != keys.data()) std::copy(from, from + n, keys.data());
}

// The position part of a projection (x, y and depth of a ScreenVertex).
inline void ProjectPosition(const Vector3& p, float f, float cx, float cy, ScreenVertex& s) {
  s.x = TruncClamped(f * p.x / p.z + cx, SCREEN_LIMIT);
  s.y = TruncClamped(f * p.y / p.z + cy, SCREEN_LIMIT);
  s.z = TruncClamped(p.z, DEPTH_LIMIT);
}

// A texture coordinate as near clipping carries it: stored as a float, read back as an int
// and stored again.
inline float ClipTexel(int t) { return static_cast<float>(static_cast<int>(static_cast<float>(t))); }

// Triangle k's corner j in the near clipping's output, where it is view vertex source of the
// mesh (or -1 when near clipping made it).
inline void SetCorner(Object3D& o, int k, int j, const Vector3& p, int u, int v, int source) {
  Vector3& c = o.clipVertices[3 * k + j];
  c = Vector3(p.x, p.y, p.z);
  c.u = ClipTexel(u);
  c.v = ClipTexel(v);
  o.cornerSources[3 * k + j] = source;
}

// The cull test and the light of a triangle with camera-space corners p0..p2 and projected
// s0..s2: the intensity 0..1, or -1 when the triangle is culled.
inline float FaceIntensity(const Vector3& p0, const Vector3& p1, const Vector3& p2, const ScreenVertex& s0,
                           const ScreenVertex& s1, const ScreenVertex& s2, int cullMode, Vector3& lightDirection) {
  Vector2 toFirst, toSecond;
  toFirst.Set(static_cast<float>(s2.x - s0.x), static_cast<float>(s2.y - s0.y));
  toSecond.Set(static_cast<float>(s2.x - s1.x), static_cast<float>(s2.y - s1.y));
  const float area = Cross2(toFirst, toSecond);
  if (area <= 0.0f && cullMode != -1) return -1.0f;

  Vector3 edgeA = p0, edgeB = p2;
  edgeA -= p1;
  edgeB -= p1;
  Vector3 normal = Cross(edgeA, edgeB);
  normal.Normalize();
  lightDirection.Set(0.0f, 0.0f, -1.0f);
  float intensity = Dot(lightDirection, normal);
  if (!(intensity > 0.0f)) intensity = 0.0f;
  if (!(intensity < 1.0f)) intensity = 1.0f;
  return intensity;
}

}  // namespace

void Object3D::Project(Vector3 point, ScreenVertex centre, int index) {
  ScreenVertex& s = screenVertices[index];
  ProjectPosition(point, projectionScale, static_cast<float>(centre.x), static_cast<float>(centre.y), s);
  s.u = TruncClamped(point.u, SCREEN_LIMIT);
  s.v = TruncClamped(point.v, SCREEN_LIMIT);
}

void Object3D::Render(LayerStack& layers, int target, int textureIndex, int spriteIndex) {
  ScreenVertex centre;
  centre.x = layers.Width(target) / 2;
  centre.y = layers.Height(target) / 2;
  const float cx = static_cast<float>(centre.x), cy = static_cast<float>(centre.y);

  if (holdTransform == 0 || forceTransform == 1) frameTransform = transform;

  // Every vertex to camera space, and its projected position, once: the corners of the faces
  // near clipping keeps whole take theirs from here (each vertex is a corner of about six).
  for (int i = 0; i < vertexCount; ++i) {
    viewVertices[i] = frameTransform.TransformPoint(vertices[i]);
    ProjectPosition(viewVertices[i], projectionScale, cx, cy, projectedVertices[i]);
  }

  // Near clipping, and the fans around each clipped polygon's first point, face by face: the
  // input triangle and the clipped polygon are scratch records, reused by every face. A face
  // wholly in front of the near plane comes out as ClipNear makes it, b, c, a (each edge
  // emits its far end), written straight in.
  triangleCount = 0;
  for (int f = 0; f < faceCount; ++f) {
    const MeshFace& face = faces[f];
    const Vector3 &a = viewVertices[face.a], &b = viewVertices[face.b], &c = viewVertices[face.c];
    if (a.z <= nearZ && b.z <= nearZ && c.z <= nearZ) {
      const int k = triangleCount++;
      SetCorner(*this, k, 0, b, face.texU1, face.texV1, face.b);
      SetCorner(*this, k, 1, c, face.texU2, face.texV2, face.c);
      SetCorner(*this, k, 2, a, face.texU0, face.texV0, face.a);
      triangles[k].a = static_cast<uint16_t>(3 * k);
      triangles[k].b = static_cast<uint16_t>(3 * k + 1);
      triangles[k].c = static_cast<uint16_t>(3 * k + 2);
      continue;
    }
    ClipPolygon& in = workPolygons[0];
    ClipPolygon& q = nearPolygons[0];
    in.SetSpacePoint(a, 0);
    in.SetSpacePoint(b, 1);
    in.SetSpacePoint(c, 2);
    in.SetSpaceUV(face.texU0, face.texV0, 0);
    in.SetSpaceUV(face.texU1, face.texV1, 1);
    in.SetSpaceUV(face.texU2, face.texV2, 2);
    ClipNear(in, q, nearZ);
    const Vector3* p = q.spacePoints.data();
    for (int j = 2; j < q.spaceCount; ++j) {
      const int k = triangleCount++;
      clipVertices[3 * k] = p[0];
      clipVertices[3 * k + 1] = p[j - 1];
      clipVertices[3 * k + 2] = p[j];
      cornerSources[3 * k] = cornerSources[3 * k + 1] = cornerSources[3 * k + 2] = -1;
      triangles[k].a = static_cast<uint16_t>(3 * k);
      triangles[k].b = static_cast<uint16_t>(3 * k + 1);
      triangles[k].c = static_cast<uint16_t>(3 * k + 2);
    }
  }
  // The painter's order.
  depthOrder.clear();
  for (int k = 0; k < triangleCount; ++k) {
    DepthKey key;
    key.triangle = k;
    key.depth = clipVertices[3 * k + 2].z + clipVertices[3 * k + 1].z + clipVertices[3 * k].z;
    depthOrder.push_back(key);
  }
  depthOrderCount = triangleCount;
  // Without NaN sums (every sound mesh) DrawnBefore is exactly a.depth < b.depth, so the sorts
  // see the same answer to every comparison and leave the same order, without the NaN tests.
  bool anyNan = false;
  for (const DepthKey& key : depthOrder) anyNan |= std::isnan(key.depth);
  if (anyNan)
    std::sort(depthOrder.begin(), depthOrder.end(),
              [](const DepthKey& a, const DepthKey& b) { return DrawnBefore(a, b); });
  else
    SortByDepth(depthOrder, sortScratch);

  // Projection. triangles[k] holds a, b, c = 3k .. 3k + 2, which are read back directly here
  // (as 16-bit fields they could not hold the corner index of a large mesh). A corner that is
  // a mesh vertex has its position projected already.
  for (int i = 0; i < triangleCount; ++i) {
    const int k = depthOrder[i].triangle;
    for (int j = 0; j < 3; ++j) {
      const int source = cornerSources[3 * k + j];
      if (source < 0) {
        Project(clipVertices[3 * k + j], centre, 3 * i + j);
        continue;
      }
      ScreenVertex& s = screenVertices[3 * i + j];
      s = projectedVertices[source];
      s.u = TruncClamped(clipVertices[3 * k + j].u, SCREEN_LIMIT);
      s.v = TruncClamped(clipVertices[3 * k + j].v, SCREEN_LIMIT);
    }
  }

  // Cull test and light of every triangle first, in a loop of its own, where the square roots
  // and divisions of one triangle overlap the next's.
  for (int i = 0; i < triangleCount; ++i) {
    const int k = depthOrder[i].triangle;
    intensities[i] = FaceIntensity(clipVertices[3 * k], clipVertices[3 * k + 1], clipVertices[3 * k + 2],
                                   screenVertices[3 * i], screenVertices[3 * i + 1], screenVertices[3 * i + 2],
                                   cullMode, lightDirection);
  }

  // Viewport clipping (left, right, top, bottom; a triangle yields 0 to 7 points), then draw,
  // back to front. Clipping a triangle reads only its projected corners, so each is clipped
  // just before it is drawn, into scratch records reused by every triangle. A triangle with
  // every corner strictly inside comes out of the four passes as s1, s2, s0 (each pass emits
  // every edge's far end, turning the list by one), written straight in.
  Image* canvas = layers.Resolve(SLOT_CANVAS);
  for (int i = 0; i < triangleCount; ++i) {
    ClipPolygon& o = screenPolygons[0];
    const ScreenVertex &s0 = screenVertices[3 * i], &s1 = screenVertices[3 * i + 1], &s2 = screenVertices[3 * i + 2];
    const auto inside = [this](const ScreenVertex& p) {
      return p.x > viewportLeft && p.x < viewportRight && p.y > viewportTop && p.y < viewportBottom;
    };
    if (inside(s0) && inside(s1) && inside(s2)) {
      o.screenPoints[0] = s1;
      o.screenPoints[1] = s2;
      o.screenPoints[2] = s0;
      o.screenFill = 3;
    } else {
      ClipPolygon& w = workPolygons[0];
      w.screenPoints[0] = s0;
      w.screenPoints[1] = s1;
      w.screenPoints[2] = s2;
      w.screenFill = 3;
      ClipPass(w, o, SIDE_LEFT, viewportLeft);
      ClipPass(w, o, SIDE_RIGHT, viewportRight);
      ClipPass(w, o, SIDE_TOP, viewportTop);
      ClipPass(w, o, SIDE_BOTTOM, viewportBottom);
    }
    o.screenCount = o.screenFill;
    const float intensity = intensities[i];
    if (intensity < 0.0f) continue;  // culled

    uint32_t colour = static_cast<uint32_t>(flatColour);
    if (shadeMode == SHADE_LIT) {
      const uint32_t lit = static_cast<uint32_t>(litColour);
      const int r = static_cast<int>(((lit >> 16) & 0xFF) * intensity);
      const int g = static_cast<int>(((lit >> 8) & 0xFF) * intensity);
      const int b = static_cast<int>((lit & 0xFF) * intensity);
      colour = static_cast<uint32_t>(r << 16 | g << 8 | b);
    }

    o.perspective = perspectiveTexture;
    o.antiAlias = 1;
    switch (polygonMode) {
      case POLYGON_WIRE:
        // The outline goes straight into the canvas, which must be at least 320x200.
        if (canvas->pixelCount >= 320 * 200) o.DrawWire(canvas->pixels, colour);
        break;
      case POLYGON_FLAT: o.DrawFlat(layers, target, colour); break;
      case POLYGON_GOURAUD:
      case POLYGON_GOURAUD + 1:
      case POLYGON_GOURAUD_LAST: {
        // Without corner normals every corner takes the face intensity.
        const uint32_t shade = ScaleWhite(1.0f - intensity);
        o.DrawGouraud(layers, target, shade, shade, shade);
        break;
      }
      case POLYGON_TEXTURED: o.DrawTextured(layers, target, textureIndex); break;
      case POLYGON_VERTEX_SPRITES: {
        const double level = clipVertices[3 * depthOrder[i].triangle].z + 375.0;
        o.DrawVertexSprites(layers, target, spriteIndex,
                            std::isfinite(level) ? static_cast<int>(std::max(-1e9, std::min(level, 1e9))) : 0);
        break;
      }
      default: break;
    }
  }
}
