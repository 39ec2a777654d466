#include <gtest/gtest.h>

#include <cmath>

#include "render3d/math.h"
#include "render3d/object3d.h"

namespace {

constexpr float HALF_PI = 1.5707963f;
constexpr float PI = 3.1415927f;

void ExpectNear(Vector3 got, float x, float y, float z, const char* what) {
  EXPECT_NEAR(got.x, x, 1e-5f) << what;
  EXPECT_NEAR(got.y, y, 1e-5f) << what;
  EXPECT_NEAR(got.z, z, 1e-5f) << what;
}

// Quarter turns fix the signs of every rotation matrix and the order of SetRotation.
TEST(Matrix4, RotationSignsAndOrder) {
  struct Case {
    const char* name;
    Vector3 angles;
    Vector3 point;
    Vector3 expected;
  };
  const Case cases[] = {
      {"z quarter turn maps x to y", {0, 0, HALF_PI}, {1, 0, 0}, {0, 1, 0}},
      {"x quarter turn maps y to z", {HALF_PI, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"y quarter turn maps x to -z", {0, HALF_PI, 0}, {1, 0, 0}, {0, 0, -1}},
      {"y quarter turn maps z to x", {0, HALF_PI, 0}, {0, 0, 1}, {1, 0, 0}},
      // x acts first: (0,1,0) -> (0,0,1) -> (1,0,0). The other order would give (0,0,1).
      {"x before y", {HALF_PI, HALF_PI, 0}, {0, 1, 0}, {1, 0, 0}},
      // y acts before z: (0,0,1) -> (1,0,0) -> (0,1,0).
      {"y before z", {0, HALF_PI, HALF_PI}, {0, 0, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    Matrix4 m;
    m.SetRotation(c.angles);
    ExpectNear(m.TransformPoint(c.point), c.expected.x, c.expected.y, c.expected.z, c.name);
  }

  Matrix4 identity, zero;
  identity.SetIdentity();
  zero.SetRotation(Vector3(0, 0, 0));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(zero.m[i], identity.m[i]) << i;

  // SetRotation(a, b, 0) is exactly Rx(a) * Ry(b).
  Matrix4 composed, rx, ry;
  composed.SetRotation(Vector3(0.3f, -1.1f, 0.0f));
  rx.SetRotationX(0.3f);
  ry.SetRotationY(-1.1f);
  rx.Multiply(ry);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(composed.m[i], rx.m[i]) << i;
}

TEST(Matrix4, ProductsAndTransforms) {
  // Multiply through a temporary: a matrix times itself is its square.
  Matrix4 a, twice;
  a.SetRotationZ(0.4f);
  twice.SetRotationZ(0.8f);
  Matrix4 copy = a;
  a.Multiply(a);
  const Matrix4 product = copy * copy;
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(a.m[i], twice.m[i], 1e-6f) << i;
    EXPECT_EQ(product.m[i], a.m[i]) << i;
  }

  // The fourth column is never read.
  Matrix4 t;
  t.SetTranslation(Vector3(1, 2, 3));
  Matrix4 odd = t;
  odd.m[3] = 5;
  odd.m[7] = -2;
  odd.m[11] = 9;
  odd.m[15] = 0;
  const Vector3 p(4, 5, 6);
  ExpectNear(odd.TransformPoint(p), 5, 7, 9, "translation, fourth column ignored");
}

TEST(Object3DTransform, CallsAppendTransformsInOrder) {
  Object3D o;
  // Translate then rotate: the rotation acts on the moved point, about the camera origin.
  o.ResetTransform();
  o.Translate(Vector3(0, 0, -30));
  o.Rotate(Vector3(0, PI, 0));
  ExpectNear(o.transform.TransformPoint(Vector3(0, 0, 0)), 0, 0, 30, "translate, rotate");
  // Rotate then translate: the point turns about the object's origin, then moves.
  o.ResetTransform();
  o.Rotate(Vector3(0, 0, HALF_PI));
  o.Translate(Vector3(0, 0, -30));
  ExpectNear(o.transform.TransformPoint(Vector3(1, 0, 0)), 0, 1, -30, "rotate, translate");
}

TEST(Vectors, ProductsAndNormalize) {
  ExpectNear(Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), 0, 0, 1, "x cross y");
  ExpectNear(Cross(Vector3(0, 1, 0), Vector3(1, 0, 0)), 0, 0, -1, "y cross x");
  Vector2 a, b;
  a.Set(1, 0);
  b.Set(0, 1);
  EXPECT_EQ(Cross2(a, b), 1.0f);
  EXPECT_EQ(Cross2(b, a), -1.0f);
  EXPECT_EQ(Dot(Vector3(1, 2, 3), Vector3(4, -5, 6)), 12.0f);

  Vector3 v(3, 0, 4);
  v.Normalize();
  ExpectNear(v, 0.6f, 0, 0.8f, "normalize");
  Vector3 zero(0, 0, 0);
  zero.Normalize();
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  EXPECT_FALSE(std::isnan(zero.x));

  Vector3 d(5, 7, 9);
  d -= Vector3(1, 2, 3);
  ExpectNear(d, 4, 5, 6, "subtract");
}

}  // namespace
