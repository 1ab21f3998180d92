#pragma once
// The shapes a Renderer can name, as triangle lists of position + normal (6 floats a
// vertex). Every shape is one unit across, centred on its origin, so a renderer's
// meshScale is its size in metres: box 1×1×1, sphere diameter 1, cylinder diameter 1
// and height 2 along y (a capsule-free column), plane 1×1 facing +y, wheel diameter 1
// and width 1 along x (its axle).
#include <string>
#include <vector>

namespace trelvona {

enum class MeshShape { Box, Sphere, Cylinder, Plane, Wheel };

class MeshBuilder {
 public:
  // Unknown names draw as a box.
  static MeshShape ShapeFor(const std::string& meshName);
  static std::vector<float> Build(MeshShape shape);
  static constexpr int kFloatsPerVertex = 6;
};

}  // namespace trelvona
