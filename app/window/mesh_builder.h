#pragma once
// The shapes a Renderer can name, as triangle lists of position, normal and texture
// coordinate (8 floats a vertex), wound counter-clockwise around the outward normal.
// Every shape is one unit across, centred on its origin, so a renderer's meshScale is its
// size in metres: box 1×1×1, sphere diameter 1, cylinder diameter 1 and height 2 along y
// (a capsule-free column), plane 1×1 facing +y, wheel diameter 1 and width 1 along x (its
// axle), arrow 1 long in the x-y plane, facing −z and pointing −y (a map marker's).
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

enum class MeshShape { Box, Sphere, Cylinder, Plane, Wheel, Arrow };

// A triangle list and the sphere that holds it, in the mesh's own frame.
struct MeshData {
  std::vector<float> vertices;
  Vector3 center;
  float radius = 0;
  float top = 0;  // the highest vertex
  void Bound();   // sets center, radius and top from the vertices
};

class MeshBuilder {
 public:
  static constexpr int kFloatsPerVertex = 8;
  // Unknown names draw as a box.
  static MeshShape ShapeFor(const std::string& meshName);
  static MeshData Build(MeshShape shape);
};

}  // namespace trelvona
