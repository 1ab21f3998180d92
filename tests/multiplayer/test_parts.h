#pragma once
// Stand-ins for components other subsystems own, with the names and fields the online
// code reads, and the online step of the city's scene setup.
#include "game/core/profile.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/net/room_client.h"

namespace trelvona {

inline constexpr const char* kTestCar = "Passat";

class FakeCarInfo : public Component {
 public:
  const char* TypeName() const override { return "CarInfo"; }
  Material* carPaint = nullptr;
  Material* wheelCarPaint = nullptr;
  void Describe(Fields& f) override {
    f.field("carPaint", carPaint);
    f.field("wheelCarPaint", wheelCarPaint);
  }
};

class FakeMobileButtons : public Component {
 public:
  const char* TypeName() const override { return "MobileButtons"; }
  bool hornCheck = false;
  void Describe(Fields& f) override { f.field("hornCheck", hornCheck); }
};

// Instantiates the selected car over the network, as the online city's setup does.
class OnlineCarSpawner : public Component {
 public:
  const char* TypeName() const override { return "OnlineCarSpawner"; }
  void Awake() override {
    auto* room = engine().Service<RoomClient>();
    std::string car = SecurePrefs(*this).GetString("SelectedCar", "");
    if (room && room->InRoom()) room->Instantiate(car, {0, 0, 0}, {});
  }
};

}  // namespace trelvona
