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

}  // namespace

void Matrix4::SetRotationX(float angle) {
  const float c = Cos(angle), s = Sin(angle);
  SetIdentity();
  m[5] = c;
  m[6] = s;
  m[9] = -s;
  m[10] = c;
}

void Matrix4::SetRotationY(float angle) {
  const float c = Cos(angle), s = Sin(angle);
  SetIdentity();
  m[0] = c;
  m[2] = -s;
  m[8] = s;
  m[10] = c;
}

void Matrix4::SetRotationZ(float angle) {
  const float c = Cos(angle), s = Sin(angle);
  SetIdentity();
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
}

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

Vector3 Matrix4::TransformPoint(Vector3 p) const {
  return Vector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                 p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

CornerNormal Matrix4::TransformCornerNormal(CornerNormal c) const {
  CornerNormal r;
  r.normal = TransformPoint(c.normal);
  r.vertexIndex = c.vertexIndex;
  return r;
}
