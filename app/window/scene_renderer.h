#pragma once
// Draws SceneCollector's list with OpenGL 3.3 core, forward: the opaque items (culled to
// the view, near to far, what lies on the ground after what stands and its upper layers
// before the lower, back faces culled), the sky gradient where they left the far plane,
// then the see-through ones from far to near. Light: a directional sun (the moon at night)
// with a shadow map fitted to the part of the view near the camera (the static city's
// shadows kept in a map of their own while the view stays near), hemisphere ambient, a few
// nearest lamps per draw, emission, distance fog that fades into the sky's horizon; all in
// linear colour, written out gamma-encoded.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "app/window/map_picture.h"
#include "app/window/mesh_catalog.h"
#include "app/window/scene_collector.h"
#include "app/window/texture_cache.h"

namespace trelvona {

struct DrawStats {
  int drawn = 0, culled = 0, shadowCasters = 0;
};

class SceneRenderer {
 public:
  static constexpr int kLightsPerDraw = 8;
  static constexpr int kShadowSize = 1024;
  static constexpr float kShadowDistance = 70;  // metres of the view that cast shadows
  // Metres the view's shadowed part may move before the city's shadows are drawn again.
  static constexpr float kShadowSlack = 12;

  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current GL context. False with a message when the shaders do not build.
  bool Init(const std::string& contentDir, std::string& error);
  MeshCatalog& catalog() { return catalog_; }

  // Draws one camera's view into the window rectangle (GL coordinates: from the
  // bottom-left). A perspective camera gets the sky and the sun's shadows; an overhead
  // map camera clears to its background and is lit flat by the sun, and shows the static
  // city from a kept picture (MapPicture) with only what moves drawn over it each frame.
  void Draw(const std::vector<DrawItem>& items, const std::vector<LightItem>& lights, const SceneLook& look,
            const CameraSetup& camera, int x, int y, int width, int height, bool perspective);
  const DrawStats& stats() const { return stats_; }

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0;
  };
  struct Program {
    unsigned id = 0;
    bool Build(const char* vertex, const char* fragment, std::string& error);
    int At(const char* name) const;
  };
  struct Uniforms {
    int model, normal, viewProj, sunViewProj, color, emission, gloss, eye, worldTile, nightGlow, sunDir, sunColor,
        skyAmbient, groundAmbient, fogColor, fogDensity, shadows, lightCount, lightPos, lightColor, lightDir, albedo,
        shadowMap;
  };
  // A scene program and its uniforms, looked up once.
  struct Shading {
    Program program;
    Uniforms u{};
    bool Build(const char* vertex, const char* fragment, std::string& error);
  };
  struct Rect {
    int x, y, width, height;
  };
  // Which items a view draws: all, only the static city's, or only what is not the city's.
  enum class Part { kAll, kCity, kMoving };
  static constexpr int kMapPictures = 2;

  const GpuMesh& Upload(int mesh);
  bool ReleaseGone();
  static std::size_t CityOf(const std::vector<DrawItem>& items, const SceneLook& look, const CameraSetup& camera);
  static bool InPart(bool staticChunk, Part part);
  bool DrawMap(const std::vector<DrawItem>& items, const std::vector<LightItem>& lights, const SceneLook& look,
               const CameraSetup& camera, const Rect& r);
  void ShowPicture(const MapPicture& picture, const CameraSetup& camera, const Rect& r);
  void DrawView(const std::vector<DrawItem>& items, const std::vector<LightItem>& lights, const SceneLook& look,
                const CameraSetup& camera, const Rect& r, bool perspective, Part part);
  void SetFrame(const Shading& shading, const SceneLook& look, const CameraSetup& camera, const glm::mat4& sunViewProj,
                bool shadows, bool perspective);
  struct Sphere {
    glm::vec3 center;
    float radius;
  };
  struct ShadowTarget {
    unsigned fbo = 0, map = 0;
  };
  // The static city's shadow map and what it was drawn for.
  struct CityShadow {
    std::size_t city = 0;  // CityOf; 0: none drawn
    glm::vec3 sun{0.f};
    Sphere around{glm::vec3(0.f), 0};
    glm::mat4 viewProj{1.f};
  };
  static bool MakeShadowTarget(ShadowTarget& t);
  static Sphere ShadowedPart(const CameraSetup& camera);
  static glm::mat4 FitShadow(const Sphere& part, const glm::vec3& sunDirection);
  unsigned Shadows(const std::vector<DrawItem>& items, const SceneLook& look, const CameraSetup& camera,
                   glm::mat4& sunViewProj);
  static std::vector<const DrawItem*> Casters(const std::vector<DrawItem>& items, const glm::mat4& sunViewProj,
                                              bool city);
  void DrawShadows(const ShadowTarget& target, const std::vector<const DrawItem*>& casters,
                   const glm::mat4& sunViewProj, bool clear);
  void DrawDepth(const std::vector<const DrawItem*>& items, const glm::mat4& viewProj);
  void DrawSky(const SceneLook& look, const CameraSetup& camera);
  void DrawItems(const std::vector<const DrawItem*>& order, const std::vector<LightItem>& lights, bool night,
                 const glm::vec3& eye);

  MeshCatalog catalog_;
  TextureCache textures_;
  std::vector<GpuMesh> gpu_;
  Shading plain_, lit_;  // without and with the lamp loop and lit windows
  Program depth_, sky_, picture_;
  MapPicture maps_[kMapPictures];
  int lastMap_ = 0;
  unsigned skyVao_ = 0;
  ShadowTarget shadow_[2];  // the static city's kept shadows, and this frame's with what moves
  CityShadow cityShadow_;
  DrawStats stats_;
};

}  // namespace trelvona
