/*
 * Implements the rotation maths and the hex form of colours. Euler() defines the angle convention
 * by composing three AngleAxis turns, and EulerAngles() and LookRotation() are built to agree with
 * it, so a change to its order must be carried into both. Rotating a vector assumes a unit
 * quaternion.
 */
#include "platform/engine/math.h"

#include <cstdio>

namespace trelvona {

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  Vector3 n = axis.Normalized();
  // A quaternion holds half the angle: 90 degrees about up gives roughly (0, 0.707, 0, 0.707).
  float half = degrees * mathf::kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // The rightmost factor acts on a vector first, hence z, then x, then y.
  return AngleAxis(yDeg, Vector3::Up()) * AngleAxis(xDeg, Vector3::Right()) * AngleAxis(zDeg, Vector3::Forward());
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(const Vector3& v) const {
  Vector3 q{x, y, z};
  // Expands q * v * conjugate(q) into two cross products, which holds only for unit length.
  Vector3 t = Vector3::Cross(q, v) * 2.f;
  return v + t * w + Vector3::Cross(q, t);
}

Quaternion Quaternion::Normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-9f) return {};
  return {x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler(): yaw about y, then pitch about x, then roll about z.
  Vector3 f = *this * Vector3::Forward();
  Vector3 u = *this * Vector3::Up();
  // Under Euler() the forward vector's y is minus the sine of pitch. The clamp keeps rounding just
  // past 1 from making asin return NaN.
  float pitch = std::asin(std::clamp(-f.y, -1.f, 1.f));
  float yaw, roll;
  // Within about 0.8 degrees of straight up or down, forward no longer fixes the yaw, so the other
  // branch puts the whole remaining turn into yaw and sets roll to 0.
  if (std::fabs(f.y) < 0.9999f) {
    yaw = std::atan2(f.x, f.z);
    Quaternion noRoll = Euler(pitch * mathf::kRad2Deg, yaw * mathf::kRad2Deg, 0);
    Vector3 u0 = noRoll * Vector3::Up();
    Vector3 r0 = noRoll * Vector3::Right();
    // Roll is the angle of the real up vector measured against the up and right axes of the same
    // pose without roll.
    roll = std::atan2(-Vector3::Dot(u, r0), Vector3::Dot(u, u0));
  } else {
    Vector3 r = *this * Vector3::Right();
    yaw = std::atan2(-r.z, r.x);
    roll = 0;
  }
  auto wrap = [](float rad) {
    float d = std::fmod(rad * mathf::kRad2Deg, 360.f);
    if (d < 0) d += 360.f;
    // A tiny negative angle plus 360 can round to 360 itself; folding it to 0 keeps the result
    // below 360.
    if (d >= 359.9999f) d = 0;
    return d;
  };
  return {wrap(pitch), wrap(yaw), wrap(roll)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = forward.Normalized();
  // A direction too short to normalise has become zero and yields the identity.
  if (f.SqrMagnitude() < 1e-12f) return {};
  float yaw = std::atan2(f.x, f.z) * mathf::kRad2Deg;
  float pitch = std::asin(std::clamp(-f.y, -1.f, 1.f)) * mathf::kRad2Deg;
  (void)up;
  return Euler(pitch, yaw, 0);
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  t = mathf::Clamp01(t);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  Quaternion c = b;
  // q and -q are the same rotation; flipping one when the dot product is negative takes the
  // shorter way round.
  if (d < 0) {
    d = -d;
    c = {-b.x, -b.y, -b.z, -b.w};
  }
  // For nearly equal rotations sin(theta) approaches zero and the division below would lose
  // precision, so a normalised straight blend is used.
  if (d > 0.9995f) {
    return Quaternion{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t, a.w + (c.w - a.w) * t}
        .Normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return {a.x * wa + c.x * wb, a.y * wa + c.y * wb, a.z * wa + c.z * wb, a.w * wa + c.w * wb};
}

bool Color::FromHex(const std::string& text, Color& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  // Alpha starts opaque and stays so for the seven-character form. "#FF8000" fills 255, 128, 0 and
  // leaves 255; out is written only once all digits are valid.
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    unsigned byte = 0;
    for (size_t k = 1 + i * 2; k < 3 + i * 2; ++k) {
      char c = text[k];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      byte = byte * 16 + static_cast<unsigned>(d);
    }
    v[i] = byte;
  }
  out = FromBytes(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
  return true;
}

std::string Color::ToHex(bool withAlpha) const {
  char buf[16];
  if (withAlpha)
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b), ToByte(a));
  else
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b));
  return buf;
}

}  // namespace trelvona
