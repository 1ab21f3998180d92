#pragma once
// Walks the engine's loaded scenes and lists what the 3D view draws: every active
// object's Renderer as one item per section of its mesh, with its world pose and material
// look; one item per material batch of every static city chunk; a stand-in body and
// wheels for cars that carry no renderers of their own; the lights (Light components, and
// at night each car's head, tail and neon lights and the city chunks' street lamps); and the
// look of the sky the cameras clear to. A car's wheels are drawn where its wheel model
// puts them (spinning, steered, on the suspension), its lamp sections glow by its lights
// and brakes. No GL here, so the list can be checked without a window.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "app/window/mesh_catalog.h"
#include "platform/engine/math.h"

namespace trelvona {

class Engine;
class Camera;

struct DrawItem {
  int mesh = 0, section = 0;  // in the MeshCatalog
  glm::mat4 model{1.f};
  Color color{0.7f, 0.7f, 0.7f, 1};  // sRGB
  float gloss = 0;                   // 0..1, the strength and tightness of the highlight
  Color emission{0, 0, 0, 1};        // sRGB, added on top of the light
  std::string texture;               // "" for none
  // Metres one repeat of the texture covers when it is laid on by world position (roads,
  // grass, facades: "_WorldTile" of the material); 0 lays it on by the mesh's own mapping.
  float worldTile = 0;
  glm::vec3 center{0.f};  // the world sphere that holds it, for culling and lights
  float radius = 0;
  bool mapOnly = false;   // tagged "MapMarker": drawn by overhead map cameras only
  bool twoSided = false;  // drawn from both sides: a city chunk's quads wind either way
  // Lies on the ground (a city chunk's roads, lines, grass, ground slabs, kerbs): it hides
  // nothing that stands on it, so it is drawn after what stands and casts no shadow.
  bool ground = false;
  // A batch of a static city chunk: it never moves, so a map drawn from above may keep a
  // picture of it.
  bool staticChunk = false;
  bool transparent() const { return color.a < 0.999f; }
};

struct LightItem {
  glm::vec3 position{0.f}, direction{0, 0, 1};
  Color color{1, 1, 1, 1};  // sRGB
  float intensity = 1, range = 10;
  float spotCos = -1;        // cosine of half the cone; -1 shines every way
  bool staticChunk = false;  // a street lamp of a static city chunk
};

// Sky, sun and fog: the sky's colours from the background of the camera that clears the
// screen, the sun from the scene's directional light (a dim one is the moon, and the scene
// is at night), fog that hides the camera's far plane.
struct SceneLook {
  bool night = false;
  Color zenith, horizon, groundAmbient;         // sRGB
  glm::vec3 sunDirection{0.35f, 0.9f, -0.25f};  // towards the sun
  Color sunColor{1, 0.96f, 0.88f, 1};
  float sunIntensity = 1;
  float fogDensity = 0.0025f;  // per metre

  static SceneLook For(Engine& engine, const Color& background, float farPlane);
  // The look for a map drawn from above: at night the streets are lit as by a bright moon
  // straight overhead, so the map stays readable while the lamps and windows still glow.
  SceneLook ForMap() const;
};

struct CameraSetup {
  glm::mat4 view{1.f}, projection{1.f};
  glm::vec3 eye{0.f};
  Color background;
  float nearPlane = 0.3f, farPlane = 1000;
};

class SceneCollector {
 public:
  static void Collect(Engine& engine, MeshCatalog& catalog, const SceneLook& look, std::vector<DrawItem>& items,
                      std::vector<LightItem>& lights);
  // An overhead orthographic camera (a map) is turned north-up whatever its roll, so the
  // streets stay put and the player's arrow turns.
  static CameraSetup Setup(const Camera& camera, float aspect);
  // World placement of a pose: translation × rotation × scale.
  static glm::mat4 Pose(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
  // Paint of a car body drawn without renderers of its own.
  static Color StandInBodyColor() { return Color::FromBytes(178, 58, 46); }
};

}  // namespace trelvona
