#pragma once
// Publishes the selected car's look (paint, gloss, specular, camouflage, rims, spoiler)
// and its wheel set-up as the local player's properties, so every client in the room can
// dress that player's car the same way.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/net/protocol/property_table.h"

namespace trelvona {

class Material;
class VehicleController;

class PlayerProperties : public Component {
  TRELVONA_COMPONENT(PlayerProperties)
 public:
  static constexpr const char* kDefaultSpecHex = "#575757";

  Ref<GameObject> cars;
  Material* carColor = nullptr;
  Material* wheelCarColor = nullptr;
  int camouflageNo = 0;
  int spoilerNo = 0;
  PropertyTable props;
  Ref<VehicleController> carController;

  void Describe(Fields& f) override;
  void OnClickedButton();

  // The number after the letter r of a spoiler name ("Spoiler3" gives 3).
  static bool SpoilerNumber(const std::string& spoilerName, int& out);
  // The number between "(" and ")" of a camouflage name ("Camo (2)" gives 2).
  static bool CamouflageNumber(const std::string& camouflageName, int& out);
  // "#RRGGBB" as three bytes; false for any other form.
  static bool SpecularBytes(const std::string& hex, int& r, int& g, int& b);

 private:
  void TakeCarParts(GameObject* car);
};

}  // namespace trelvona
