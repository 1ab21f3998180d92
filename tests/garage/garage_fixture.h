#pragma once
// The real garage screen and catalogue, as the content tool generates them, on an engine
// with fresh profile stores.
#include <string>

#include "game/garage/car_info.h"
#include "game/garage/color_customization.h"
#include "game/garage/color_info.h"
#include "game/garage/garage_controller.h"
#include "game/garage/neon_lights_color_info.h"
#include "game/garage/neon_lights_customization.h"
#include "game/garage/spoiler_customization.h"
#include "game/garage/wheel_color_info.h"
#include "game/garage/wheel_customization.h"
#include "platform/engine/material.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"
#include "tests/core/core_fixture.h"

namespace trelvona {

class GarageFixture : public CoreFixture {
 protected:
  // The garage reaches into its neighbours of the menu: the rewards' unlocks of the wheel
  // and suspension buttons and the main menu its panels lead back to, here without the
  // rest of the rewards menu; and the real settings panel (its driver aids), adopted
  // before the garage so that the panel has synced its toggles from the store before the
  // garage's first run.
  void OpenGarage() {
    auto rewards =
        LoadSceneText(engine, R"({"objects": [{"name": "MenuManager", "components": [{"type": "MainMenuAds"}]},
      {"name": "MenuCanvas", "children": [{"name": "Balance"}, {"name": "MainMenuPanel", "components": [{"type": "MenuPanel"}],
        "children": [{"name": "GarageButton", "components": [{"type": "Button"}]}]}]}]})",
                      "menu rewards");
    ASSERT_TRUE(rewards.error.empty()) << rewards.error;
    for (auto& root : rewards.roots) engine.Adopt(std::move(root));
    auto settings = LoadSceneFile(engine, "content/scenes/menu/settings.json");
    ASSERT_TRUE(settings.error.empty()) << settings.error;
    for (auto& root : settings.roots) engine.Adopt(std::move(root));
    auto loaded = LoadSceneFile(engine, "content/generated/cars/garage.json");
    ASSERT_TRUE(loaded.error.empty()) << loaded.error;
    for (auto& root : loaded.roots) engine.Adopt(std::move(root));
    engine.Tick(1.f / 60);
    garage = GarageController::Instance(engine);
    ASSERT_NE(garage, nullptr);
    paint = garage->GetComponent<ColorCustomization>();
    wheel = garage->GetComponent<WheelCustomization>();
    neon = garage->GetComponent<NeonLightsCustomization>();
    spoilers = garage->GetComponent<SpoilerCustomization>();
  }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Tick(1.f / 60);
  }
  // Inactive objects too (the panels start hidden).
  GameObject* Find(const std::string& path) {
    std::string rest = path.substr(1);
    std::string root = rest.substr(0, rest.find('/'));
    rest = rest.size() > root.size() ? rest.substr(root.size() + 1) : "";
    for (GameObject* r : engine.Roots())
      if (r->name() == root) return rest.empty() ? r : r->FindPath(rest);
    return nullptr;
  }
  GameObject* Car(const std::string& name) { return garage->cars->FindChild(name); }
  CarInfo& Info(const std::string& name) { return *Car(name)->GetComponent<CarInfo>(); }
  // Browses right until the named car is displayed.
  void BrowseTo(const std::string& name) {
    while (garage->currentCarsName != name && garage->childCount + 1 < garage->cars->childCount())
      garage->ToggleRight();
    ASSERT_EQ(garage->currentCarsName, name);
  }
  std::string CarAt(int index) { return garage->cars->GetChild(index)->name(); }
  // The first car after the starter sold for money, and the first sold for gold.
  std::string FirstCar(bool forGold) {
    for (int i = 1; i < garage->cars->childCount(); ++i)
      if (garage->cars->GetChild(i)->GetComponent<CarInfo>()->gold == forGold) return CarAt(i);
    return "";
  }
  static std::string Bytes(const Color& c) {
    return std::to_string(Color::ToByte(c.r)) + " " + std::to_string(Color::ToByte(c.g)) + " " +
           std::to_string(Color::ToByte(c.b)) + " " + std::to_string(Color::ToByte(c.a));
  }
  static std::string Hex(const std::string& code) {
    Color c;
    EXPECT_TRUE(Color::FromHex(code, c)) << code;
    return Bytes(c);
  }

  GarageController* garage = nullptr;
  ColorCustomization* paint = nullptr;
  WheelCustomization* wheel = nullptr;
  NeonLightsCustomization* neon = nullptr;
  SpoilerCustomization* spoilers = nullptr;
};

}  // namespace trelvona
