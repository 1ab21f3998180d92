// Every car of the catalogue can be made over the network by its car name, with what the
// room needs on it, and so can the mini-map marker of a room player.
#include <gtest/gtest.h>

#include "game/garage/car_info.h"
#include "game/multiplayer/emission.h"
#include "game/multiplayer/horn_mp.h"
#include "game/multiplayer/network_view.h"
#include "game/multiplayer/player.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_network_sync.h"

namespace trelvona {
namespace {

class OnlineTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The city's cars bring the paint materials the templates name; in a city they
    // follow its car camera and light up from its light buttons.
    auto cars = LoadSceneTextIn(engine, R"({"objects": [{"name": "CarCamera"},
      {"name": "DrivingControls", "children": [
        {"name": "Left Indicator Button", "children": [{"name": "Glow", "components": [{"type": "Image"}]}]},
        {"name": "Right Indicator Button", "children": [{"name": "Glow", "components": [{"type": "Image"}]}]},
        {"name": "Hazard Lights", "components": [{"type": "Image"}]}, {"name": "BrakePedal"}]},
      {"name": "Sounds", "children": [{"name": "Signal1", "components": [{"type": "AudioSource"}]}]},
      {"include": "generated/cars/city_cars.json"}]})",
                                "city cars", "content");
    ASSERT_TRUE(cars.error.empty()) << cars.error;
    for (auto& root : cars.roots) {
      GameObject* adopted = engine.Adopt(std::move(root));
      if (adopted->name() == "Cars") catalogue = adopted;
    }
    ASSERT_NE(catalogue, nullptr);
    auto online = LoadSceneFile(engine, "content/generated/cars/online_cars.json");
    ASSERT_TRUE(online.error.empty()) << online.error;
    // Made under an inactive holder, as the room makes them: nothing wakes yet.
    holder = engine.CreateObject("Holder");
    holder->SetActive(false);
  }
  GameObject* Make(const std::string& name) { return engine.Instantiate(name, Vector3{}, Quaternion{}, holder); }

  Engine engine;
  GameObject* catalogue = nullptr;
  GameObject* holder = nullptr;
};

TEST_F(OnlineTemplatesTest, EveryCatalogueCarIsANetworkedCarOfItsName) {
  ASSERT_GT(catalogue->childCount(), 0);
  for (int i = 0; i < catalogue->childCount(); ++i) {
    const std::string name = catalogue->GetChild(i)->name();
    SCOPED_TRACE(name);
    GameObject* car = Make(name);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->tag(), "Player");
    EXPECT_EQ(car->GetComponent<CarInfo>()->carName, name);
    EXPECT_NE(car->GetComponent<NetworkView>(), nullptr);
    EXPECT_NE(car->GetComponent<VehicleNetworkSync>(), nullptr);
    auto* controller = car->GetComponent<VehicleController>();
    auto* emission = car->GetComponent<Emission>();
    ASSERT_NE(emission, nullptr);
    EXPECT_EQ(emission->carController, controller);
    // Each lamp is the car's own, lit through the car's own lamp materials.
    for (Renderer* lamp : {emission->leftSignal, emission->leftSignal2, emission->rightSignal, emission->rightSignal2})
      ASSERT_TRUE(lamp && lamp->gameObject()->IsChildOf(car) &&
                  lamp->material() == engine.FindMaterial(name + "Indicator"));
    for (Renderer* lamp : {emission->rearLight, emission->rearLight2})
      ASSERT_TRUE(lamp && lamp->gameObject()->IsChildOf(car) &&
                  lamp->material() == engine.FindMaterial(name + "RearLight"));
    auto* horn = car->GetComponent<HornMp>();
    ASSERT_TRUE(horn && horn->horn && horn->horn->IsChildOf(car));
    // The car is the catalogue's: same body paint.
    EXPECT_EQ(car->GetComponent<CarInfo>()->carPaint, catalogue->GetChild(i)->GetComponent<CarInfo>()->carPaint);
  }
}

TEST_F(OnlineTemplatesTest, PlayerIsTheMiniMapMarkerWithItsNameLabels) {
  GameObject* marker = Make("Player");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->tag(), "MiniMapPlayer");
  EXPECT_NE(marker->GetComponent<NetworkView>(), nullptr);
  auto* player = marker->GetComponent<Player>();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->userName && player->userName2 && player->image);
  EXPECT_TRUE(player->userName->gameObject()->IsChildOf(marker));
  EXPECT_TRUE(player->image->gameObject()->IsChildOf(marker));
  EXPECT_FALSE(player->colors.empty());
}

}  // namespace
}  // namespace trelvona
