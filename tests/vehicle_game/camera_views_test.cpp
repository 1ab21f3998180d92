/*
 * Checks which car the shared camera follows, and whether that car shows its body or its cockpit.
 * The fixture stores the selected car's name and creates one camera, and MakeCar wires each car's
 * components to it. Offline tests put their car under `cars`, while the online test makes cars
 * without a parent and clears the wiring, so that the components have to find the camera
 * themselves. Nothing is checked before at least one step, which gives the components their chance
 * to act.
 */
#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "game/vehicle/car_interior.h"
#include "game/vehicle/change_camera_button.h"
#include "game/vehicle/player_car_camera.h"
#include "game/vehicle/set_parent_to_car.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_chassis.h"
#include "platform/vehicle/vehicle_network_sync.h"
#include "tests/core/core_fixture.h"

namespace trelvona {
namespace {

// A city with the vehicle camera and cars that each carry an exterior, a cockpit, a
// chassis and the camera components.
class CameraViews : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The offline tests name their car after this entry, which makes it the selected one.
    secure().SetString(keys::kSelectedCar, "Passat");
    camera = engine.CreateObject("CarCamera")->AddComponent<VehicleCamera>();
    cars = engine.CreateObject("Cars");
  }
  GameObject* MakeCar(const char* name, GameObject* parent) {
    GameObject* car = engine.CreateObject(name, parent);
    car->set_tag("Player");
    auto* interior = car->AddComponent<CarInterior>();
    interior->carExterior = engine.CreateObject("Exterior", car);
    interior->carInterior = engine.CreateObject("Interior", car);
    // Matches a camera that starts outside the car: body shown, cockpit hidden.
    interior->carInterior->SetActive(false);
    interior->Camera = camera->gameObject();
    auto* follow = car->AddComponent<playerCarCamera>();
    follow->carCamera = camera->gameObject();
    follow->playerCar = car;
    // Starts disabled, so that a test can see it being switched on.
    engine.CreateObject("Chassis", car)->AddComponent<VehicleChassis>()->set_enabled(false);
    return car;
  }
  ChangeCameraButton* MakeButton() {
    auto* b = engine.CreateObject("ChangeCameraButton")->AddComponent<ChangeCameraButton>();
    b->cars = cars;
    return b;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Tick(1.f / 60);
  }

  VehicleCamera* camera = nullptr;
  GameObject* cars = nullptr;
};

TEST_F(CameraViews, CameraButtonShowsOnlyTheCockpitInFirstPersonAndOnlyTheBodyOtherwise) {
  GameObject* car = MakeCar("Passat", cars);
  ChangeCameraButton* button = MakeButton();
  Step();
  EXPECT_EQ(camera->target, car);
  EXPECT_EQ(button->playerCar, car);
  GameObject* exterior = car->FindChild("Exterior");
  GameObject* interior = car->FindChild("Interior");
  // The button steps the camera through its views, then asks for the swap.
  const int views[] = {VehicleCamera::kFirstPerson, VehicleCamera::kTop, VehicleCamera::kChase,
                       VehicleCamera::kFirstPerson};
  // The camera starts in the chase view, so three changes make a full round. The fourth entry
  // enters the cockpit again, to show that the swap still works after both objects have been
  // switched off and on.
  for (int view : views) {
    camera->ChangeCamera();
    ASSERT_EQ(camera->cameraMode, view);
    button->ChangeCamera();
    bool cockpit = view == VehicleCamera::kFirstPerson;
    EXPECT_EQ(interior->activeSelf(), cockpit) << view;
    EXPECT_EQ(exterior->activeSelf(), !cockpit) << view;
  }
}

TEST_F(CameraViews, ChassisMotionStartsATenthOfASecondAfterTheScene) {
  GameObject* car = MakeCar("Passat", cars);
  MakeButton();
  auto* chassis = car->FindChild("Chassis")->GetComponent<VehicleChassis>();
  // Three frames are 0.05 s, still short of the delay; the five after them bring the total to
  // about 0.13 s, just past it.
  Step(3);
  EXPECT_FALSE(chassis->enabled());
  Step(5);
  EXPECT_TRUE(chassis->enabled());
}

TEST_F(CameraViews, InAnOnlineRoomRemoteCarsNeverTakeTheCamera) {
  // Set before the first car is made, so that the components find the online mode from their first
  // step.
  secure().SetString(keys::kGameMode, keys::kGameModeMultiplayer);
  // Our car comes first, a remote one joins later; neither has the camera set in the
  // scene, as networked cars are made from templates.
  GameObject* ours = MakeCar("Ours", nullptr);
  ours->AddComponent<VehicleNetworkSync>()->isMine = true;
  // Undoes the wiring MakeCar has just done.
  ours->GetComponent<playerCarCamera>()->carCamera = nullptr;
  ours->GetComponent<CarInterior>()->Camera = nullptr;
  // Our car takes the camera in this step, while it is alone; the remote car then joins with the
  // camera already in use and must not take it over.
  Step();
  GameObject* remote = MakeCar("Remote", nullptr);
  remote->AddComponent<VehicleNetworkSync>()->isMine = false;
  remote->GetComponent<playerCarCamera>()->carCamera = nullptr;
  Step();
  EXPECT_EQ(camera->target, ours);
  EXPECT_EQ(ours->GetComponent<playerCarCamera>()->carCamera, camera->gameObject());
  // Still empty: the follow component looks the camera up for our own car but not for a remote
  // one.
  EXPECT_EQ(remote->GetComponent<playerCarCamera>()->carCamera, nullptr);
  // Both cars find the camera by name for the cockpit swap.
  EXPECT_EQ(remote->GetComponent<CarInterior>()->Camera, camera->gameObject());
}

TEST_F(CameraViews, CityObjectRidesAlongWithThePlayerCar) {
  GameObject* car = MakeCar("Passat", cars);
  car->transform().set_position({5, 0, 7});
  GameObject* ambience = engine.CreateObject("CityAmbience");
  ambience->transform().set_position({100, 3, 100});
  ambience->AddComponent<SetParentToCar>();
  Step();
  EXPECT_EQ(ambience->parent(), car);
  // The object started at (100, 3, 100); it lands exactly on the car's origin, so its own offset
  // and height are dropped.
  EXPECT_EQ(ambience->transform().position(), (Vector3{5, 0, 7}));
  car->transform().set_position({50, 0, 7});
  // No step has run since the car moved: the object follows through its parent's transform, not
  // through an update of its own.
  EXPECT_EQ(ambience->transform().position(), (Vector3{50, 0, 7}));
}

}  // namespace
}  // namespace trelvona
