// What the 3D view draws, and that the camera maps the world the right way round.
#include <gtest/gtest.h>

#include "app/window/mat4.h"
#include "app/window/scene_collector.h"
#include "platform/engine/camera.h"
#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/vehicle/vehicle_controller.h"

using namespace trelvona;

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
  std::vector<DrawItem> items;
  SceneCollector::Collect(engine, items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].shape, MeshShape::Sphere);
  EXPECT_FLOAT_EQ(items[0].model.at(0, 3), 1);
  EXPECT_FLOAT_EQ(items[0].model.at(2, 3), 3);
  EXPECT_FLOAT_EQ(items[0].model.at(1, 1), 6);  // object scale × mesh scale
  EXPECT_TRUE(items[0].color.SameBytes(Color::FromBytes(200, 100, 50)));
  EXPECT_FLOAT_EQ(items[0].gloss, 0.8f);
  // Emission only glows with its keyword on.
  EXPECT_EQ(items[0].emission.r, 0);
  m->EnableKeyword("_EMISSION");
  SceneCollector::Collect(engine, items);
  EXPECT_EQ(items[0].emission.g, 1);
}

TEST(SceneCollector, InactiveObjectsUnknownMeshesAndBareColliders) {
  Engine engine;
  auto* hidden = engine.CreateObject("Hidden");
  hidden->AddComponent<Renderer>();
  hidden->SetActive(false);
  engine.CreateObject("Wall")->AddComponent<BoxCollider>();
  engine.CreateObject("Odd")->AddComponent<Renderer>()->mesh = "teapot";
  std::vector<DrawItem> items;
  SceneCollector::Collect(engine, items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].shape, MeshShape::Box);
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
  std::vector<DrawItem> items;
  SceneCollector::Collect(engine, items);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].shape, MeshShape::Box);
  EXPECT_FLOAT_EQ(items[0].model.at(0, 3), 10);
  EXPECT_FLOAT_EQ(items[0].model.at(1, 3), CarDescription{}.chassisCenter.y);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(items[static_cast<size_t>(i)].shape, MeshShape::Wheel);
}

TEST(CameraSetup, RightIsRightUpIsUpAndAheadIsVisible) {
  Engine engine;
  auto* o = engine.CreateObject("Main Camera");
  o->transform().set_position({0, 0, -10});
  auto* cam = o->AddComponent<Camera>();
  CameraSetup s = SceneCollector::Setup(*cam, 16.f / 9.f);
  Mat4 vp = s.projection * s.view;
  Vector3 ahead = vp.TransformPoint({0, 0, 0});
  EXPECT_NEAR(ahead.x, 0, 1e-5);
  EXPECT_GT(ahead.z, -1);
  EXPECT_LT(ahead.z, 1);
  EXPECT_GT(vp.TransformPoint({1, 0, 0}).x, 0);  // the world's +x shows on the right
  EXPECT_GT(vp.TransformPoint({0, 1, 0}).y, 0);
  // Turned 90° to the right the camera faces +x, and +z (its left) shows on the left.
  o->transform().set_position({0, 0, 0});
  o->transform().set_eulerAngles({0, 90, 0});
  vp = SceneCollector::Setup(*cam, 1).projection * SceneCollector::Setup(*cam, 1).view;
  EXPECT_NEAR(vp.TransformPoint({10, 0, 0}).x, 0, 1e-4);
  EXPECT_LT(vp.TransformPoint({10, 0, 2}).x, 0);
  // Behind the camera is outside the depth range.
  Vector3 behind = vp.TransformPoint({-10, 0, 0});
  EXPECT_FALSE(behind.z > -1 && behind.z < 1);
}

TEST(Mat4, NormalMatrixUndoesNonUniformScale) {
  Mat4 m = Mat4::Pose({0, 0, 0}, Quaternion::Identity(), {4, 1, 1});
  float n[9];
  m.NormalMatrix(n);
  EXPECT_FLOAT_EQ(n[0], 0.25f);
  EXPECT_FLOAT_EQ(n[4], 1);
}
