// Vector normalisation and the matrix builders and products.
#include "render3d/math.h"

#include <cmath>

#include "imaging/trig.h"

void Vector3::Normalize() {
  const double len = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
  if (!(len > 0.0)) return;
  const double k = 1.0 / len;
  x = static_cast<float>(x * k);
  y = static_cast<float>(y * k);
  z = static_cast<float>(z * k);
}

void Matrix4::SetIdentity() {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix4::SetTranslation(Vector3 t) {
  SetIdentity();
  m[12] = t.x;
  m[13] = t.y;
  m[14] = t.z;
}

namespace {

inline float Cos(float angle) { return static_cast<float>(trig::Cos(static_cast<double>(angle))); }
inline float Sin(float angle) { return static_cast<float>(trig::Sin(static_cast<double>(angle))); }

// The rotation that turns axis a towards axis b (0 x, 1 y, 2 z) for row vectors: rows a and b
// hold (c, s) and (-s, c) in columns a and b.
void SetAxisRotation(Matrix4& r, int a, int b, float angle) {
  const float c = Cos(angle), s = Sin(angle);
  r.SetIdentity();
  r.m[a * 4 + a] = c;
  r.m[a * 4 + b] = s;
  r.m[b * 4 + a] = -s;
  r.m[b * 4 + b] = c;
}

}  // namespace

void Matrix4::SetRotationX(float angle) { SetAxisRotation(*this, 1, 2, angle); }
void Matrix4::SetRotationY(float angle) { SetAxisRotation(*this, 2, 0, angle); }
void Matrix4::SetRotationZ(float angle) { SetAxisRotation(*this, 0, 1, angle); }

void Matrix4::SetRotation(Vector3 angles) {
  Matrix4 scratch;
  SetRotationX(angles.x);
  scratch.SetRotationY(angles.y);
  Multiply(scratch);
  scratch.SetRotationZ(angles.z);
  Multiply(scratch);
}

Matrix4 Matrix4::operator*(const Matrix4& b) const {
  Matrix4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      r.m[4 * row + col] = m[4 * row] * b.m[col] + m[4 * row + 1] * b.m[4 + col] + m[4 * row + 2] * b.m[8 + col] +
                           m[4 * row + 3] * b.m[12 + col];
  return r;
}

void Matrix4::Multiply(const Matrix4& b) { *this = *this * b; }
