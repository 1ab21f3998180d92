/*
 * Generates the built-in meshes as flat lists of floats, with no index buffer. Build picks a
 * generator, which appends whole triangles through a Sink straight into the mesh's vertex list,
 * and Bound then measures the finished list. Corners are repeated for each triangle, so
 * neighbouring faces can carry different normals and texture coordinates at the same point. The
 * generators keep the winding outward either by a fixed corner order or by testing a cross product
 * against the normal.
 */
#include "app/window/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace trelvona {

namespace {

constexpr float kPi = 3.14159265f;

// Holds a reference, so the vector must outlive it. The order of floats in Vertex is the layout
// that kFloatsPerVertex and Bound count on: position first, then normal, then u and v.
struct Sink {
  std::vector<float>& out;
  void Vertex(const Vector3& p, const Vector3& n, float u, float v) {
    out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, u, v});
  }
  // Splits along the a–c diagonal. The corners must run counter-clockwise seen from the side n
  // points to, since nothing here checks it.
  void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& n) {
    Vertex(a, n, 0, 0), Vertex(b, n, 1, 0), Vertex(c, n, 1, 1);
    Vertex(a, n, 0, 0), Vertex(c, n, 1, 1), Vertex(d, n, 0, 1);
  }
};

void Box(Sink& s) {
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      float fs = static_cast<float>(sign);
      Vector3 n, u, v;
      // u × v points along n, so each face winds counter-clockwise seen from outside.
      if (axis == 0) n = {fs, 0, 0}, u = {0, fs, 0}, v = {0, 0, 1};
      if (axis == 1) n = {0, fs, 0}, u = {0, 0, fs}, v = {1, 0, 0};
      if (axis == 2) n = {0, 0, fs}, u = {fs, 0, 0}, v = {0, 1, 0};
      Vector3 c = n * h;
      s.Quad(c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h, n);
    }
}

// Rings run from the pole at y = 1 down to y = −1. In the first and last rows one triangle of each
// pair collapses to a line at the pole, which draws nothing.
void Sphere(Sink& s) {
  const int rings = 12, segments = 20;
  auto point = [&](int ring, int seg) {
    float theta = kPi * static_cast<float>(ring) / rings;
    float phi = 2 * kPi * static_cast<float>(seg) / segments;
    return Vector3{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
  };
  // On a unit sphere the point is its own normal; halving it gives the diameter of 1. seg runs up
  // to 20 without wrapping to 0, so u reaches 1 at the seam instead of jumping back.
  auto uv = [&](int ring, int seg, Vector3 p) {
    s.Vertex(p * 0.5f, p, static_cast<float>(seg) / segments, static_cast<float>(ring) / rings);
  };
  for (int r = 0; r < rings; ++r)
    for (int g = 0; g < segments; ++g) {
      Vector3 a = point(r, g), b = point(r + 1, g), c = point(r + 1, g + 1), d = point(r, g + 1);
      uv(r, g, a), uv(r, g + 1, d), uv(r + 1, g + 1, c);
      uv(r, g, a), uv(r + 1, g + 1, c), uv(r + 1, g, b);
    }
}

// A closed column of radius 0.5 from −half to +half along `axis` (0 x, 1 y). The caps map
// the texture across their disc (a wheel's rim), the side wraps it once around.
void Column(Sink& s, int axis, float half, int segments) {
  // Growing angles turn from x to z around y but from y to z around x, which are opposite senses;
  // tri evens this out.
  auto at = [&](float angle, float along) {
    float a = std::cos(angle) * 0.5f, b = std::sin(angle) * 0.5f;
    return axis == 1 ? Vector3{a, along, b} : Vector3{along, a, b};
  };
  auto radial = [&](float angle) {
    return axis == 1 ? Vector3{std::cos(angle), 0, std::sin(angle)} : Vector3{0, std::cos(angle), std::sin(angle)};
  };
  Vector3 capN = axis == 1 ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
  auto tri = [&](Vector3 a, Vector3 na, float ua, float va, Vector3 b, Vector3 nb, float ub, float vb, Vector3 c,
                 Vector3 nc, float uc, float vc) {
    // Wound to face along the normals, whichever way the angle turns around this axis.
    Vector3 facing = Vector3::Cross(b - a, c - a);
    s.Vertex(a, na, ua, va);
    // Side corners have different normals, so their sum stands for the face. Swapping b and c
    // turns the triangle over while each corner keeps its own normal and texture coordinate.
    if (Vector3::Dot(facing, na + nb + nc) < 0)
      s.Vertex(c, nc, uc, vc), s.Vertex(b, nb, ub, vb);
    else
      s.Vertex(b, nb, ub, vb), s.Vertex(c, nc, uc, vc);
  };
  const float n = static_cast<float>(segments);
  for (int i = 0; i < segments; ++i) {
    float u0 = static_cast<float>(i) / n, u1 = static_cast<float>(i + 1) / n;
    float a0 = 2 * kPi * u0, a1 = 2 * kPi * u1;
    Vector3 n0 = radial(a0), n1 = radial(a1);
    // Radial normals shared across segments shade the side as round, while the caps add rim
    // corners of their own with a flat normal, which keeps the edge sharp.
    tri(at(a0, -half), n0, u0, 0, at(a1, half), n1, u1, 1, at(a1, -half), n1, u1, 0);
    tri(at(a0, -half), n0, u0, 0, at(a0, half), n0, u0, 1, at(a1, half), n1, u1, 1);
    auto cap = [&](float angle) {
      return std::make_pair(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle));
    };
    auto [cu0, cv0] = cap(a0);
    auto [cu1, cv1] = cap(a1);
    // Each cap is a fan around its centre. Both ends give an angle the same texture coordinate
    // (angle 0 is at 1, 0.5), so the picture is mirrored on one of them.
    tri(capN * half, capN, 0.5f, 0.5f, at(a0, half), capN, cu0, cv0, at(a1, half), capN, cu1, cv1);
    tri(capN * -half, -capN, 0.5f, 0.5f, at(a1, -half), -capN, cu1, cv1, at(a0, -half), -capN, cu0, cv0);
  }
}

// A flat map arrow in the x-y plane facing −z, pointing −y: lying under a map marker turned
// as the game turns them, it faces the overhead camera and points the way the car goes.
void Arrow(Sink& s) {
  Vector3 n{0, 0, -1}, tip{0, -0.5f, 0}, left{-0.4f, 0.5f, 0}, notch{0, 0.2f, 0}, right{0.4f, 0.5f, 0};
  // Cutting from tip to notch keeps both triangles inside the outline, whose tail is dented from y
  // = 0.5 to 0.2.
  for (auto [b, c] : {std::make_pair(left, notch), std::make_pair(notch, right)}) {
    bool flip = Vector3::Dot(Vector3::Cross(b - tip, c - tip), n) < 0;
    s.Vertex(tip, n, 0.5f, 0);
    if (flip)
      s.Vertex(c, n, 1, 1), s.Vertex(b, n, 0, 1);
    else
      s.Vertex(b, n, 0, 1), s.Vertex(c, n, 1, 1);
  }
}

// Goes along +z before +x because z × x is +y; u therefore runs along z and v along x.
void Plane(Sink& s) { s.Quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0}); }

}  // namespace

void MeshData::Bound() {
  const size_t n = vertices.size() / MeshBuilder::kFloatsPerVertex;
  // An empty mesh keeps its center, radius and top as they were.
  if (n == 0) return;
  Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (size_t i = 0; i < n; ++i) {
    const float* p = &vertices[i * MeshBuilder::kFloatsPerVertex];
    lo = {std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
    hi = {std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
  }
  center = (lo + hi) * 0.5f;
  top = hi.y;
  radius = 0;
  // Needs a second pass, as the distances are taken from the finished box centre. For the cylinder
  // the farthest vertex is on a rim: √(0.5² + 1²) ≈ 1.12.
  for (size_t i = 0; i < n; ++i) {
    const float* p = &vertices[i * MeshBuilder::kFloatsPerVertex];
    radius = std::max(radius, Vector3::Distance(center, {p[0], p[1], p[2]}));
  }
}

MeshShape MeshBuilder::ShapeFor(const std::string& meshName) {
  if (meshName == "sphere") return MeshShape::Sphere;
  if (meshName == "cylinder") return MeshShape::Cylinder;
  if (meshName == "plane") return MeshShape::Plane;
  if (meshName == "wheel") return MeshShape::Wheel;
  if (meshName == "arrow") return MeshShape::Arrow;
  return MeshShape::Box;
}

MeshData MeshBuilder::Build(MeshShape shape) {
  MeshData d;
  Sink s{d.vertices};
  switch (shape) {
    case MeshShape::Box: Box(s); break;
    case MeshShape::Sphere: Sphere(s); break;
    // Column takes half the length, so 1 gives the height of 2 and the wheel's 0.5 a width of 1.
    case MeshShape::Cylinder: Column(s, 1, 1.f, 24); break;
    case MeshShape::Plane: Plane(s); break;
    case MeshShape::Wheel: Column(s, 0, 0.5f, 20); break;
    case MeshShape::Arrow: Arrow(s); break;
  }
  // Must follow the generator, since it reads the vertices just written.
  d.Bound();
  return d;
}

}  // namespace trelvona
