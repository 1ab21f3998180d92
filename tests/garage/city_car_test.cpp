/*
 * Checks that a car wears the right spoiler, paint, rims and wheel settings: those saved on the
 * device in single player, and those its owner publishes in multiplayer. MakeCar builds a car
 * inactive, a test then writes the saved keys or sets the owner's properties, and activating the
 * car and ticking once applies the look. Cars of the same name start out sharing materials through
 * the engine, so the multiplayer tests also check that a remote car changes copies of its own. The
 * last test covers the panel that shows the figures of a test-driven car.
 */
#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "game/garage/car_customization_control.h"
#include "game/garage/car_info.h"
#include "game/garage/test_drive_car_information.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/core/core_fixture.h"

namespace trelvona {
namespace {

// A city car as the catalogue builds it: body, four rims on one shared material, two
// spoilers, and the look component.
class CityCarTest : public CoreFixture {
 protected:
  GameObject* MakeCar(const std::string& name, GameObject* parent = nullptr) {
    GameObject* car = engine.CreateObject(name, parent);
    // The car is made inactive before its components are added, so the look does not run until a
    // test has set its inputs and activated the car.
    car->SetActive(false);
    auto* info = car->AddComponent<CarInfo>();
    info->carName = name;
    car->AddComponent<Rigidbody>()->set_enabled(false);
    car->AddComponent<VehicleController>()->set_enabled(false);
    info->carMesh = engine.CreateObject("Body", car);
    // The material is found by name, so two cars called "Passat" get the same one. The remote car
    // test depends on that.
    info->carMesh->AddComponent<Renderer>()->set_material(engine.GetOrCreateMaterial(name + "Paint"));
    info->wheelMesh = engine.CreateObject("Wheels", car);
    for (const char* w : {"FL", "FR", "RL", "RR"})
      engine.CreateObject(w, info->wheelMesh)
          ->AddComponent<Renderer>()
          ->set_material(engine.GetOrCreateMaterial(name + "Rim"));
    info->spoilers = engine.CreateObject("Spoilers", car);
    // Both spoilers start hidden, so one that is visible later was shown by the look component.
    for (const char* s : {"Spoiler1", "Spoiler2"}) engine.CreateObject(s, info->spoilers)->SetActive(false);
    auto* look = car->AddComponent<CarCustomizationControl>();
    look->spoilers = info->spoilers;
    // Pattern numbers count from 1, with 0 for no pattern, so pattern 2 is the second name here.
    look->camouflageTextures = {"camouflage_1", "camouflage_2", "camouflage_3"};
    return car;
  }
  // The number types are part of the data: the body and rim colours are floats from 0 to 1, while
  // the specular colour is given as int32 byte values. The pattern flag follows from the number,
  // so 0 publishes both as 0.
  static PropertyTable Published(int camouflage) {
    return {{"Spoiler", NetValue(int32_t{2})},
            {"isSpoiler", NetValue(int32_t{1})},
            {"R", NetValue(1.0f)},
            {"G", NetValue(0.5f)},
            {"B", NetValue(0.0f)},
            {"RS", NetValue(int32_t{87})},
            {"GS", NetValue(int32_t{88})},
            {"BS", NetValue(int32_t{89})},
            {"Smoothness", NetValue(0.7f)},
            {"Camouflage", NetValue(int32_t{camouflage})},
            {"isCamouflage", NetValue(int32_t{camouflage > 0 ? 1 : 0})},
            {"WR", NetValue(0.0f)},
            {"WG", NetValue(0.0f)},
            {"WB", NetValue(1.0f)},
            {"frontCamber", NetValue(-1.5f)},
            {"rearCamber", NetValue(-3.0f)},
            {"frontSuspensionDistances", NetValue(0.2f)},
            {"rearSuspensionDistances", NetValue(0.3f)}};
  }
  // The path must lead to an existing object, since the result is used without a check.
  static Renderer* At(GameObject* o, const std::string& path) { return o->FindPath(path)->GetComponent<Renderer>(); }
};

TEST_F(CityCarTest, SinglePlayerCarShowsItsOwnFittedSpoiler) {
  secure().SetString(keys::kGameMode, "FreeDrive");
  secure().SetString(keys::kSelectedCar, "Passat");
  // The choice is stored under the car's name, so the second car, with nothing stored for it, must
  // stay without a spoiler.
  secure().SetString(keys::SpoilerSelected("Passat"), "Spoiler2");
  GameObject* selected = MakeCar("Passat");
  GameObject* trial = MakeCar("Velora");
  selected->SetActive(true);
  trial->SetActive(true);
  engine.Tick(0.02f);
  EXPECT_TRUE(selected->FindPath("Spoilers/Spoiler2")->activeSelf());
  EXPECT_FALSE(selected->FindPath("Spoilers/Spoiler1")->activeSelf());
  // A test-drive car wears no spoiler bought for another car.
  EXPECT_FALSE(trial->FindPath("Spoilers/Spoiler2")->activeSelf());
  EXPECT_EQ(selected->GetComponent<CarCustomizationControl>()->carName, "Passat");
}

TEST_F(CityCarTest, RemoteCarWearsTheOwnersLookOnItsOwnMaterials) {
  secure().SetString(keys::kGameMode, "MultiplayerMode");
  GameObject* mine = MakeCar("Passat");
  GameObject* remote = MakeCar("Passat");
  auto* look = remote->GetComponent<CarCustomizationControl>();
  // The look gets the owner's properties through a function, which has to be in place before the
  // car is activated.
  look->ownerProperties = [] { return Published(2); };
  mine->GetComponent<CarCustomizationControl>()->ownerProperties = [] { return Published(0); };
  remote->SetActive(true);
  engine.Tick(0.02f);

  Material* body = At(remote, "Body")->material();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetTexture("_MainTex"), "camouflage_2") << "pattern 2 is entry 1";
  EXPECT_EQ(look->camouflage, 2);
  // Colours are compared as bytes: the published 0.5 is 127.5 of 255 and counts as 127.
  EXPECT_TRUE(body->GetColor("_Color").SameBytes(Color::FromBytes(255, 127, 0)));
  EXPECT_TRUE(body->GetColor("_SpecColor").SameBytes(Color::FromBytes(87, 88, 89)));
  EXPECT_FLOAT_EQ(body->GetFloat("_Glossiness"), 0.7f);
  EXPECT_TRUE(remote->FindPath("Spoilers/Spoiler2")->activeSelf());

  // Four wheels, one material, coloured from the rim values.
  Material* rim = At(remote, "Wheels/FL")->material();
  for (const char* w : {"Wheels/FR", "Wheels/RL", "Wheels/RR"}) EXPECT_EQ(At(remote, w)->material(), rim) << w;
  EXPECT_EQ(look->w1Mat, rim);
  EXPECT_TRUE(rim->GetColor("_Color").SameBytes(Color::FromBytes(0, 0, 255)));

  auto* controller = remote->GetComponent<VehicleController>();
  // Wheels 0 and 1 take the front values, wheels 2 and 3 the rear ones, in the order FL, FR, RL,
  // RR.
  EXPECT_FLOAT_EQ(controller->wheel[0].camber, -1.5f);
  EXPECT_FLOAT_EQ(controller->wheel[1].camber, -1.5f);
  EXPECT_FLOAT_EQ(controller->wheel[2].camber, -3.0f);
  EXPECT_FLOAT_EQ(controller->wheel[3].camber, -3.0f);
  EXPECT_FLOAT_EQ(controller->wheel[0].suspensionDistance, 0.2f);
  EXPECT_FLOAT_EQ(controller->wheel[3].suspensionDistance, 0.3f);

  // The other car of the same model, and the shared materials, are untouched.
  EXPECT_EQ(engine.FindMaterial("PassatPaint")->GetTexture("_MainTex"), "");
  // This car was never activated and still holds the shared paint. Had the remote car painted that
  // material directly, this one would have changed colour with it.
  EXPECT_EQ(At(mine, "Body")->material(), engine.FindMaterial("PassatPaint"));
  EXPECT_NE(body, engine.FindMaterial("PassatPaint"));
}

TEST_F(CityCarTest, RemoteCarWithoutOrWithAnUnknownPatternHasNoTexture) {
  secure().SetString(keys::kGameMode, "MultiplayerMode");
  // 0 means no pattern, and 9 lies beyond the three textures, where it must not be used as an
  // index.
  for (int pattern : {0, 9}) {
    GameObject* remote = MakeCar("Korvan" + std::to_string(pattern));
    // The shared paint gets a texture first, so an empty name at the end proves that the look
    // removed it and not that there was none.
    engine.FindMaterial(remote->name() + "Paint")->SetTexture("_MainTex", "Korvan_body");
    remote->GetComponent<CarCustomizationControl>()->ownerProperties = [pattern] { return Published(pattern); };
    remote->SetActive(true);
    engine.Tick(0.02f);
    EXPECT_EQ(At(remote, "Body")->material()->GetTexture("_MainTex"), "") << pattern;
  }
}

TEST_F(CityCarTest, TestDriveFiguresAreTheTestDrivenCars) {
  GameObject* cars = engine.CreateObject("Cars");
  GameObject* selected = MakeCar("Passat", cars);
  GameObject* trial = MakeCar("Tessaro", cars);
  // The selected car gets a different top speed, so a panel that read the wrong car would show 170
  // and not 245.
  selected->GetComponent<VehicleController>()->car.maxSpeed = 170;
  auto& figures = trial->GetComponent<VehicleController>()->car;
  figures.maxSpeed = 245;
  figures.engineTorque = 3400;
  figures.brakeTorque = 3000;
  figures.driveType = DriveType::AWD;
  trial->GetComponent<Rigidbody>()->mass = 1250;
  secure().SetString(keys::kSelectedCar, "Passat");
  // Both keys are set, and the panel has to follow the test-drive key. The cars stay inactive, so
  // it must find them while hidden.
  secure().SetString(keys::kTestDriveCar, "Tessaro");

  GameObject* panel = engine.CreateObject("Panel");
  auto* info = panel->AddComponent<TestDriveCarInformation>();
  info->cars = cars;
  Text* labels[5];
  const char* names[] = {"MaxSpeed", "Torque", "Brakes", "Mass", "Drive"};
  // Labels are made in the order of the names, and the assignments below rely on those positions.
  for (int i = 0; i < 5; ++i) labels[i] = engine.CreateObject(names[i], panel)->AddComponent<Text>();
  info->maxSpeed = labels[0];
  info->torque = labels[1];
  info->brakes = labels[2];
  info->massText = labels[3];
  info->driveChoiceText = labels[4];
  engine.Tick(0.02f);
  EXPECT_EQ(labels[4]->text, "AWD") << "set at once";
  EXPECT_NE(labels[0]->text, "245") << "typed in over a second";
  // Sixty frames of 0.02 s are 1.2 s, which is enough for the one-second typing to finish.
  for (int i = 0; i < 60; ++i) engine.Tick(0.02f);
  EXPECT_EQ(labels[0]->text, "245");
  EXPECT_EQ(labels[1]->text, "3400");
  EXPECT_EQ(labels[2]->text, "3000");
  EXPECT_EQ(labels[3]->text, "1250 KG");
}

}  // namespace
}  // namespace trelvona
