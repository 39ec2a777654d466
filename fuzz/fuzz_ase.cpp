// Parses arbitrary text as a mesh, then renders what was loaded in every draw mode, as the
// show would, from two poses: the parser must leave nothing that makes the pipeline read or
// write outside its buffers, whatever the counts, indices and numbers were.
#include <cstdint>
#include <cstdlib>

#include "imaging/layer_stack.h"
#include "render3d/object3d.h"
#include "render3d/zbuffer.h"

namespace {

LayerStack* Layers() {
  static LayerStack* layers = [] {
    LayerStack* s = new LayerStack();
    s->Setup(320, 200, 0);
    s->AddBlank(256, 256, 0x00808080);  // 0: texture and vertex sprite
    for (int i = 1; i < 8; ++i) s->AddBlank(320, 200, 0);
    ZBuffer::Create(320, 200);
    return s;
  }();
  return layers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LayerStack& layers = *Layers();
  Object3D* o = new Object3D();
  o->SetViewport(1, 1, 319, 199);
  o->useTexture = 1;
  const bool loaded = o->ParseAse(reinterpret_cast<const char*>(data), size, "fuzz");
  if (o->faceCount < 0 || o->vertexCount < 0 || static_cast<int>(o->faces.size()) != o->faceCount ||
      static_cast<int>(o->vertices.size()) != o->vertexCount || loaded != (o->faceCount > 0))
    std::abort();
  o->SetFov(90.0f);
  o->nearZ = -30.0f;
  o->holdTransform = 0;
  o->SetRenderMode(1, 0xbfbfbf);
  for (int mode = 0; mode <= 6; ++mode) {
    o->polygonMode = mode;
    o->cullMode = mode == 3 ? -1 : 0;
    o->ResetTransform();
    o->Rotate(Vector3(0.3f * mode, 0.7f, 0.1f));
    o->Translate(Vector3(0.0f, 0.0f, mode < 4 ? -120.0f : -35.0f));
    o->Render(layers, 6, 0, 0);
  }
  delete o;
  return 0;
}
