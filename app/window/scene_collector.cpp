#include "app/window/scene_collector.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/garage/wheels.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/light.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/engine/static_chunk.h"
#include "platform/engine/ui/image.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {

glm::vec3 V(const Vector3& v) { return {v.x, v.y, v.z}; }

// A chunk batch no higher than this (roads, lines, grass, kerbs) lies on the ground.
constexpr float kGroundTop = 0.3f;

// Lamp sections of a car model, by their material's name.
const std::string kHeadLamp = "HeadLamp", kTailLamp = "TailLamp", kIndicator = "Indicator";

// The car whose parts are being walked: which objects are its wheels and how its lamps glow.
struct CarWalk {
  const VehicleController* car = nullptr;
  const Wheels* wheels = nullptr;
  bool night = false;
  bool braking() const { return car && car->enabled() && car->inputs().brake > 0.05f; }
  int WheelIndex(const GameObject* o) const {
    if (!wheels || !car || !car->model()) return -1;
    for (size_t i = 0; i < wheels->wheels.size() && i < 4; ++i)
      if (wheels->wheels[i] == o) return static_cast<int>(i);
    return -1;
  }
};

struct Walker {
  MeshCatalog& catalog;
  const SceneLook& look;
  std::vector<DrawItem>& items;
  std::vector<LightItem>& lights;

  void Bound(DrawItem& item) {
    const MeshData& d = catalog.mesh(item.mesh).data;
    item.center = glm::vec3(item.model * glm::vec4(V(d.center), 1.f));
    float scale = std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                            glm::length(glm::vec3(item.model[2]))});
    item.radius = d.radius * scale;
  }

  static void WearMaterial(const Material* m, DrawItem& item) {
    if (!m) return;
    if (m->HasColor("_Color")) item.color = m->GetColor("_Color");
    item.gloss = std::clamp(m->GetFloat("_Glossiness"), 0.f, 1.f);
    if (m->IsKeywordEnabled("_EMISSION") && m->HasColor("_EmissionColor"))
      item.emission = m->GetColor("_EmissionColor");
    item.texture = m->GetTexture("_MainTex");
    item.worldTile = m->GetFloat("_WorldTile");
  }

  // A map arrow under a room player's marker shows in the colour the mini-map gives the
  // marker's picture (the local player's green, the others' red).
  static void WearMarkerColour(const GameObject& o, DrawItem& item) {
    const Image* marker = o.parent() ? o.parent()->GetComponent<Image>() : nullptr;
    if (!marker) return;
    item.color = marker->color;
    item.color.a = 1;
    item.emission = marker->color;
  }

  // Head lamps burn at night; tail lamps glow at night and flare under the brakes; an
  // indicator glows as its lamp object's own material does while it blinks.
  static void LightLamp(const MeshSection& s, const CarWalk& car, const Material* own, DrawItem& item) {
    if (s.material == kHeadLamp && car.night) item.emission = Color{1, 0.95f, 0.8f, 1};
    if (s.material == kIndicator && own && own->IsKeywordEnabled("_EMISSION") && own->HasColor("_EmissionColor"))
      item.emission = own->GetColor("_EmissionColor");
    if (s.material == kTailLamp) {
      float glow = car.braking() ? 1.f : car.night ? 0.35f : 0.f;
      item.emission = Color{glow, glow * 0.05f, glow * 0.03f, 1};
    }
  }

  void AddRenderer(const Renderer& r, const glm::mat4& world, const CarWalk& car) {
    int mesh = catalog.Find(r.mesh);
    const CatalogMesh& m = catalog.mesh(mesh);
    glm::mat4 model = glm::scale(world, V(r.meshScale));
    for (size_t s = 0; s < m.sections.size(); ++s) {
      const MeshSection& section = m.sections[s];
      DrawItem item;
      item.mesh = mesh;
      item.section = static_cast<int>(s);
      item.model = model;
      if (section.material == "Paint") {
        WearMaterial(r.material(), item);
        // A plain paint keeps the part's own pattern (a rim's spokes).
        if (item.texture.empty()) item.texture = section.texture;
      } else {
        item.color = section.color;
        item.emission = section.emission;
        item.gloss = section.gloss;
        item.texture = section.texture;
        LightLamp(section, car, r.material(), item);
      }
      item.mapOnly = r.gameObject()->CompareTag("MapMarker");
      if (item.mapOnly) WearMarkerColour(*r.gameObject(), item);
      Bound(item);
      items.push_back(std::move(item));
    }
  }

  // One item per material batch, bounded by the chunk's batch so the view culls by chunk.
  // At night every box of a lamp's glowing head (a material with "_LightRange") lights
  // the street under it.
  void AddChunk(StaticChunk& chunk) {
    for (const ChunkBatch& batch : chunk.Batches()) {
      DrawItem item;
      item.mesh = catalog.ChunkMesh(batch);
      item.twoSided = true;
      WearMaterial(batch.material, item);
      Bound(item);
      item.ground = catalog.mesh(item.mesh).data.top < kGroundTop;
      item.staticChunk = true;
      items.push_back(std::move(item));
    }
    if (!look.night) return;
    for (size_t i = 0; i < chunk.BoxCount(); ++i) {
      ChunkBox box = chunk.Box(i);
      const Material* m = chunk.MaterialAt(box.material);
      float range = m ? m->GetFloat("_LightRange") : 0;
      if (range <= 0) continue;
      LightItem lamp;
      lamp.position = V(box.center) - glm::vec3(0, box.size.y, 0);
      lamp.color = m->HasColor("_EmissionColor") ? m->GetColor("_EmissionColor") : m->GetColor("_Color");
      lamp.intensity = std::max(0.f, m->GetFloat("_LightIntensity"));
      lamp.range = range;
      lamp.staticChunk = true;
      lights.push_back(lamp);
    }
  }

  void AddStandInCar(const VehicleController& car, const glm::mat4& world) {
    const CarDescription& d = car.car;
    DrawItem body;
    body.model = glm::scale(glm::translate(world, V(d.chassisCenter)), V(d.chassisSize));
    body.color = SceneCollector::StandInBodyColor();
    body.gloss = 0.6f;
    Bound(body);
    items.push_back(body);
    float diameter = d.wheelRadius * 2;
    Vector3 wheelScale{std::max(0.2f, d.wheelRadius * 0.7f), diameter, diameter};
    for (int i = 0; i < 4; ++i) {
      DrawItem wheel;
      wheel.mesh = catalog.Find("wheel");
      wheel.color = Color::FromBytes(30, 30, 30);
      if (VehicleModel* m = car.model()) {
        auto w = m->Wheel(i);
        wheel.model = SceneCollector::Pose(w.position, w.rotation, wheelScale);
      } else {
        wheel.model = glm::scale(glm::translate(world, V(d.wheelPositions[static_cast<size_t>(i)])), V(wheelScale));
      }
      Bound(wheel);
      items.push_back(wheel);
    }
  }

  // At night a car lights the road ahead, glows red behind (brighter while braking) and
  // its neon, when on, colours the ground under it.
  void AddCarLights(const VehicleController& car, const glm::mat4& world, const GameObject& o) {
    if (!look.night) return;
    const CarDescription& d = car.car;
    glm::vec3 forward = glm::normalize(glm::vec3(world[2])), up = glm::normalize(glm::vec3(world[1]));
    float front = d.chassisCenter.z + d.chassisSize.z * 0.5f, rear = d.chassisCenter.z - d.chassisSize.z * 0.5f;
    float lampHeight = d.chassisCenter.y;
    LightItem head;
    head.position = glm::vec3(world * glm::vec4(0, lampHeight, front + 0.1f, 1));
    head.direction = glm::normalize(forward - up * 0.12f);
    head.color = Color{1, 0.95f, 0.82f, 1};
    head.intensity = 24;
    head.range = 50;
    head.spotCos = std::cos(glm::radians(28.f));
    lights.push_back(head);
    LightItem tail;
    tail.position = glm::vec3(world * glm::vec4(0, lampHeight * 0.6f, rear - 0.6f, 1));
    tail.color = Color{1, 0.05f, 0.03f, 1};
    tail.intensity = car.enabled() && car.inputs().brake > 0.05f ? 1.2f : 0.3f;
    tail.range = 3.5f;
    lights.push_back(tail);
    const GameObject* neon = o.FindChild("Neon");
    const Renderer* r = neon && neon->activeSelf() ? neon->GetComponent<Renderer>() : nullptr;
    if (r && r->material()) {
      Color c = r->material()->GetColor("_Color");
      if (c.r + c.g + c.b > 0.05f) {
        LightItem glow;
        glow.position = glm::vec3(world * glm::vec4(0, 0.25f, d.chassisCenter.z, 1));
        glow.color = c;
        glow.intensity = 1.5f;
        glow.range = std::max(3.f, d.chassisSize.z * 0.8f);
        lights.push_back(glow);
      }
    }
  }

  void AddLight(const Light& l, const glm::mat4& world) {
    LightItem item;
    item.position = glm::vec3(world[3]);
    item.direction = glm::normalize(glm::vec3(world[2]));
    item.color = l.color;
    item.intensity = l.intensity;
    item.range = std::max(0.1f, l.range);
    if (l.spot()) item.spotCos = std::cos(glm::radians(std::clamp(l.spotAngle, 1.f, 179.f) * 0.5f));
    lights.push_back(item);
  }

  void Walk(GameObject& o, const glm::mat4& parent, CarWalk car) {
    if (!o.activeSelf() || o.destroying()) return;
    const Transform& t = o.transform();
    glm::mat4 world;
    int wheel = car.WheelIndex(&o);
    if (wheel >= 0) {
      auto w = car.car->model()->Wheel(wheel);
      world = SceneCollector::Pose(w.position, w.rotation, t.localScale());
    } else {
      world = parent * SceneCollector::Pose(t.localPosition(), t.localRotation(), t.localScale());
    }
    for (auto& c : o.components()) {
      if (c->destroying() || !c->enabled()) continue;
      if (auto* r = dynamic_cast<Renderer*>(c.get())) {
        if (r->isVisible) AddRenderer(*r, world, car);
      } else if (auto* vc = dynamic_cast<VehicleController*>(c.get())) {
        car.car = vc;
        car.wheels = o.GetComponent<Wheels>();
        AddCarLights(*vc, world, o);
        // A car with its own models (even hidden ones, as the cockpit swap hides one) is
        // drawn by those; only a bare physics car gets the stand-in.
        if (o.GetComponentsInChildren<Renderer>(true).empty()) AddStandInCar(*vc, world);
      } else if (auto* l = dynamic_cast<Light*>(c.get())) {
        if (!l->directional()) AddLight(*l, world);
      } else if (auto* chunk = dynamic_cast<StaticChunk*>(c.get())) {
        AddChunk(*chunk);
      }
    }
    // A disabled controller (the garage's cars) still names the car its lamps belong to.
    if (!car.car)
      if (auto* vc = o.GetComponent<VehicleController>()) car.car = vc;
    for (auto& ch : o.children()) Walk(*ch, world, car);
  }
};

Color Mix(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, t); }

}  // namespace

glm::mat4 SceneCollector::Pose(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  glm::mat4 m = glm::mat4_cast(glm::quat(rotation.w, rotation.x, rotation.y, rotation.z));
  m[3] = glm::vec4(position.x, position.y, position.z, 1);
  return glm::scale(m, V(scale));
}

SceneLook SceneLook::For(Engine& engine, const Color& background, float farPlane) {
  SceneLook look;
  const Light* sun = nullptr;
  for (Light* l : engine.FindObjectsOfType<Light>())
    if (l->isActiveAndEnabled() && l->directional()) sun = l;
  if (sun) {
    look.sunDirection = -V(sun->gameObject()->transform().forward());
    look.sunColor = sun->color;
    look.sunIntensity = sun->intensity;
    look.night = sun->intensity < 0.4f;
  }
  if (look.night) {
    look.zenith = Mix(background, Color::Black(), 0.45f);
    look.horizon = Mix(background, Color{0.2f, 0.17f, 0.26f, 1}, 0.45f);
    look.groundAmbient = Color{0.05f, 0.05f, 0.07f, 1};
  } else {
    look.zenith = Mix(background, Color{0.16f, 0.36f, 0.72f, 1}, 0.4f);
    look.horizon = Mix(background, Color::White(), 0.45f);
    look.groundAmbient = Color{0.42f, 0.38f, 0.32f, 1};
  }
  look.zenith.a = look.horizon.a = look.groundAmbient.a = 1;
  if (glm::length(look.sunDirection) < 1e-4f) look.sunDirection = {0, 1, 0};
  look.sunDirection = glm::normalize(look.sunDirection);
  // Thick enough that what the far plane cuts off has already faded into the horizon.
  look.fogDensity = std::max(look.night ? 0.004f : 0.0022f, 1.6f / std::max(farPlane, 1.f));
  return look;
}

SceneLook SceneLook::ForMap() const {
  if (!night) return *this;
  SceneLook map = *this;
  map.sunDirection = {0, 1, 0};
  map.sunColor = Color{0.82f, 0.88f, 1, 1};
  map.sunIntensity = 2.f;
  map.zenith = Color{0.6f, 0.66f, 0.8f, 1};
  map.groundAmbient = Color{0.45f, 0.45f, 0.52f, 1};
  return map;
}

void SceneCollector::Collect(Engine& engine, MeshCatalog& catalog, const SceneLook& look, std::vector<DrawItem>& items,
                             std::vector<LightItem>& lights) {
  items.clear();
  lights.clear();
  Walker w{catalog, look, items, lights};
  CarWalk none;
  none.night = look.night;
  for (GameObject* root : engine.Roots())
    if (!root->destroying()) w.Walk(*root, glm::mat4(1.f), none);
  catalog.ReleaseUnseenChunks();
}

CameraSetup SceneCollector::Setup(const Camera& camera, float aspect) {
  CameraSetup s;
  const Transform& t = camera.gameObject()->transform();
  Vector3 eye = t.position();
  Quaternion rot = t.rotation();
  if (camera.orthographic && (rot * Vector3::Forward()).y < -0.95f) rot = Quaternion::Euler(90, 0, 0);
  s.eye = V(eye);
  // The engine looks down its +z; GL's eye space looks down −z, so z is flipped after the
  // inverse of the camera's pose.
  glm::mat4 inverse = glm::inverse(Pose(eye, rot, Vector3::One()));
  s.view = glm::scale(glm::mat4(1.f), glm::vec3(1, 1, -1)) * inverse;
  s.nearPlane = std::max(0.01f, camera.nearClipPlane);
  s.farPlane = std::max(s.nearPlane + 0.1f, camera.farClipPlane);
  if (camera.orthographic) {
    float h = camera.orthographicSize, w = h * aspect;
    s.projection = glm::ortho(-w, w, -h, h, s.nearPlane, s.farPlane);
  } else {
    s.projection =
        glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.f, 179.f)), aspect, s.nearPlane, s.farPlane);
  }
  s.background = camera.backgroundColor;
  return s;
}

}  // namespace trelvona
