// Geometry values of the 3D renderer: Vector3 (a point or direction that also carries texture
// coordinates u, v and a weight w), Vector2 (screen edge vectors) and Matrix4.
// All arithmetic is single precision; sines, cosines and square roots are evaluated in double
// precision and stored as floats.
//
// Matrix4 is row-major (element (r, c) is m[4r + c]) and points are row vectors multiplied from
// the left, p' = p * M: the translation lives in m[12..14] and A * B applies A first. The fourth
// column is carried along by products but never read by a transform (no homogeneous divide).
#pragma once

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  float w = 0.0f;

  Vector3() = default;
  Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  void Set(float x_, float y_, float z_) {
    x = x_;
    y = y_;
    z = z_;
  }
  Vector3& operator-=(Vector3 b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  // A zero-length vector has no direction and is left as it is.
  void Normalize();
};

inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a x b in this operand order; u, v, w of the result are 0.
inline Vector3 Cross(Vector3 a, Vector3 b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;
  void Set(float x_, float y_) {
    x = x_;
    y = y_;
  }
};

inline float Cross2(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

struct Matrix4 {
  float m[16] = {};

  void SetIdentity();
  void SetTranslation(Vector3 t);
  // Row vectors: Rx gives y' = y c - z s, z' = y s + z c; Ry gives x' = x c + z s,
  // z' = -x s + z c; Rz gives x' = x c - y s, y' = x s + y c.
  void SetRotationX(float angle);
  void SetRotationY(float angle);
  void SetRotationZ(float angle);
  // Rx(a.x) * Ry(a.y) * Rz(a.z): a point turns about x first, then y, then z (fixed axes).
  void SetRotation(Vector3 angles);
  // this = this * b, through a temporary so that b may be this matrix.
  void Multiply(const Matrix4& b);
  Matrix4 operator*(const Matrix4& b) const;
  // Inline: the render transforms every vertex of the mesh each frame.
  Vector3 TransformPoint(const Vector3& p) const {
    return Vector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
  }
};
