#pragma once
// A 4×4 matrix for the GPU, column-major as OpenGL reads it.
#include "platform/engine/math.h"

namespace trelvona {

class Mat4 {
 public:
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return {}; }
  // Translation × rotation × scale, the way a transform places an object.
  static Mat4 Pose(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
  // Right-handed OpenGL projection looking down −z; fovY in degrees.
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  static Mat4 Orthographic(float halfHeight, float aspect, float nearPlane, float farPlane);
  // World → camera for a camera at `position` facing its +z (the engine's forward), in the
  // right-handed frame the projection expects (the engine's +z becomes −z).
  static Mat4 View(const Vector3& position, const Quaternion& rotation);

  Mat4 operator*(const Mat4& o) const;
  Vector3 TransformPoint(const Vector3& p) const;  // with the perspective divide
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  // Inverse-transpose of the upper 3×3, for normals under non-uniform scale (column-major 3×3).
  void NormalMatrix(float out[9]) const;
};

}  // namespace trelvona
