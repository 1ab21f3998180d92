/*
 * Plain value types with public fields and no shared state, plus the scalar helpers they use.
 * Vector3 feeds the rotations: Quaternion turns vectors with operator* and builds itself from an
 * axis, angles or a direction. Color stores floats but converts to and from 8-bit channels at its
 * edges. The == operators compare floats exactly, so computed values that are merely close count
 * as different.
 */
#pragma once
// Small value types shared by the engine and the game: vectors, rotations, colours.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace trelvona {

struct Vector2 {
  float x = 0, y = 0;
  Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vector2&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  // The three-float constructor suppresses the implicit default one, so it is asked for here; the
  // members then start at zero.
  constexpr Vector3() = default;
  constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  bool operator==(const Vector3&) const = default;
  // Avoids the square root, which is enough for comparing lengths or testing for near zero.
  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  Vector3 Normalized() const {
    float m = Magnitude();
    // Vectors of length 1e-6 or less become zero instead of being divided by almost nothing, so
    // callers can get a result that is not of unit length.
    return m > 1e-6f ? *this / m : Vector3{};
  }
  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 Cross(const Vector3& a, const Vector3& b) {
    // The order of arguments sets the sign: Right x Up gives Forward, and Up x Right gives its
    // opposite.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
  // t is not clamped, unlike in mathf::Lerp: t = 2 goes as far again past b.
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
  static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
};
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

// Rotation as a unit quaternion. Euler angles are degrees, applied z, then x, then y
// (roll, pitch, yaw), which is what the scene data and scripts use.
struct Quaternion {
  // The defaults are the identity rotation, so an empty initialiser means no turn.
  float x = 0, y = 0, z = 0, w = 1;
  static Quaternion Identity() { return {}; }
  static Quaternion AngleAxis(float degrees, const Vector3& axis);
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  Vector3 EulerAngles() const;  // each in [0, 360)
  Quaternion operator*(const Quaternion& o) const;
  Vector3 operator*(const Vector3& v) const;
  // The conjugate equals the inverse only at unit length; normalise first if the value may have
  // drifted.
  Quaternion Inverse() const { return {-x, -y, -z, w}; }
  Quaternion Normalized() const;
  // Compares components, so q and -q are unequal although they turn vectors alike.
  bool operator==(const Quaternion&) const = default;
};

// Colour with float channels in 0..1. Scene data and scripts speak in 8-bit channels.
struct Color {
  // A default colour is opaque white.
  float r = 1, g = 1, b = 1, a = 1;
  static Color FromBytes(int r8, int g8, int b8, int a8 = 255) {
    // Bytes are divided without clamping, so values outside 0 to 255 give channels outside 0..1. A
    // byte in range comes back unchanged through ToByte.
    return {static_cast<float>(r8) / 255.f, static_cast<float>(g8) / 255.f, static_cast<float>(b8) / 255.f,
            static_cast<float>(a8) / 255.f};
  }
  // Clamps before scaling, so 1.5 gives 255 and -0.2 gives 0; halves round away from zero, so 0.5
  // becomes 127.5 and then 128.
  static int ToByte(float c) { return static_cast<int>(std::lround(std::clamp(c, 0.f, 1.f) * 255.f)); }
  bool operator==(const Color&) const = default;
  // Equality after rounding to 8 bits, for colours that went through bytes or arithmetic and may
  // differ slightly as floats.
  bool SameBytes(const Color& o) const {
    return ToByte(r) == ToByte(o.r) && ToByte(g) == ToByte(o.g) && ToByte(b) == ToByte(o.b) && ToByte(a) == ToByte(o.a);
  }
  // Blends all four channels, alpha included, without clamping t.
  static Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  // "#RRGGBB" or "#RRGGBBAA"; false when the text is not such a colour.
  static bool FromHex(const std::string& text, Color& out);
  std::string ToHex(bool withAlpha = false) const;
  static Color White() { return {1, 1, 1, 1}; }
  static Color Black() { return {0, 0, 0, 1}; }
  static Color Clear() { return {0, 0, 0, 0}; }
};

namespace mathf {
inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float MoveTowards(float current, float target, float maxDelta) {
  // Returning target itself when it is within reach prevents overshoot: from 9 towards 10 with a
  // step of 3 gives 10, while from 0 it gives 3.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// Rounds halves to the nearest even number, as banker's rounding does.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
constexpr float kDeg2Rad = 3.14159265358979f / 180.f;
constexpr float kRad2Deg = 180.f / 3.14159265358979f;
}  // namespace mathf

}  // namespace trelvona
