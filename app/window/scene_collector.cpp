#include "app/window/scene_collector.h"

#include <algorithm>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/engine/static_chunk.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {

void ApplyLook(const Material* m, DrawItem& item) {
  if (!m) return;
  if (m->HasColor("_Color")) item.color = m->GetColor("_Color");
  item.gloss = std::clamp(m->GetFloat("_Glossiness"), 0.f, 1.f);
  if (m->IsKeywordEnabled("_EMISSION") && m->HasColor("_EmissionColor")) item.emission = m->GetColor("_EmissionColor");
}

void AddRenderer(const Renderer& r, std::vector<DrawItem>& out) {
  const Transform& t = r.gameObject()->transform();
  DrawItem item;
  item.shape = MeshBuilder::ShapeFor(r.mesh);
  item.model = Mat4::Pose(t.position(), t.rotation(), Vector3::Scale(t.lossyScale(), r.meshScale));
  ApplyLook(r.material(), item);
  out.push_back(item);
}

void AddChunk(StaticChunk& chunk, std::vector<DrawItem>& out) {
  for (const ChunkBatch& batch : chunk.Batches()) {
    DrawItem item;
    item.batch = &batch;
    item.model = Mat4::Pose({}, {}, Vector3::One());
    ApplyLook(batch.material, item);
    out.push_back(item);
  }
}

void AddStandInCar(const VehicleController& car, std::vector<DrawItem>& out) {
  const Transform& t = car.gameObject()->transform();
  const CarDescription& d = car.car;
  DrawItem body;
  body.model = Mat4::Pose(t.TransformPoint(d.chassisCenter), t.rotation(), d.chassisSize);
  body.color = SceneCollector::StandInBodyColor();
  body.gloss = 0.6f;
  out.push_back(body);
  float diameter = d.wheelRadius * 2;
  Vector3 wheelScale{std::max(0.2f, d.wheelRadius * 0.7f), diameter, diameter};
  for (int i = 0; i < 4; ++i) {
    DrawItem wheel;
    wheel.shape = MeshShape::Wheel;
    wheel.color = Color::FromBytes(30, 30, 30);
    if (VehicleModel* m = car.model()) {
      auto w = m->Wheel(i);
      wheel.model = Mat4::Pose(w.position, w.rotation, wheelScale);
    } else {
      wheel.model = Mat4::Pose(t.TransformPoint(d.wheelPositions[static_cast<size_t>(i)]), t.rotation(), wheelScale);
    }
    out.push_back(wheel);
  }
}

void Walk(GameObject& o, std::vector<DrawItem>& out) {
  if (!o.activeSelf() || o.destroying()) return;
  for (auto& c : o.components()) {
    if (c->destroying() || !c->enabled()) continue;
    if (auto* r = dynamic_cast<Renderer*>(c.get())) {
      if (r->isVisible) AddRenderer(*r, out);
    } else if (auto* chunk = dynamic_cast<StaticChunk*>(c.get())) {
      AddChunk(*chunk, out);
    } else if (auto* car = dynamic_cast<VehicleController*>(c.get())) {
      // A car with its own models (even hidden ones, as the cockpit swap hides one) is
      // drawn by those; only a bare physics car gets the stand-in.
      if (o.GetComponentsInChildren<Renderer>(true).empty()) AddStandInCar(*car, out);
    }
  }
  for (auto& ch : o.children()) Walk(*ch, out);
}

}  // namespace

void SceneCollector::Collect(Engine& engine, std::vector<DrawItem>& out) {
  out.clear();
  for (GameObject* root : engine.Roots())
    if (!root->destroying()) Walk(*root, out);
}

CameraSetup SceneCollector::Setup(const Camera& camera, float aspect) {
  CameraSetup s;
  const Transform& t = camera.gameObject()->transform();
  s.eye = t.position();
  s.view = Mat4::View(s.eye, t.rotation());
  float nearPlane = std::max(0.01f, camera.nearClipPlane);
  float farPlane = std::max(nearPlane + 0.1f, camera.farClipPlane);
  s.projection = camera.orthographic ? Mat4::Orthographic(camera.orthographicSize, aspect, nearPlane, farPlane)
                                     : Mat4::Perspective(std::clamp(camera.fieldOfView, 1.f, 179.f), aspect, nearPlane, farPlane);
  s.background = camera.backgroundColor;
  return s;
}

}  // namespace trelvona
