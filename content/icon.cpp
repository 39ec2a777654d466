#include "content/icon.h"

#include <algorithm>
#include <cmath>

#include "content/contact_sheet.h"
#include "content/pictures.h"

Canvas MakeIcon(const BallMesh& mesh, int size) {
  // The spikes' tips reach 0.46 of the size from the centre, just over the ring, as in the
  // show where the ball grows through the title.
  double reach = 0;
  for (const auto& v : mesh.positions) reach = std::max(reach, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  Canvas icon = ShadedMesh(mesh, size, size, 0.46 * size / reach);
  const float half = size * 0.5f;
  // The title picture's ring colours, orange at the top to magenta at the bottom, at full
  // strength; never thinner than a pixel.
  DrawRing(icon, half, half, size * 0.40f, std::max(1.0f, size / 22.0f), {1.0f, 0.5f, 0.12f}, {0.95f, 0.25f, 0.8f});
  return icon;
}
