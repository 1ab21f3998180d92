#pragma once
// A city for the driving rules: real stores, the game's services (analytics, scripted
// ads, recorded haptics), Bullet physics, a scene with the day or night city's build
// index, and helpers that build cars, trigger boxes and walls in code.
#include <string>

#include "game/challenges/challenge_rules.h"
#include "game/core/profile_keys.h"
#include "game/services/ads_manager.h"
#include "game/services/ga_manager.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/engine/physics/bullet_physics_backend.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/gear_selector.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/services_game/game_services_fixture.h"

namespace trelvona {

class ChallengeFixture : public GameServicesFixture {
 protected:
  void SetUp() override {
    GameServicesFixture::SetUp();
    UseHandDrivenAds();
    engine.SetPhysics(&backend);
    engine.SetBuildList({{0, "MainMenu", {"Garage"}, ""}, {1, "City2", {}, ""}, {2, "NightCity", {}, ""}});
    engine.SetSceneBuilder(
        [](Engine&, const BuildEntry&, std::vector<std::unique_ptr<GameObject>>&, std::string&) { return true; });
  }
  void TearDown() override {
    GameServicesFixture::TearDown();
    engine.SetPhysics(nullptr);
  }

  // Loads an empty city scene and puts the services in it.
  void EnterCity(int city) {
    engine.LoadSceneAsync(city);
    for (int i = 0; i < 20 && engine.loading(); ++i) engine.Tick(0.02f);
    ASSERT_EQ(engine.activeScene()->buildIndex(), city);
    engine.CreateObject("GAManager")->AddComponent<GAManager>();
    engine.CreateObject("ADSManager")->AddComponent<ADSManager>();
    engine.Tick(0.02f);
  }

  // Ground, a cars container and one car named "Passat" with its footprint child.
  GameObject* MakeCity(int city) {
    EnterCity(city);
    GameObject* ground = engine.CreateObject("Ground");
    ground->transform().set_position({0, -1, 0});
    ground->AddComponent<BoxCollider>()->size = {2000, 2, 2000};
    cars = engine.CreateObject("Cars");
    car = engine.CreateObject("Passat", cars);
    car->set_tag("Player");
    car->transform().set_position({0, 0.05f, 0});
    car->AddComponent<Rigidbody>()->mass = 1400;
    car->AddComponent<BoxCollider>()->size = {1.8f, 0.9f, 4.3f};
    car->GetComponent<BoxCollider>()->center = {0, 0.8f, 0};
    controller = car->AddComponent<VehicleController>();
    footprint = engine.CreateObject("ParkingDetector", car);
    footprint->set_tag("ParkingDetector");
    auto* fp = footprint->AddComponent<BoxCollider>();
    fp->isTrigger = true;
    fp->size = {1.8f, 1, 4.3f};
    fp->center = {0, 0.8f, 0};
    gear = engine.CreateObject("Gear")->AddComponent<GearSelector>();
    secure().SetString(keys::kSelectedCar, "Passat");
    return car;
  }

  GameObject* Box(const std::string& name, Vector3 at, Vector3 size, bool trigger, const std::string& tag = "Untagged",
                  GameObject* parent = nullptr) {
    GameObject* o = engine.CreateObject(name, parent);
    o->set_tag(tag);
    o->transform().set_position(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return o;
  }

  Text* Label(const std::string& name) { return engine.CreateObject(name)->AddComponent<Text>(); }
  GameObject* Panel(const std::string& name) {
    GameObject* o = engine.CreateObject(name);
    o->SetActive(false);
    return o;
  }

  // Frames of the engine's fixed step, so physics and the rules see the same clock.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(0.02f);
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 50 + 0.5f)); }

  // Drives straight on at about `kmh` until the car's z passes `brakeAtZ`, then brakes it
  // to a stop: the car's real inputs, no teleport.
  void DriveAndStop(float kmh, float brakeAtZ, int maxFrames = 2000) {
    int frame = 0;
    for (; frame < maxFrames && car->transform().position().z < brakeAtZ; ++frame) {
      controller->gasInput = controller->speed() < kmh ? 0.6f : 0.f;
      controller->brakeInput = 0;
      engine.Tick(0.02f);
    }
    controller->gasInput = 0;
    controller->brakeInput = 1;
    for (; frame < maxFrames && std::fabs(controller->speed()) > 0.05f; ++frame) engine.Tick(0.02f);
    Frames(10);
    controller->brakeInput = 0;
  }

  int InterstitialShows() const { return hand.interstitialShows; }
  bool SentEvent(const std::string& text) const {
    for (auto& t : EventTexts())
      if (t == text) return true;
    return false;
  }

  BulletPhysicsBackend backend;
  GameObject* cars = nullptr;
  GameObject* car = nullptr;
  GameObject* footprint = nullptr;
  VehicleController* controller = nullptr;
  GearSelector* gear = nullptr;
};

}  // namespace trelvona
