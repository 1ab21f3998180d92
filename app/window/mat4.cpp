/*
 * Builds the matrices that take points from an object's frame through the camera's to clip space,
 * and multiplies and applies them. Vectors stand as columns on the right, so a chain reads
 * projection * view * pose and the pose acts first. View turns the engine's forward into −z, and
 * both projections rely on that sign for depth.
 */
#include "app/window/mat4.h"

#include <cmath>

namespace trelvona {

// Each column is where one scaled axis lands after the rotation; the bottom row keeps the default
// identity's 0 0 0 1.
Mat4 Mat4::Pose(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  Mat4 r;
  Vector3 ax = rotation * Vector3{scale.x, 0, 0};
  Vector3 ay = rotation * Vector3{0, scale.y, 0};
  Vector3 az = rotation * Vector3{0, 0, scale.z};
  r.at(0, 0) = ax.x; r.at(1, 0) = ax.y; r.at(2, 0) = ax.z;
  r.at(0, 1) = ay.x; r.at(1, 1) = ay.y; r.at(2, 1) = ay.z;
  r.at(0, 2) = az.x; r.at(1, 2) = az.y; r.at(2, 2) = az.z;
  r.at(0, 3) = position.x; r.at(1, 3) = position.y; r.at(2, 3) = position.z;
  return r;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
  Mat4 r;
  float f = 1.f / std::tan(fovYDegrees * mathf::kDeg2Rad * 0.5f);
  // The identity's 1 at (3, 3) would spoil w = −z. With planes at 1 and 3, depth is (−2z − 3) /
  // −z: −1 at z = −1 and 1 at z = −3.
  for (float& v : r.m) v = 0;
  r.at(0, 0) = f / aspect;
  r.at(1, 1) = f;
  r.at(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
  r.at(2, 3) = 2 * farPlane * nearPlane / (nearPlane - farPlane);
  r.at(3, 2) = -1;
  return r;
}

Mat4 Mat4::Orthographic(float halfHeight, float aspect, float nearPlane, float farPlane) {
  Mat4 r;
  r.at(0, 0) = 1.f / (halfHeight * aspect);
  r.at(1, 1) = 1.f / halfHeight;
  r.at(2, 2) = -2.f / (farPlane - nearPlane);
  r.at(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
  return r;
}

Mat4 Mat4::View(const Vector3& position, const Quaternion& rotation) {
  // Camera-local = R⁻¹ (p − position); then z is flipped so forward is −z.
  Quaternion inv = rotation.Inverse();
  Vector3 ax = inv * Vector3::Right(), ay = inv * Vector3::Up(), az = inv * Vector3::Forward();
  Mat4 r;
  r.at(0, 0) = ax.x; r.at(1, 0) = ax.y; r.at(2, 0) = -ax.z;
  r.at(0, 1) = ay.x; r.at(1, 1) = ay.y; r.at(2, 1) = -ay.z;
  r.at(0, 2) = az.x; r.at(1, 2) = az.y; r.at(2, 2) = -az.z;
  Vector3 t = inv * position;
  // The z offset is negated twice and so stays positive: unrotated at z = 5, a point at z = 8 gets
  // −8 + 5 = −3, three units ahead.
  r.at(0, 3) = -t.x; r.at(1, 3) = -t.y; r.at(2, 3) = t.z;
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

Vector3 Mat4::TransformPoint(const Vector3& p) const {
  float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
  float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
  float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
  float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
  // A point level with a perspective camera has w = 0; this avoids dividing by zero.
  if (std::fabs(w) < 1e-12f) w = 1e-12f;
  return {x / w, y / w, z / w};
}

void Mat4::NormalMatrix(float out[9]) const {
  float a = at(0, 0), b = at(0, 1), c = at(0, 2);
  float d = at(1, 0), e = at(1, 1), f = at(1, 2);
  float g = at(2, 0), h = at(2, 1), i = at(2, 2);
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // An axis scaled to 0 makes det 0, and the floor keeps inv finite.
  if (std::fabs(det) < 1e-20f) det = 1e-20f;
  float inv = 1.f / det;
  // Cofactor matrix / det is the inverse-transpose; stored column-major.
  float cof[3][3] = {{(e * i - f * h), -(d * i - f * g), (d * h - e * g)},
                     {-(b * i - c * h), (a * i - c * g), -(a * h - b * g)},
                     {(b * f - c * e), -(a * f - c * d), (a * e - b * d)}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out[col * 3 + row] = cof[row][col] * inv;
}

}  // namespace trelvona
