/*
 * Runs the rim panel on state shared between its fields and the secure profile. The profile holds
 * the colour last previewed, plus a chosen colour and ownership flags for each car.
 * UpdateInformations copies the garage's car, the previewed colour and the money into the fields,
 * so the other steps call it before relying on them. ColorSelect previews a colour, ColorPurchased
 * buys it and then passes through SelectButt, which stores the choice, and LoadColor puts the
 * chosen colour back on the rims.
 */
#include "game/garage/wheel_customization.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/garage/car_info.h"
#include "game/garage/garage_controller.h"
#include "game/garage/garage_widgets.h"
#include "game/garage/wheel_color_info.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
// Finds the child named like the colour and returns its code. An empty name, a missing child or a
// child without WheelColorInfo gives an empty string.
std::string HexOf(GameObject* colors, const std::string& name) {
  GameObject* entry = colors && !name.empty() ? colors->FindChild(name) : nullptr;
  auto* info = entry ? entry->GetComponent<WheelColorInfo>() : nullptr;
  return info ? info->colorHexCode : "";
}
}  // namespace

void WheelCustomization::Describe(Fields& f) {
  f.field("wheelCarPaint", wheelCarPaint);
  f.field("carName", carName);
  f.field("wheelColorHexCode", wheelColorHexCode);
  f.field("defaultWheelColorName", defaultWheelColorName);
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
  f.op("UpdateInformations", &WheelCustomization::UpdateInformations);
  f.op("LoadColor", &WheelCustomization::LoadColor);
  f.op("ColorSelect", &WheelCustomization::ColorSelect);
  f.op("SelectButt", &WheelCustomization::SelectButt);
  f.op("ColorPurchased", &WheelCustomization::ColorPurchased);
}

void WheelCustomization::Start() {
  UpdateInformations();
  LoadColor();
}

void WheelCustomization::UpdateInformations() {
  auto& secure = SecurePrefs(*this);
  auto* garage = GarageController::Instance(engine());
  // This is the previewed colour, not the car's chosen one; LoadColor overwrites the field with
  // the chosen one afterwards.
  colorName = secure.GetString(keys::kWheelColorName, "");
  if (garage) carName = garage->carName;
  userMoney = secure.GetInt(keys::kMoney, 0);
  CarInfo* info = garage ? FindCarInfo(garage->cars, carName) : nullptr;
  if (info) {
    wheelCarPaint = info->wheelCarPaint;
    defaultWheelColorName = info->defaultWheelColorName;
  }
  // A car seen for the first time gets its default rim colour as both chosen and owned. The key
  // check keeps later calls from resetting the player's choice.
  if (!carName.empty() && !secure.HasKey(keys::WheelColorSelected(carName))) {
    secure.SetString(keys::WheelColorSelected(carName), defaultWheelColorName);
    secure.SetInt(keys::WheelColorOwned(carName, defaultWheelColorName), 1);
  }
  // The rim panel can be opened only for a car that has a rim material to paint.
  SetInteractable(wheelButton, info && info->wheelCarPaint);
}

void WheelCustomization::ApplyColor() {
  // A code that does not parse leaves the material as it was.
  if (!Color::FromHex(wheelColorHexCode, color)) {
    Log::Debug("WheelCustomization: not a colour code: \"" + wheelColorHexCode + "\"");
    return;
  }
  if (wheelCarPaint) wheelCarPaint->SetColor("_Color", color);
}

void WheelCustomization::LoadColor() {
  UpdateInformations();
  // Must follow UpdateInformations, which sets carName for this key and would otherwise replace
  // colorName with the previewed colour.
  colorName = SecurePrefs(*this).GetString(keys::WheelColorSelected(carName), "");
  wheelColorHexCode = HexOf(colors, colorName);
  ApplyColor();
}

void WheelCustomization::PaintCar(const std::string& car) {
  auto* garage = GarageController::Instance(engine());
  CarInfo* info = garage ? FindCarInfo(garage->cars, car) : nullptr;
  // Works on locals only, so the previewed colour, the selected car and the buttons of the panel
  // stay as they are.
  Color rim;
  std::string code = HexOf(colors, SecurePrefs(*this).GetString(keys::WheelColorSelected(car), ""));
  if (info && info->wheelCarPaint && Color::FromHex(code, rim)) info->wheelCarPaint->SetColor("_Color", rim);
}

void WheelCustomization::ColorSelect(std::string pickedName) {
  auto& secure = SecurePrefs(*this);
  // Stored first because UpdateInformations reads it back into colorName, which SelectButt and
  // ColorPurchased use later.
  secure.SetString(keys::kWheelColorName, pickedName);
  wheelColorHexCode = HexOf(colors, pickedName);
  if (colorPriceText) colorPriceText->text = std::to_string(colorPrice);
  UpdateInformations();
  ApplyColor();

  // Asked after UpdateInformations, so carName is the garage's present car. A preview alone
  // changes neither ownership nor choice.
  bool owned = secure.GetInt(keys::WheelColorOwned(carName, pickedName), 0) == 1;
  bool chosen = secure.GetString(keys::WheelColorSelected(carName), "") == pickedName;
  ShowColourButtons(buyButton, SelectButton, selectText, selectedText, owned, chosen);
}

void WheelCustomization::SelectButt() {
  // The colour last previewed may have been on another car: choose only what this car owns.
  if (SecurePrefs(*this).GetInt(keys::WheelColorOwned(carName, colorName), 0) != 1) return;
  SecurePrefs(*this).SetString(keys::WheelColorSelected(carName), colorName);
  // No buy button is passed here; ColorPurchased hides it itself.
  ShowColourButtons(nullptr, SelectButton, selectText, selectedText, true, true);
  LoadColor();
}

void WheelCustomization::ColorPurchased() {
  auto ownedKey = [](std::string_view car, std::string_view colour) { return keys::WheelColorOwned(car, colour); };
  // A failed purchase stops here, with no choice stored and no mission progress.
  if (!BuyCarColour(*this, keys::kWheelColorName, ownedKey, colorPrice, carName, colorName, userMoney)) return;
  // SelectButt checks the ownership flag again, so the purchase has to be recorded before this
  // call.
  SelectButt();
  Show(buyButton, false);
  auto& secure = SecurePrefs(*this);
  secure.SetInt(keys::kWheelMission, secure.GetInt(keys::kWheelMission, 0) + 1);
}

}  // namespace trelvona
