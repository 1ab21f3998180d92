/*
 * Builds a car's meshes in memory from its description and encodes them as one binary glTF. The
 * part functions fill a Part with triangles in the engine's axes, each around its own node's
 * origin; Writer then packs them into a single buffer, shares materials and textures between
 * meshes, and mirrors x on the way out. WriteCarModel runs the sequence and must create buffer 0
 * and scene 0 before the first mesh or node is added. The body, the lamps and the spoiler struts
 * read the same Silhouette, so a change to a class's proportions moves them together.
 */
#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "app/trelvona-content/car_models.h"
#include "app/trelvona-content/content_generator.h"

namespace trelvona {
namespace {

constexpr float kPi = 3.14159265f;

struct P3 {
  float x = 0, y = 0, z = 0;
  P3 operator+(P3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  P3 operator-(P3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  P3 operator*(float s) const { return {x * s, y * s, z * s}; }
};
float Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector has no direction and gives straight up, which avoids a division by zero.
P3 Normalize(P3 a) {
  float l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1 / l) : P3{0, 1, 0};
}

// What each material of a car looks like; "Paint" is left white for the scene's paint.
struct Look {
  std::array<float, 4> color;  // linear
  float roughness;
  std::array<float, 3> emissive;
  // Null means untextured. A Part can override this for one of its sections through `textures`.
  const char* texture;
};
// Writer::Material looks names up with at(), so a part that uses a material missing from this
// table throws std::out_of_range.
const std::map<std::string, Look> kLooks = {
    {"Paint", {{1, 1, 1, 1}, 0.35f, {0, 0, 0}, nullptr}},
    {"Glass", {{0.02f, 0.03f, 0.04f, 1}, 0.05f, {0, 0, 0}, nullptr}},
    {"Trim", {{0.03f, 0.03f, 0.035f, 1}, 0.7f, {0, 0, 0}, nullptr}},
    {"Chrome", {{0.6f, 0.6f, 0.62f, 1}, 0.1f, {0, 0, 0}, nullptr}},
    {"HeadLamp", {{0.8f, 0.8f, 0.75f, 1}, 0.1f, {0, 0, 0}, nullptr}},
    {"TailLamp", {{0.35f, 0.01f, 0.01f, 1}, 0.2f, {0, 0, 0}, nullptr}},
    {"Indicator", {{0.8f, 0.35f, 0.02f, 1}, 0.2f, {0, 0, 0}, nullptr}},
    {"Tyre", {{1, 1, 1, 1}, 0.9f, {0, 0, 0}, "tyre"}},
    {"Interior", {{0.02f, 0.02f, 0.025f, 1}, 0.8f, {0, 0, 0}, nullptr}},
};

// A part's triangles, gathered by material.
struct Part {
  // Eight floats a corner and 24 a triangle, with no shared corners. Writer::Mesh steps through
  // the data by these sizes, so both must change together.
  std::map<std::string, std::vector<float>> sections;  // x y z, nx ny nz, u v
  std::map<std::string, std::string> textures;         // a section's texture, where not its look's

  // Wound to face along n whichever order the corners came in.
  void Triangle(const std::string& m, P3 a, P3 b, P3 c, P3 n, std::array<float, 6> uv) {
    auto& s = sections[m];
    // For a (0,0,0), b (1,0,0), c (0,1,0) the cross product is (0,0,1). With n (0,0,-1) the dot
    // product is -1, so c is stored before b, each with its own uv.
    bool flip = Dot(Cross(b - a, c - a), n) < 0;
    auto put = [&](P3 p, float u, float v) { s.insert(s.end(), {p.x, p.y, p.z, n.x, n.y, n.z, u, v}); };
    put(a, uv[0], uv[1]);
    if (flip)
      put(c, uv[4], uv[5]), put(b, uv[2], uv[3]);
    else
      put(b, uv[2], uv[3]), put(c, uv[4], uv[5]);
  }
  // Corners go round the quad in either direction, because it is split along a-c and Triangle
  // settles the winding. The texture is projected along the normal's main axis and repeats every
  // `tile` units: on a face towards x, z = 3 gives u = 1.5 with the default tile.
  void Quad(const std::string& m, P3 a, P3 b, P3 c, P3 d, P3 n, float tile = 2) {
    auto uv = [&](P3 p) {
      float ax = std::fabs(n.x), ay = std::fabs(n.y);
      return ax > 0.7f   ? std::make_pair(p.z / tile, p.y / tile)
             : ay > 0.7f ? std::make_pair(p.x / tile, p.z / tile)
                         : std::make_pair(p.x / tile, p.y / tile);
    };
    auto [ua, va] = uv(a);
    auto [ub, vb] = uv(b);
    auto [uc, vc] = uv(c);
    auto [ud, vd] = uv(d);
    Triangle(m, a, b, c, n, {ua, va, ub, vb, uc, vc});
    Triangle(m, a, c, d, n, {ua, va, uc, vc, ud, vd});
  }
  void Box(const std::string& m, P3 center, P3 size) {
    P3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
      for (float s : {-1.f, 1.f}) {
        // n, u and v are three different axes: for axis 0, n is along x, u along z and v along y.
        // The sign of v does not matter, as Triangle corrects the winding from n.
        P3 n{axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0};
        P3 u{axis == 1 ? 1.f : 0, axis == 2 ? 1.f : 0, axis == 0 ? 1.f : 0};
        P3 v = Cross(n, u);
        P3 c = center + P3{n.x * h.x, n.y * h.y, n.z * h.z};
        P3 hu{u.x * h.x, u.y * h.y, u.z * h.z}, hv{v.x * h.x, v.y * h.y, v.z * h.z};
        Quad(m, c - hu - hv, c + hu - hv, c + hu + hv, c - hu + hv, n);
      }
  }
  // A side outline (z, y pairs, convex, in order) pushed out to ±halfWidth along x: its
  // two faces wear `sides`, the strip across edge i wears edges[i].
  void Prism(const std::vector<std::array<float, 2>>& outline, float halfWidth, const std::string& sides,
             const std::vector<std::string>& edges) {
    // The mean of the corners lies inside a convex outline. It is the tip of the triangle fan that
    // fills each face and the reference for which way the edge strips look.
    P3 centre{0, 0, 0};
    for (auto& p : outline) centre = centre + P3{0, p[1], p[0]} * (1.f / static_cast<float>(outline.size()));
    for (float s : {-1.f, 1.f}) {
      P3 n{s, 0, 0};
      for (size_t i = 0; i < outline.size(); ++i) {
        auto& a = outline[i];
        auto& b = outline[(i + 1) % outline.size()];
        P3 pa{s * halfWidth, a[1], a[0]}, pb{s * halfWidth, b[1], b[0]}, pc{s * halfWidth, centre.y, centre.z};
        Triangle(sides, pa, pb, pc, n, {a[0] / 2, a[1] / 2, b[0] / 2, b[1] / 2, pc.z / 2, pc.y / 2});
      }
    }
    // Edge i runs from point i to the next, and the last one closes the loop, so `edges` needs an
    // entry for every point of the outline.
    for (size_t i = 0; i < outline.size(); ++i) {
      // An empty name leaves that strip open.
      if (edges[i].empty()) continue;
      auto& a = outline[i];
      auto& b = outline[(i + 1) % outline.size()];
      P3 pa{-halfWidth, a[1], a[0]}, pb{-halfWidth, b[1], b[0]};
      P3 mid{0, (a[1] + b[1]) / 2 - centre.y, (a[0] + b[0]) / 2 - centre.z};
      // The cross product is square to the edge, but its sign depends on the outline's direction.
      // A floor edge running towards +z gives (0,1,0); `mid` points down from the centre, so the
      // next line turns the normal to (0,-1,0).
      P3 n = Normalize(Cross(pb - pa, P3{1, 0, 0}));
      if (Dot(n, mid) < 0) n = n * -1;
      P3 w{2 * halfWidth, 0, 0};
      Quad(edges[i], pa, pb, pb + w, pa + w, n);
    }
  }
  // A ring or disc facing ±x at `x`, between radii r0 and r1.
  void Annulus(const std::string& m, float x, float sign, float r0, float r1, int segments, float uvRadius) {
    P3 n{sign, 0, 0};
    for (int i = 0; i < segments; ++i) {
      float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
      auto at = [&](float r, float a) { return P3{x, r * std::cos(a), r * std::sin(a)}; };
      // `uvRadius` is the distance from the centre that reaches the texture's border: y = uvRadius
      // gives u = 1, y = 0 gives 0.5 and y = -uvRadius gives 0.
      auto uv = [&](P3 p) { return std::make_pair(0.5f + 0.5f * p.y / uvRadius, 0.5f + 0.5f * p.z / uvRadius); };
      P3 p[4] = {at(r0, a0), at(r1, a0), at(r1, a1), at(r0, a1)};
      std::pair<float, float> t[4] = {uv(p[0]), uv(p[1]), uv(p[2]), uv(p[3])};
      Triangle(m, p[0], p[1], p[2], n, {t[0].first, t[0].second, t[1].first, t[1].second, t[2].first, t[2].second});
      // With r0 = 0 the corners p[0] and p[3] meet at the centre, so the second triangle would
      // have no area.
      if (r0 > 0)
        Triangle(m, p[0], p[2], p[3], n, {t[0].first, t[0].second, t[2].first, t[2].second, t[3].first, t[3].second});
    }
  }
  // The round side of a cylinder along x, facing out (or in).
  void Tube(const std::string& m, float x0, float x1, float r, int segments, bool inward = false) {
    for (int i = 0; i < segments; ++i) {
      float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
      // Each segment has one normal, taken at its middle angle, so the surface is shaded in flat
      // facets. Turning the normal inward is enough to reverse the winding as well, through
      // Triangle.
      float am = (a0 + a1) / 2;
      P3 n{0, std::cos(am) * (inward ? -1.f : 1.f), std::sin(am) * (inward ? -1.f : 1.f)};
      P3 a{x0, r * std::cos(a0), r * std::sin(a0)}, b{x1, r * std::cos(a0), r * std::sin(a0)};
      P3 c{x1, r * std::cos(a1), r * std::sin(a1)}, d{x0, r * std::cos(a1), r * std::sin(a1)};
      // u goes once round the tube and v goes from 0 at x0 to 1 at x1.
      float u0 = static_cast<float>(i) / static_cast<float>(segments),
            u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
      Triangle(m, a, b, c, n, {u0, 0, u0, 1, u1, 1});
      Triangle(m, a, c, d, n, {u0, 0, u1, 1, u1, 0});
    }
  }
};

// Side outlines of a class, as fractions: where the windscreen and the roof begin and end
// along the car (0 the rear, 1 the front) and the waist line's height (of the car's).
struct Silhouette {
  // The first four are positions along the car; `waist` and `nose` are both fractions of its
  // height. SilhouetteOf fills them by position, so reordering the fields would silently mix up
  // its numbers.
  float rearBase, roofRear, roofFront, screenBase, waist, nose;
};

// A name not listed here gets the sedan's proportions.
Silhouette SilhouetteOf(const std::string& bodyClass) {
  if (bodyClass == "hatchback") return {0.04f, 0.12f, 0.58f, 0.72f, 0.56f, 0.42f};
  if (bodyClass == "coupe") return {0.16f, 0.36f, 0.52f, 0.68f, 0.54f, 0.40f};
  if (bodyClass == "suv") return {0.03f, 0.07f, 0.62f, 0.72f, 0.60f, 0.50f};
  if (bodyClass == "pickup") return {0.44f, 0.45f, 0.62f, 0.72f, 0.58f, 0.50f};
  if (bodyClass == "sports") return {0.14f, 0.32f, 0.48f, 0.66f, 0.50f, 0.34f};
  return {0.18f, 0.32f, 0.58f, 0.70f, 0.55f, 0.42f};  // sedan
}

Part Body(const CarModelDescription& c) {
  Part p;
  Silhouette s = SilhouetteOf(c.bodyClass);
  // Heights are relative to the body node, which WriteCarModel lifts by chassisHeight. With the
  // default sizes and a sedan, the ground is at -0.76, the floor at -0.573, the waist at 0.01 and
  // the roof at 0.64.
  float ground = -c.chassisHeight, bottom = ground + c.wheelRadius * 0.55f;
  float waist = ground + c.height * s.waist, roof = ground + c.height, nose = ground + c.height * s.nose;
  float half = c.length / 2, hw = c.width / 2;
  // Turns a fraction of the length into z from the car's middle: 0.7 of a 4.5 m car is -2.25 +
  // 3.15 = 0.9.
  auto z = [&](float f) { return -half + f * c.length; };
  // The lower body: flat floor, upright tail, bonnet sloping down to the nose.
  std::vector<std::array<float, 2>> lower = {{z(0), bottom},           {z(1), bottom},           {z(1), nose},
                                             {z(0.9f), waist - 0.03f}, {z(s.screenBase), waist}, {z(s.rearBase), waist},
                                             {z(0), waist - 0.04f}};
  // A pickup's tail is raised to the waist, without the usual 0.04 drop, so the bed is level where
  // its walls stand.
  if (c.bodyClass == "pickup") lower[5] = {z(s.rearBase), waist}, lower[6] = {z(0), waist};
  // The names follow the outline's edges: floor, front face, bonnet up to 0.9, on to the
  // windscreen, under the cabin, rear deck, tail. Adding a point to `lower` needs a name at the
  // same place here.
  p.Prism(lower, hw, "Paint", {"Trim", "Trim", "Paint", "Paint", "Paint", "Paint", "Paint"});
  // The cabin: glass all round under a painted roof, a little narrower than the body.
  std::vector<std::array<float, 2>> cabin = {
      {z(s.rearBase), waist}, {z(s.screenBase), waist}, {z(s.roofFront), roof}, {z(s.roofRear), roof}};
  // The first edge is left open because it lies on the lower body's top, which is already drawn.
  // The others are the windscreen, the roof and the rear window.
  p.Prism(cabin, hw * 0.86f, "Glass", {"", "Glass", "Paint", "Glass"});
  if (c.bodyClass == "pickup") {
    // The open bed behind the cabin: two side walls and a tailgate.
    float bedFront = z(s.rearBase) - 0.05f, bedRear = z(0) + 0.02f, wall = 0.08f, top = waist + 0.12f;
    // Box takes a centre, so half the wall's thickness is taken off to keep its outer face level
    // with the body's side.
    p.Box("Paint", {hw - wall / 2, (waist + top) / 2, (bedFront + bedRear) / 2},
          {wall, top - waist, bedFront - bedRear});
    p.Box("Paint", {-(hw - wall / 2), (waist + top) / 2, (bedFront + bedRear) / 2},
          {wall, top - waist, bedFront - bedRear});
    p.Box("Paint", {0, (waist + top) / 2, bedRear + wall / 2}, {c.width, top - waist, wall});
  }
  // Bumpers, grille and lamps.
  float bumperY = bottom + 0.12f;
  // The bumper reaches from 0.03 inside the body to 0.09 beyond it and is 0.02 wider on each side,
  // so its faces do not coincide with the body's.
  p.Box("Trim", {0, bumperY, half + 0.03f}, {c.width + 0.04f, 0.22f, 0.12f});
  p.Box("Trim", {0, bumperY, -half - 0.03f}, {c.width + 0.04f, 0.22f, 0.12f});
  p.Box("Trim", {0, nose - 0.14f, half + 0.01f}, {c.width * 0.38f, 0.12f, 0.04f});
  for (float side : {-1.f, 1.f}) {
    p.Box("HeadLamp", {side * (hw - 0.28f), nose - 0.1f, half + 0.01f}, {0.38f, 0.11f, 0.05f});
    // Mirrors at the foot of the windscreen.
    p.Box("Paint", {side * (hw + 0.06f), waist + 0.08f, z(s.screenBase) - 0.15f}, {0.12f, 0.09f, 0.14f});
  }
  return p;
}

// A lamp's lens, centred on its node.
Part Lamp(const CarLamp& l) {
  Part p;
  p.Box(l.material, {0, 0, 0}, {l.width, l.height, l.depth});
  return p;
}

// The wheel is centred on its axle and has both faces, so a single mesh serves the left and right
// sides alike.
Part Wheel(const CarModelDescription& c) {
  Part p;
  const float r = c.wheelRadius, w = 0.24f, rim = r * 0.66f;
  const int segments = 24;
  p.Tube("Tyre", -w / 2, w / 2, r, segments);
  for (float s : {-1.f, 1.f}) {
    p.Annulus("Tyre", s * w / 2, s, rim, r, segments, r);
    // The rim sits a little inside the tyre's wall.
    p.Annulus("Paint", s * (w / 2 - 0.025f), s, 0, rim, segments, rim);
  }
  // Faces the axle and lines the step between the tyre's wall and the rim set 0.025 further in,
  // which would otherwise be an open gap.
  p.Tube("Tyre", -w / 2, w / 2, rim, segments, true);
  // Applies to this part only. Writer keys materials by name and texture, so the wheel's "Paint"
  // becomes a separate material from the body's untextured one.
  p.textures["Paint"] = "rim";
  return p;
}

// The origin is the wing's centre, and the struts hang from it down to -strut. A higher number
// gives a wider wing: on a 1.8 m car, number 1 spans 1.8 * 1.05 * 0.8 = 1.512 and number 2 spans
// 1.728.
Part Spoiler(const CarModelDescription& c, int number, float strut) {
  Part p;
  float wing = 0.9f + 0.15f * static_cast<float>(number);
  float span = c.width * wing * 0.8f;
  p.Box("Paint", {0, 0, 0}, {span, 0.05f, 0.34f});
  for (float side : {-1.f, 1.f}) {
    p.Box("Paint", {side * span * 0.5f, 0.02f, 0}, {0.03f, 0.14f, 0.38f});  // end plates
    p.Box("Trim", {side * span * 0.3f, -strut / 2, 0.02f}, {0.04f, strut, 0.12f});
  }
  return p;
}

// Takes no description, so the cockpit has the same size in every car; only its node's place
// differs.
Part Cockpit() {
  Part p;
  // Left-hand drive: the driver sits left of the middle. The dashboard spans the cabin and
  // its top edge lies a little below the driver's eye line, so the road shows above it;
  // the door panels close the lower corners of the view.
  p.Box("Paint", {0, -0.13f, 0.1f}, {1.7f, 0.24f, 0.3f});
  p.Box("Interior", {-0.36f, 0.0f, 0.08f}, {0.26f, 0.035f, 0.12f});  // the instrument hood
  for (float side : {-1.f, 1.f}) p.Box("Paint", {side * 0.84f, -0.3f, -0.2f}, {0.06f, 0.6f, 1.0f});
  // The steering wheel, leaned back towards the driver, its rim's top at the dashboard's
  // edge so it frames the road rather than hiding it.
  const float ringRadius = 0.16f, tilt = 0.35f;
  const int pieces = 32;
  P3 hub{-0.36f, -0.095f, -0.205f};
  // Maps a point of the flat wheel onto the tilted one, turning about x through the hub. The top,
  // y = 0.16, lands about 0.150 above the hub and 0.055 ahead of it, and the bottom comes the same
  // distance back.
  auto onRing = [&](float x, float y) { return P3{hub.x + x, hub.y + y * std::cos(tilt), hub.z + y * std::sin(tilt)}; };
  // The ring is a chain of small boxes. Their centres are about 2 * pi * 0.16 / 32 = 0.0314 apart,
  // just under the 0.032 box size, so a larger radius or fewer pieces would open gaps.
  for (int i = 0; i < pieces; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / pieces;
    p.Box("Interior", onRing(std::cos(a) * ringRadius, std::sin(a) * ringRadius), {0.032f, 0.032f, 0.028f});
  }
  p.Box("Interior", hub, {0.09f, 0.09f, 0.05f});
  // A spoke's centre is halfway out and its length is the full radius, so it reaches from the hub
  // to the ring.
  for (float side : {-1.f, 1.f}) p.Box("Interior", onRing(side * ringRadius / 2, 0), {ringRadius, 0.035f, 0.025f});
  p.Box("Interior", onRing(0, -ringRadius / 2), {0.035f, ringRadius, 0.025f});
  return p;
}

// ---- writing ----------------------------------------------------------------------------

struct Writer {
  tinygltf::Model model;
  // Materials are keyed by name and texture together. `images` holds the index of the glTF
  // texture, which is what a material refers to, rather than that of the image.
  std::map<std::string, int> materials, images;

  // Appends the bytes to buffer 0 and returns the index of a new view over them. Zero bytes are
  // added first up to a multiple of 4, because glTF wants float data aligned to its component
  // size.
  int Buffer(const void* data, size_t bytes) {
    auto& buffer = model.buffers[0].data;
    while (buffer.size() % 4) buffer.push_back(0);
    size_t offset = buffer.size();
    buffer.resize(offset + bytes);
    // Taking the address of buffer[offset] needs at least one byte of data. That holds for the
    // meshes here, since a section comes into being only when a triangle is put into it.
    std::memcpy(&buffer[offset], data, bytes);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = bytes;
    view.target = TINYGLTF_TARGET_ARRAY_BUFFER;
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size()) - 1;
  }
  // `width` is 3 or 2 floats per element, so 9 floats of width 3 count as 3. glTF requires the min
  // and max for positions, which is why only those are written with `bounds`.
  int Accessor(const std::vector<float>& values, int width, bool bounds) {
    tinygltf::Accessor a;
    a.bufferView = Buffer(values.data(), values.size() * sizeof(float));
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.count = values.size() / static_cast<size_t>(width);
    a.type = width == 3 ? TINYGLTF_TYPE_VEC3 : TINYGLTF_TYPE_VEC2;
    if (bounds) {
      a.minValues.assign(static_cast<size_t>(width), 1e30);
      a.maxValues.assign(static_cast<size_t>(width), -1e30);
      for (size_t i = 0; i < values.size(); ++i) {
        // The remainder picks the component: value 4 at width 3 is the y of the second element.
        size_t k = i % static_cast<size_t>(width);
        a.minValues[k] = std::min(a.minValues[k], static_cast<double>(values[i]));
        a.maxValues[k] = std::max(a.maxValues[k], static_cast<double>(values[i]));
      }
    }
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size()) - 1;
  }
  int Image(const std::string& name) {
    auto it = images.find(name);
    if (it != images.end()) return it->second;
    tinygltf::Image image;
    image.name = name;
    // glTF resolves this path from the folder of the model file, so models written at another
    // depth would no longer find their textures.
    image.uri = "../../textures/" + name + ".png";
    image.mimeType = "image/png";
    model.images.push_back(image);
    tinygltf::Texture texture;
    texture.source = static_cast<int>(model.images.size()) - 1;
    model.textures.push_back(texture);
    return images[name] = static_cast<int>(model.textures.size()) - 1;
  }
  int Material(const std::string& name, const std::string& texture) {
    // The key holds the override passed in, not the look's own texture; that one is fixed by the
    // name, so the key is still unique.
    std::string key = name + "|" + texture;
    auto it = materials.find(key);
    if (it != materials.end()) return it->second;
    const Look& look = kLooks.at(name);
    tinygltf::Material m;
    m.name = name;
    m.pbrMetallicRoughness.baseColorFactor = {look.color[0], look.color[1], look.color[2], look.color[3]};
    m.pbrMetallicRoughness.roughnessFactor = look.roughness;
    m.pbrMetallicRoughness.metallicFactor = name == "Chrome" ? 1 : 0;
    m.emissiveFactor = {look.emissive[0], look.emissive[1], look.emissive[2]};
    // The part's override wins, then the look's texture, and with neither the material is left
    // untextured.
    std::string tex = !texture.empty() ? texture : look.texture ? look.texture : "";
    if (!tex.empty()) m.pbrMetallicRoughness.baseColorTexture.index = Image(tex);
    model.materials.push_back(m);
    return materials[key] = static_cast<int>(model.materials.size()) - 1;
  }
  // glTF's +x is the model's left, the engine's its right: x is mirrored, and so is the
  // winding.
  int Mesh(const Part& part) {
    tinygltf::Mesh mesh;
    // Each section becomes a primitive with its own material. There is no index buffer: every
    // three vertices in a row form a triangle, so the three arrays must be filled in step.
    for (auto& [material, data] : part.sections) {
      std::vector<float> pos, normal, uv;
      for (size_t t = 0; t < data.size(); t += 24)
        for (size_t corner : {0, 2, 1}) {
          // Corner 2 of the second triangle starts at float 24 + 2 * 8 = 40, with the position at
          // 0 to 2, the normal at 3 to 5 and the uv at 6 and 7 from there.
          const float* v = &data[t + corner * 8];
          pos.insert(pos.end(), {-v[0], v[1], v[2]});
          normal.insert(normal.end(), {-v[3], v[4], v[5]});
          uv.insert(uv.end(), {v[6], v[7]});
        }
      tinygltf::Primitive p;
      p.mode = TINYGLTF_MODE_TRIANGLES;
      p.attributes["POSITION"] = Accessor(pos, 3, true);
      p.attributes["NORMAL"] = Accessor(normal, 3, false);
      p.attributes["TEXCOORD_0"] = Accessor(uv, 2, false);
      auto tex = part.textures.find(material);
      p.material = Material(material, tex == part.textures.end() ? "" : tex->second);
      mesh.primitives.push_back(p);
    }
    model.meshes.push_back(mesh);
    return static_cast<int>(model.meshes.size()) - 1;
  }
  // The position is mirrored here just as Mesh mirrors the vertices; doing only one would put
  // left-hand parts on the wrong side. Nodes go straight into the scene without a parent, so `at`
  // is in the car's own frame.
  void Node(const std::string& name, int mesh, P3 at) {
    tinygltf::Node n;
    n.name = name;
    n.mesh = mesh;
    n.translation = {-at.x, at.y, at.z};
    model.nodes.push_back(n);
    model.scenes[0].nodes.push_back(static_cast<int>(model.nodes.size()) - 1);
  }
};

}  // namespace

std::vector<CarLamp> CarLampsOf(const CarModelDescription& c) {
  Silhouette s = SilhouetteOf(c.bodyClass);
  float half = c.length / 2, hw = c.width / 2;
  // These heights are from the ground, while Body measures from its raised node. The default sizes
  // with a sedan give 1.4 * 0.42 - 0.1 = 0.488 in front and 1.4 * 0.55 - 0.12 = 0.65 behind.
  float front = c.height * s.nose - 0.1f, rear = c.height * s.waist - 0.12f;
  std::vector<CarLamp> lamps;
  for (float side : {-1.f, 1.f}) {
    std::string left = side < 0 ? "Left" : "Right";
    // Indicators wrap the corners a little, so they show from the side as well.
    lamps.push_back({left + "Signal", "Indicator", side * (hw - 0.06f), front, half + 0.01f, 0.14f, 0.08f, 0.06f});
    lamps.push_back({left + "Signal2", "Indicator", side * (hw - 0.06f), rear, -half - 0.01f, 0.14f, 0.12f, 0.06f});
    // The tail lamp ends 0.15 in from the body's side and the rear indicator begins at 0.13, which
    // leaves a gap of 0.02 between them.
    lamps.push_back({side < 0 ? "RearLight" : "RearLight2", "TailLamp", side * (hw - 0.32f), rear, -half - 0.01f, 0.34f,
                     0.12f, 0.05f});
  }
  return lamps;
}

// The comparison is exact, including case, and any type not named here is drawn as a sedan.
std::string BodyClassFor(const std::string& carType) {
  if (carType == "hatchback" || carType == "rally") return "hatchback";
  if (carType == "coupe" || carType == "drift" || carType == "grand tourer") return "coupe";
  if (carType == "suv") return "suv";
  if (carType == "pickup") return "pickup";
  if (carType == "sport" || carType == "super") return "sports";
  return "sedan";
}

std::string WriteCarModel(const CarModelDescription& c, const std::filesystem::path& file) {
  Writer w;
  w.model.asset.version = "2.0";
  w.model.asset.generator = "trelvona-content";
  w.model.buffers.resize(1);
  w.model.scenes.resize(1);
  w.model.defaultScene = 0;
  w.Node("Body", w.Mesh(Body(c)), {0, c.chassisHeight, 0});
  // Built once; the four nodes below refer to the same mesh index.
  int wheel = w.Mesh(Wheel(c));
  const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  // Odd numbers are on the right and the first two in front, so i = 1 gets +wheelX and +wheelZ,
  // matching "WheelFR". The order of `names` depends on this.
  for (int i = 0; i < 4; ++i)
    w.Node(names[i], wheel, {i % 2 ? c.wheelX : -c.wheelX, c.wheelRadius, i < 2 ? c.wheelZ : -c.wheelZ});
  Silhouette s = SilhouetteOf(c.bodyClass);
  // The struts span the distance from the wing down to just above the waist, and are never shorter
  // than 0.05. For the default sedan the deck is 1.4 * 0.57 = 0.798 and spoiler 1 sits at 0.34 +
  // 0.84 + 0.08 = 1.26, giving a strut of 0.462.
  float deck = c.height * (s.waist + 0.02f);
  for (int i = 1; i <= c.spoilers; ++i) {
    float y = c.wheelRadius + c.height * 0.6f + 0.08f * static_cast<float>(i);
    w.Node("Spoiler" + std::to_string(i), w.Mesh(Spoiler(c, i, std::max(0.05f, y - deck))),
           {0, y, -c.length / 2 + 0.3f});
  }
  w.Node("Cockpit", w.Mesh(Cockpit()), {0, c.cockpitHeight, c.cockpitZ});
  for (const CarLamp& l : CarLampsOf(c)) w.Node(l.name, w.Mesh(Lamp(l)), {l.x, l.y, l.z});

  tinygltf::TinyGLTF gltf;
  std::ostringstream out;
  // The last two arguments turn pretty printing off and binary output on. Encoding goes to memory
  // first, so a failure here returns before the file is touched.
  if (!gltf.WriteGltfSceneToStream(&w.model, out, false, true)) return "cannot encode the model of " + c.name;
  return WriteIfChanged(file, out.str());
}

}  // namespace trelvona
