#pragma once
// Walks the engine's loaded scenes and lists what the 3D view draws: every active
// object's Renderer as a shape with its world pose and material look, and a stand-in
// body and wheels for cars that carry no renderers of their own, and one item per
// material batch of every static city chunk. No GL here, so the
// list can be checked without a window.
#include <vector>

#include "app/window/mat4.h"
#include "app/window/mesh_builder.h"
#include "platform/engine/math.h"

namespace trelvona {

class Engine;
class Camera;
struct ChunkBatch;

struct DrawItem {
  MeshShape shape = MeshShape::Box;
  Mat4 model;
  Color color{0.7f, 0.7f, 0.7f, 1};
  float gloss = 0;  // 0..1, the strength and tightness of the highlight
  Color emission{0, 0, 0, 1};
  // A merged city chunk batch in world space (drawn with `model` as identity) instead of a shape.
  const ChunkBatch* batch = nullptr;
};

struct CameraSetup {
  Mat4 view, projection;
  Vector3 eye;
  Color background;
};

class SceneCollector {
 public:
  static void Collect(Engine& engine, std::vector<DrawItem>& out);
  static CameraSetup Setup(const Camera& camera, float aspect);
  // Paint of a car body drawn without renderers of its own.
  static Color StandInBodyColor() { return Color::FromBytes(178, 58, 46); }
};

}  // namespace trelvona
