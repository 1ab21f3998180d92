// What the 3D view draws, and that the camera maps the world the right way round.
#include "app/window/scene_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "app/window/mesh_catalog.h"
#include "platform/engine/camera.h"
#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/light.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/engine/static_chunk.h"
#include "platform/engine/ui/image.h"
#include "platform/vehicle/vehicle_controller.h"

using namespace trelvona;

namespace {

struct Collected {
  std::vector<DrawItem> items;
  std::vector<LightItem> lights;
};

Collected Collect(Engine& engine, MeshCatalog& catalog, const SceneLook& look = {}) {
  Collected c;
  SceneCollector::Collect(engine, catalog, look, c.items, c.lights);
  return c;
}

glm::vec3 Project(const glm::mat4& m, glm::vec3 p) {
  glm::vec4 c = m * glm::vec4(p, 1);
  return glm::vec3(c) / c.w;
}

}  // namespace

TEST(SceneCollector, RenderersCarryPoseScaleAndMaterialLook) {
  Engine engine;
  auto* o = engine.CreateObject("Lamp");
  o->transform().set_position({1, 2, 3});
  o->transform().set_localScale({2, 2, 2});
  auto* r = o->AddComponent<Renderer>();
  r->mesh = "sphere";
  r->meshScale = {1, 3, 1};
  Material* m = engine.GetOrCreateMaterial("LampGlass");
  m->SetColor("_Color", Color::FromBytes(200, 100, 50));
  m->SetFloat("_Glossiness", 0.8f);
  m->SetColor("_EmissionColor", Color::FromBytes(255, 255, 0));
  r->materials = {m};
  MeshCatalog catalog;
  auto items = Collect(engine, catalog).items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(catalog.mesh(items[0].mesh).name, "sphere");
  EXPECT_FLOAT_EQ(items[0].model[3][0], 1);
  EXPECT_FLOAT_EQ(items[0].model[3][2], 3);
  EXPECT_FLOAT_EQ(items[0].model[1][1], 6);    // object scale × mesh scale
  EXPECT_FLOAT_EQ(items[0].radius, 6 * 0.5f);  // the sphere that holds it, for culling
  EXPECT_TRUE(items[0].color.SameBytes(Color::FromBytes(200, 100, 50)));
  EXPECT_FLOAT_EQ(items[0].gloss, 0.8f);
  // Emission only glows with its keyword on.
  EXPECT_EQ(items[0].emission.r, 0);
  m->EnableKeyword("_EMISSION");
  EXPECT_EQ(Collect(engine, catalog).items[0].emission.g, 1);
}

TEST(SceneCollector, InactiveObjectsUnknownMeshesAndBareColliders) {
  Engine engine;
  auto* hidden = engine.CreateObject("Hidden");
  hidden->AddComponent<Renderer>();
  hidden->SetActive(false);
  engine.CreateObject("Wall")->AddComponent<BoxCollider>();
  engine.CreateObject("Odd")->AddComponent<Renderer>()->mesh = "teapot";
  MeshCatalog catalog;
  auto items = Collect(engine, catalog).items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(catalog.mesh(items[0].mesh).name, "box");
}

TEST(SceneCollector, CarsWithoutModelsGetABodyAndFourWheels) {
  Engine engine;
  auto* car = engine.CreateObject("Passat");
  car->transform().set_position({10, 0, 0});
  car->AddComponent<VehicleController>();
  auto* modelled = engine.CreateObject("Modelled");
  modelled->AddComponent<VehicleController>();
  auto* body = engine.CreateObject("Body", modelled);
  body->AddComponent<Renderer>();
  body->SetActive(false);  // a hidden exterior still means the car has its own models
  MeshCatalog catalog;
  auto items = Collect(engine, catalog).items;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(catalog.mesh(items[0].mesh).name, "box");
  EXPECT_FLOAT_EQ(items[0].model[3][0], 10);
  EXPECT_FLOAT_EQ(items[0].model[3][1], CarDescription{}.chassisCenter.y);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(catalog.mesh(items[static_cast<size_t>(i)].mesh).name, "wheel");
}

TEST(CameraSetup, RightIsRightUpIsUpAndAheadIsVisible) {
  Engine engine;
  auto* o = engine.CreateObject("Main Camera");
  o->transform().set_position({0, 0, -10});
  auto* cam = o->AddComponent<Camera>();
  CameraSetup s = SceneCollector::Setup(*cam, 16.f / 9.f);
  glm::mat4 vp = s.projection * s.view;
  glm::vec3 ahead = Project(vp, {0, 0, 0});
  EXPECT_NEAR(ahead.x, 0, 1e-5);
  EXPECT_GT(ahead.z, -1);
  EXPECT_LT(ahead.z, 1);
  EXPECT_GT(Project(vp, {1, 0, 0}).x, 0);  // the world's +x shows on the right
  EXPECT_GT(Project(vp, {0, 1, 0}).y, 0);
  // Turned 90° to the right the camera faces +x, and +z (its left) shows on the left.
  o->transform().set_position({0, 0, 0});
  o->transform().set_eulerAngles({0, 90, 0});
  vp = SceneCollector::Setup(*cam, 1).projection * SceneCollector::Setup(*cam, 1).view;
  EXPECT_NEAR(Project(vp, {10, 0, 0}).x, 0, 1e-4);
  EXPECT_LT(Project(vp, {10, 0, 2}).x, 0);
  // Behind the camera is outside the depth range.
  glm::vec3 behind = Project(vp, {-10, 0, 0});
  EXPECT_FALSE(behind.z > -1 && behind.z < 1);
}

// Back faces are culled, so every triangle of every shape must wind around its outward
// normal, or a side of it vanishes.
TEST(MeshBuilder, EveryShapeWindsAroundItsOutwardNormals) {
  for (MeshShape shape :
       {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Plane, MeshShape::Wheel, MeshShape::Arrow}) {
    MeshData d = MeshBuilder::Build(shape);
    const size_t stride = MeshBuilder::kFloatsPerVertex;
    ASSERT_EQ(d.vertices.size() % (3 * stride), 0u);
    int wrong = 0;
    for (size_t t = 0; t < d.vertices.size(); t += 3 * stride) {
      auto at = [&](size_t corner) {
        const float* p = &d.vertices[t + corner * stride];
        return std::make_pair(Vector3{p[0], p[1], p[2]}, Vector3{p[3], p[4], p[5]});
      };
      auto [a, na] = at(0);
      auto [b, nb] = at(1);
      auto [c, nc] = at(2);
      Vector3 facing = Vector3::Cross(b - a, c - a);
      if (facing.Magnitude() > 1e-6f && Vector3::Dot(facing, na + nb + nc) <= 0) ++wrong;
      // Outward: the normal points away from the shape's centre.
      if (Vector3::Dot(na, a - d.center) < -1e-4f) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << static_cast<int>(shape);
    EXPECT_GT(d.radius, 0.45f);
  }
}

TEST(SceneLook, ADimDirectionalLightMakesTheNightAndCarsLightTheirWay) {
  Engine engine;
  auto* moon = engine.CreateObject("Moon");
  moon->transform().set_eulerAngles({60, 0, 0});
  auto* light = moon->AddComponent<Light>();
  light->lightType = "directional";
  light->intensity = 1;
  auto* car = engine.CreateObject("Car");
  car->AddComponent<VehicleController>()->enabled();
  auto* lamp = engine.CreateObject("Lamp");
  lamp->transform().set_position({5, 6, 0});
  lamp->AddComponent<Light>()->range = 12;
  MeshCatalog catalog;

  SceneLook day = SceneLook::For(engine, Color::FromBytes(60, 120, 200), 250);
  EXPECT_FALSE(day.night);
  EXPECT_GT(day.sunDirection.y, 0.8f);  // the light shines down, so the sun is up
  // The far plane is lost in the fog: under a twentieth of its colour gets through.
  EXPECT_LT(std::exp(-std::pow(250 * day.fogDensity, 2.f)), 0.08f);
  auto lit = Collect(engine, catalog, day);
  ASSERT_EQ(lit.lights.size(), 1u);  // the street lamp; the sun lights everything anyway
  EXPECT_FLOAT_EQ(lit.lights[0].range, 12);

  light->intensity = 0.1f;
  SceneLook night = SceneLook::For(engine, Color::FromBytes(28, 42, 80), 250);
  ASSERT_TRUE(night.night);
  lit = Collect(engine, catalog, night);
  // The lamp, the car's head lights shining ahead and its tail light behind.
  ASSERT_EQ(lit.lights.size(), 3u);
  const LightItem& head = lit.lights[0];
  EXPECT_GT(head.spotCos, 0.5f);
  EXPECT_GT(head.direction.z, 0.9f);
  EXPECT_GT(head.position.z, 0);
  EXPECT_LT(lit.lights[1].position.z, 0);
  EXPECT_GT(lit.lights[1].color.r, lit.lights[1].color.g * 5);
}

TEST(SceneCollector, MapMarkersAreMapOnlyAndWearTheirMarkersColour) {
  Engine engine;
  auto* marker = engine.CreateObject("Player");
  marker->AddComponent<Image>()->color = Color::FromBytes(243, 0, 0);
  auto* arrow = engine.CreateObject("MapArrow", marker);
  arrow->set_tag("MapMarker");
  arrow->AddComponent<Renderer>()->mesh = "arrow";
  auto* street = engine.CreateObject("Street");
  street->AddComponent<Renderer>();
  MeshCatalog catalog;
  auto items = Collect(engine, catalog).items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].mapOnly);
  EXPECT_EQ(catalog.mesh(items[0].mesh).name, "arrow");
  EXPECT_TRUE(items[0].color.SameBytes(Color::FromBytes(243, 0, 0)));
  EXPECT_FALSE(items[1].mapOnly);
}

// A chunk of two materials: a building box and a lamp head box whose material casts light.
TEST(SceneCollector, CityChunksDrawOncePerMaterialLightTheirLampsAtNightAndFreeTheirMeshesWhenGone) {
  Engine engine;
  auto* o = engine.CreateObject("Chunk_0_0");
  auto* chunk = o->AddComponent<StaticChunk>();
  Material* wall = engine.GetOrCreateMaterial("Wall");
  wall->SetColor("_Color", Color::FromBytes(200, 190, 180));
  Material* lamp = engine.GetOrCreateMaterial("LampHead");
  lamp->SetColor("_Color", Color::FromBytes(255, 240, 200));
  lamp->SetFloat("_LightRange", 16);
  lamp->SetFloat("_LightIntensity", 2);
  chunk->materials = {wall, lamp};
  chunk->boxes = {0, 50, 10,    50, 20,   20,   20,   0,  // building
                  0, 90, 10,    50, 10,   20,   10,   0,  // another, same material
                  1, 0,  6.15f, 0,  0.7f, 0.3f, 0.7f, 0};
  MeshCatalog catalog;
  SceneLook day, night;
  night.night = true;

  Collected byDay = Collect(engine, catalog, day);
  ASSERT_EQ(byDay.items.size(), 2u);
  EXPECT_TRUE(byDay.lights.empty());
  EXPECT_NE(byDay.items[0].mesh, byDay.items[1].mesh);
  EXPECT_TRUE(byDay.items[0].twoSided);
  EXPECT_TRUE(byDay.items[0].color.SameBytes(Color::FromBytes(200, 190, 180)));
  // The buildings' batch is bounded by both of them, not by the origin.
  EXPECT_GT(byDay.items[0].center.x, 40);
  EXPECT_GT(byDay.items[0].radius, 20);

  Collected byNight = Collect(engine, catalog, night);
  ASSERT_EQ(byNight.lights.size(), 1u);
  EXPECT_EQ(byNight.items[0].mesh, byDay.items[0].mesh);  // built once, kept while drawn
  EXPECT_LT(byNight.lights[0].position.y, 6.15f);
  EXPECT_FLOAT_EQ(byNight.lights[0].range, 16);
  EXPECT_TRUE(catalog.TakeReleased().empty());

  // The scene goes: its meshes are released, and a new chunk reuses their ids.
  o->SetActive(false);
  EXPECT_TRUE(Collect(engine, catalog, day).items.empty());
  std::vector<int> released = catalog.TakeReleased();
  EXPECT_EQ(released.size(), 2u);
  int before = catalog.size();
  auto* again = engine.CreateObject("Chunk_1_0")->AddComponent<StaticChunk>();
  again->materials = {wall};
  again->boxes = {0, 200, 5, 0, 10, 10, 10, 0};
  Collected next = Collect(engine, catalog, day);
  ASSERT_EQ(next.items.size(), 1u);
  EXPECT_EQ(catalog.size(), before);
  EXPECT_NE(std::find(released.begin(), released.end(), next.items[0].mesh), released.end());
  EXPECT_GT(next.items[0].center.x, 150);
}

// A road line is a strip of quads wearing the line's texture by its own coordinates: across
// the strip from 0 to 1, along it in metres, whichever way the strip runs.
TEST(SceneCollector, ALineOfQuadsWearsItsTextureAcrossAndAlongTheStrip) {
  Engine engine;
  auto* chunk = engine.CreateObject("Chunk_0_0")->AddComponent<StaticChunk>();
  Material* paint = engine.GetOrCreateMaterial("Marking");
  paint->SetTexture("_MainTex", "lane_line");
  chunk->materials = {paint};
  // 0.15 m wide, 3 m long, running along x (corners: start left, end left, end right, start right).
  chunk->quads = {0, 0.02f, 10, 5, 13, 5, 13, 5.15f, 10, 5.15f};
  MeshCatalog catalog;
  Collected c = Collect(engine, catalog);
  ASSERT_EQ(c.items.size(), 1u);
  EXPECT_EQ(c.items[0].texture, "lane_line");
  EXPECT_EQ(c.items[0].worldTile, 0);
  const auto& v = catalog.mesh(c.items[0].mesh).data.vertices;
  ASSERT_EQ(v.size(), 6u * MeshBuilder::kFloatsPerVertex);
  for (size_t i = 0; i < v.size(); i += MeshBuilder::kFloatsPerVertex) {
    float x = v[i], z = v[i + 2], u = v[i + 6], along = v[i + 7];
    EXPECT_NEAR(u, (z - 5) / 0.15f, 1e-3f) << "at " << x << " " << z;
    EXPECT_NEAR(along, x - 10, 1e-3f) << "at " << x << " " << z;
  }
}
