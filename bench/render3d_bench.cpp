// Object3D::Render of a generated sphere into a 320x200 image in flat mode, as the show renders
// its object: clear the depth buffer and the target, pose, render. The argument is the face
// count (rings * segments * 2), so the time per frame can be read against the mesh size.
//
// BM_ShowBall renders the show's own mesh posed as the show poses it, frame after frame at
// 60 fps through one stretch of the show: 0 the outline second after the ball's cue (drawn
// into the canvas), 1 the filled seconds up to the competitions' cue.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/show.h"
#include "content/mesh.h"
#include "imaging/layer_stack.h"
#include "render3d/object3d.h"
#include "render3d/zbuffer.h"

namespace {

// A UV sphere of the given rings and segments written as an ASE mesh.
std::string SphereAse(int rings, int segments, float radius) {
  const int vertexCount = (rings + 1) * segments;
  const int faceCount = 2 * rings * segments;
  std::string s = "*MESH {\n*MESH_NUMVERTEX " + std::to_string(vertexCount) +
                  "\n*MESH_NUMFACES " + std::to_string(faceCount) + "\n*MESH_VERTEX_LIST {\n";
  char line[160];
  for (int r = 0; r <= rings; ++r) {
    const double theta = 3.14159265358979 * r / rings;
    for (int k = 0; k < segments; ++k) {
      const double phi = 2 * 3.14159265358979 * k / segments;
      std::snprintf(line, sizeof line, "*MESH_VERTEX %d %.4f %.4f %.4f\n", r * segments + k,
                    radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                    radius * std::sin(theta) * std::sin(phi));
      s += line;
    }
  }
  s += "}\n*MESH_FACE_LIST {\n";
  int f = 0;
  for (int r = 0; r < rings; ++r)
    for (int k = 0; k < segments; ++k) {
      const int a = r * segments + k, b = r * segments + (k + 1) % segments;
      const int c = a + segments, d = b + segments;
      std::snprintf(line, sizeof line, "*MESH_FACE %d:    A: %d B: %d C: %d AB: 1 BC: 1 CA: 0\n", f++, a, c, b);
      s += line;
      std::snprintf(line, sizeof line, "*MESH_FACE %d:    A: %d B: %d C: %d AB: 1 BC: 1 CA: 0\n", f++, b, c, d);
      s += line;
    }
  s += "}\n}\n";
  return s;
}

void BM_RenderFlat(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  const int segments = faces >= 10000 ? 200 : 25;
  const int rings = faces / (2 * segments);

  static LayerStack layers;
  if (layers.count == 0) {
    layers.Setup(320, 200, 0);
    for (int i = 0; i < 7; ++i) layers.AddBlank(320, 200, 0);
  }
  ZBuffer::Create(320, 200);

  Object3D object;
  const std::string text = SphereAse(rings, segments, 60.0f);
  object.SetViewport(1, 1, 319, 199);
  std::string reason;
  if (!object.ParseAse(text.data(), text.size(), "sphere", &reason)) {
    state.SkipWithError(("the sphere mesh is refused: " + reason).c_str());
    return;
  }
  object.SetFov(90.0f);
  object.nearZ = -30.0f;
  object.holdTransform = 0;
  object.SetRenderMode(1, 0xffffff);
  object.cullMode = -1;  // as the show: back faces drawn too
  object.polygonMode = 1;

  float angle = 0.0f;
  for (auto _ : state) {
    ZBuffer::Clear(64000);
    layers.Clear(6, 0);
    object.ResetTransform();
    object.Rotate(Vector3(angle, angle * 0.7f, angle * 0.3f));
    object.Translate(Vector3(0, 0, -150));
    object.Render(layers, 6, 0, 0);
    benchmark::DoNotOptimize(layers.Pixels(6)[100 * 320 + 160]);
    angle += 0.05f;
  }
  state.counters["faces"] = object.faceCount;
  state.counters["triangles"] = object.triangleCount;
  state.counters["ns_per_face"] =
      benchmark::Counter(static_cast<double>(object.faceCount), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

void BM_ShowBall(benchmark::State& state) {
  const bool filled = state.range(0) != 0;
  static LayerStack layers;
  if (layers.count == 0) {
    layers.Setup(320, 200, 0);
    for (int i = 0; i < IMAGE_TRAIL; ++i) layers.AddBlank(320, 200, 0);
  }
  ZBuffer::Create(320, 200);

  // Set up as the show's start-up sets it.
  Object3D ball;
  const std::string text = ToAse(MakeSpikyBall());
  ball.SetViewport(1, 1, 319, 199);
  std::string reason;
  if (!ball.ParseAse(text.data(), text.size(), "spiky ball", &reason)) {
    state.SkipWithError(("the show's mesh is refused: " + reason).c_str());
    return;
  }
  ball.SetFov(90.0f);
  ball.nearZ = -30.0f;
  ball.perspectiveTexture = 1;
  ball.holdTransform = 0;
  ball.SetRenderMode(SHADE_LIT, 0xbfbfbf);

  const double start = filled ? BALL_FILLED_TIME : CUE_TIMES[CUE_BALL];
  const double end = filled ? CUE_TIMES[CUE_COMPETITIONS] : BALL_FILLED_TIME;
  const int frames = static_cast<int>((end - start) * 60);
  int frame = 0;
  for (auto _ : state) {
    const float t = static_cast<float>(start + frame / 60.0);
    frame = frame + 1 < frames ? frame + 1 : 0;
    ZBuffer::Clear(64000);
    layers.Clear(IMAGE_OBJECT, 0);
    if (!filled) layers.Clear(SLOT_CANVAS, 0);
    PoseBall(ball, t);
    ball.Render(layers, IMAGE_OBJECT, 0, 0);
    benchmark::DoNotOptimize(layers.Pixels(filled ? int{IMAGE_OBJECT} : int{SLOT_CANVAS})[100 * 320 + 160]);
  }
  state.counters["triangles"] = ball.triangleCount;
}

}  // namespace

BENCHMARK(BM_RenderFlat)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowBall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
