#include "app/window/mesh_builder.h"

#include <cmath>

#include "platform/engine/math.h"

namespace trelvona {

namespace {

struct Sink {
  std::vector<float>& out;
  void Vertex(const Vector3& p, const Vector3& n) {
    out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  void Triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& na, const Vector3& nb,
                const Vector3& nc) {
    Vertex(a, na);
    Vertex(b, nb);
    Vertex(c, nc);
  }
  void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& n) {
    Triangle(a, b, c, n, n, n);
    Triangle(a, c, d, n, n, n);
  }
};

void Box(Sink& s) {
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      Vector3 n, u, v;
      float fs = static_cast<float>(sign);
      if (axis == 0) { n = {fs, 0, 0}; u = {0, 1, 0}; v = {0, 0, 1}; }
      if (axis == 1) { n = {0, fs, 0}; u = {0, 0, 1}; v = {1, 0, 0}; }
      if (axis == 2) { n = {0, 0, fs}; u = {1, 0, 0}; v = {0, 1, 0}; }
      Vector3 c = n * h;
      s.Quad(c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h, n);
    }
}

void Sphere(Sink& s) {
  const int rings = 12, segments = 20;
  auto point = [&](int ring, int seg) {
    float theta = 3.14159265f * static_cast<float>(ring) / rings;
    float phi = 2 * 3.14159265f * static_cast<float>(seg) / segments;
    return Vector3{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
  };
  for (int r = 0; r < rings; ++r)
    for (int g = 0; g < segments; ++g) {
      Vector3 a = point(r, g), b = point(r + 1, g), c = point(r + 1, g + 1), d = point(r, g + 1);
      s.Triangle(a * 0.5f, b * 0.5f, c * 0.5f, a, b, c);
      s.Triangle(a * 0.5f, c * 0.5f, d * 0.5f, a, c, d);
    }
}

// A closed column of radius 0.5 from −half to +half along `axis` (0 x, 1 y).
void Column(Sink& s, int axis, float half, int segments) {
  auto at = [&](float angle, float along) {
    float a = std::cos(angle) * 0.5f, b = std::sin(angle) * 0.5f;
    return axis == 1 ? Vector3{a, along, b} : Vector3{along, a, b};
  };
  auto radial = [&](float angle) {
    return axis == 1 ? Vector3{std::cos(angle), 0, std::sin(angle)} : Vector3{0, std::cos(angle), std::sin(angle)};
  };
  Vector3 capN = axis == 1 ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * 3.14159265f * static_cast<float>(i) / segments;
    float a1 = 2 * 3.14159265f * static_cast<float>(i + 1) / segments;
    Vector3 n0 = radial(a0), n1 = radial(a1);
    s.Triangle(at(a0, -half), at(a1, -half), at(a1, half), n0, n1, n1);
    s.Triangle(at(a0, -half), at(a1, half), at(a0, half), n0, n1, n0);
    s.Triangle(capN * half, at(a0, half), at(a1, half), capN, capN, capN);
    s.Triangle(capN * -half, at(a1, -half), at(a0, -half), -capN, -capN, -capN);
  }
}

void Plane(Sink& s) {
  Vector3 n{0, 1, 0};
  s.Quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, n);
}

}  // namespace

MeshShape MeshBuilder::ShapeFor(const std::string& meshName) {
  if (meshName == "sphere") return MeshShape::Sphere;
  if (meshName == "cylinder") return MeshShape::Cylinder;
  if (meshName == "plane") return MeshShape::Plane;
  if (meshName == "wheel") return MeshShape::Wheel;
  return MeshShape::Box;
}

std::vector<float> MeshBuilder::Build(MeshShape shape) {
  std::vector<float> out;
  Sink s{out};
  switch (shape) {
    case MeshShape::Box: Box(s); break;
    case MeshShape::Sphere: Sphere(s); break;
    case MeshShape::Cylinder: Column(s, 1, 1.f, 24); break;
    case MeshShape::Plane: Plane(s); break;
    case MeshShape::Wheel: Column(s, 0, 0.5f, 20); break;
  }
  return out;
}

}  // namespace trelvona
