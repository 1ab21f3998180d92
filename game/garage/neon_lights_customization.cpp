/*
 * Previews, buys and applies neon colours on the garage's current car, keeping the picked colour
 * and the worn colour under separate stored keys. A pick enters through ColorSelect, which stores
 * it, refreshes the shared members with UpdateInformations and paints the lit material. SelectButt
 * then records it as the worn colour if the car owns it, and LoadColor repaints from that record.
 * After a change of car UpdateInformations has to run before ApplyColor, because it points neon at
 * the new car's material.
 */
#include "game/garage/neon_lights_customization.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/garage/garage_controller.h"
#include "game/garage/garage_widgets.h"
#include "game/garage/neon_lights_color_info.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
// A missing list, entry or component gives an empty code instead of an error.
std::string HexOf(GameObject* colors, const std::string& name) {
  GameObject* entry = colors && !name.empty() ? colors->FindChild(name) : nullptr;
  auto* info = entry ? entry->GetComponent<NeonLightsColorInfo>() : nullptr;
  return info ? info->colorHexCode : "";
}
}  // namespace

void NeonLightsCustomization::Describe(Fields& f) {
  f.field("cars", cars);
  f.field("neon", neon);
  f.field("carName", carName);
  f.field("neonColorHexCode", neonColorHexCode);
  f.field("color", color);
  f.field("colors", colors);
  f.field("buyButton", buyButton);
  f.field("SelectButton", SelectButton);
  f.field("colorPrice", colorPrice);
  f.field("colorPriceText", colorPriceText);
  f.field("colorName", colorName);
  f.field("userMoney", userMoney);
  f.field("wheelButton", wheelButton);
  f.field("selectText", selectText);
  f.field("selectedText", selectedText);
  f.op("UpdateInformations", &NeonLightsCustomization::UpdateInformations);
  f.op("LoadColor", &NeonLightsCustomization::LoadColor);
  f.op("ColorSelect", &NeonLightsCustomization::ColorSelect);
  f.op("SelectButt", &NeonLightsCustomization::SelectButt);
  f.op("ColorPurchased", &NeonLightsCustomization::ColorPurchased);
}

void NeonLightsCustomization::Start() {
  UpdateInformations();
  LoadColor();
}

void NeonLightsCustomization::UpdateInformations() {
  auto& secure = SecurePrefs(*this);
  if (auto* garage = GarageController::Instance(engine())) carName = garage->carName;
  GameObject* car = FindCar(cars, carName);
  if (car && car->childCount() > 1) neon = MaterialOf(car->GetChild(1));
  // This is the last picked colour, stored once for all cars; LoadColor replaces it with the one
  // the car wears.
  colorName = secure.GetString(keys::kNeonColorName, "");
  userMoney = secure.GetInt(keys::kMoney, 0);
  ApplyOffState();
}

// Follows the stored choice, not a previewed colour.
void NeonLightsCustomization::ApplyOffState() { ApplyStoredNeonState(*this, FindCar(cars, carName)); }

// Works from locals and the given car, so carName, neon, colorName and color keep describing the
// car in the panel.
void NeonLightsCustomization::PaintCar(const std::string& car) {
  GameObject* object = FindCar(cars, car);
  ApplyStoredNeonState(*this, object);
  Color lit;
  std::string code = HexOf(colors, SecurePrefs(*this).GetString(keys::NeonColorSelected(car), ""));
  Material* material = object && object->childCount() > 1 ? MaterialOf(object->GetChild(1)) : nullptr;
  // The material is painted only when the code parses; otherwise it keeps its present colour.
  if (material && Color::FromHex(code, lit)) material->SetColor("_Color", lit);
}

void NeonLightsCustomization::ApplyColor() {
  // A code that does not parse is logged and the material is left unpainted.
  if (!Color::FromHex(neonColorHexCode, color)) {
    Log::Debug("NeonLightsCustomization: not a colour code: \"" + neonColorHexCode + "\"");
    return;
  }
  if (neon) neon->SetColor("_Color", color);
}

void NeonLightsCustomization::LoadColor() {
  UpdateInformations();
  ApplyOffState();
  // Replaces the pick that UpdateInformations has just loaded, so from here colorName is the worn
  // colour, or empty when this car has none.
  colorName = SecurePrefs(*this).GetString(keys::NeonColorSelected(carName), "");
  // Until the first choice the lit neon keeps its material's own colour.
  if (colorName.empty()) return;
  neonColorHexCode = HexOf(colors, colorName);
  ApplyColor();
}

void NeonLightsCustomization::ColorSelect(std::string pickedName) {
  auto& secure = SecurePrefs(*this);
  // Stored before UpdateInformations, which reads this key back into colorName; in the other order
  // colorName would hold the previous pick.
  secure.SetString(keys::kNeonColorName, pickedName);
  neonColorHexCode = HexOf(colors, pickedName);
  if (colorPriceText) colorPriceText->text = std::to_string(colorPrice);
  UpdateInformations();
  ApplyColor();

  // Ownership is kept per car and colour, so a colour bought for one car still shows the buy
  // button on another. carName was refreshed just above.
  bool owned = secure.GetInt(keys::NeonColorOwned(carName, pickedName), 0) == 1;
  bool chosen = secure.GetString(keys::NeonColorSelected(carName), "") == pickedName;
  ShowColourButtons(buyButton, SelectButton, selectText, selectedText, owned, chosen);
}

void NeonLightsCustomization::SelectButt() {
  // The colour last previewed may have been on another car: choose only what this car owns.
  if (SecurePrefs(*this).GetInt(keys::NeonColorOwned(carName, colorName), 0) != 1) return;
  SecurePrefs(*this).SetString(keys::NeonColorSelected(carName), colorName);
  // No buy button is passed, so its visibility stays as it was; ColorPurchased hides it itself.
  ShowColourButtons(nullptr, SelectButton, selectText, selectedText, true, true);
  LoadColor();
}

void NeonLightsCustomization::ColorPurchased() {
  auto ownedKey = [](std::string_view car, std::string_view colour) { return keys::NeonColorOwned(car, colour); };
  // Success means the ownership flag is already stored and colorName holds the bought colour.
  // SelectButt needs both, since it puts on only what the car owns.
  if (!BuyCarColour(*this, keys::kNeonColorName, ownedKey, colorPrice, carName, colorName, userMoney)) return;
  SelectButt();
  Show(buyButton, false);
}

}  // namespace trelvona
