/*
 * Previews, sells and applies body paint in the garage. The members hold a working copy of one
 * colour, filled from the worn colour by LoadColor or from a picked list entry by ColorSelect, and
 * ApplyColors and ApplyTexture push that copy onto the car's paint material. ColorSelect needs the
 * list set through ColorsObject, and it must run before SelectButt or ColorPurchased, which read
 * the picked name back from the secure store. Ownership and the worn choice are recorded per car,
 * while money is shared by them all.
 */
#include "game/garage/color_customization.h"

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/garage/car_info.h"
#include "game/garage/color_info.h"
#include "game/garage/garage_controller.h"
#include "game/garage/garage_widgets.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
// The mission counter of each colour kind, in `ColorType` order.
constexpr std::string_view kKindCounters[] = {keys::kNormal, keys::kMatte, keys::kChrome, keys::kCamouflage};

// Codes are expected to be valid; one that does not parse leaves the colour as it was.
void ParseInto(const std::string& code, Color& out) {
  if (!Color::FromHex(code, out)) Log::Debug("ColorCustomization: not a colour code: \"" + code + "\"");
}
}  // namespace

void ColorCustomization::Describe(Fields& f) {
  f.field("carPaint", carPaint);
  f.field("carName", carName);
  f.field("colorHexCode", colorHexCode);
  f.field("specularHexCode", specularHexCode);
  f.field("defaultColorName", defaultColorName);
  f.field("smoothness", smoothness);
  f.field("color", color);
  f.field("specular", specular);
  f.field("camouflage", camouflage);
  f.field("camouflageName", camouflageName);
  f.field("mainTexture", mainTexture);
  f.field("colors", colors);
  f.field("viewPort", viewPort);
  f.field("buyButton", buyButton);
  f.field("selectButton", selectButton);
  f.field("selectText", selectText);
  f.field("selectedText", selectedText);
  f.field("colorPrice", colorPrice);
  f.field("colorPriceText", colorPriceText);
  f.field("colorName", colorName);
  f.field("userMoney", userMoney);
  f.field("colorType", colorType);
  f.field("colorInfos", colorInfos);
  f.op("LoadColor", &ColorCustomization::LoadColor);
  f.op("UpdateInformations", &ColorCustomization::UpdateInformations);
  f.op("ColorsObject", &ColorCustomization::ColorsObject);
  f.op("CheckColorType", &ColorCustomization::CheckColorType);
  f.op("ColorSelect", &ColorCustomization::ColorSelect);
  f.op("ColorPurchased", &ColorCustomization::ColorPurchased);
  f.op("SelectButt", &ColorCustomization::SelectButt);
}

void ColorCustomization::Start() {
  UpdateInformations();
  if (auto* garage = GarageController::Instance(engine())) carName = garage->carName;
  LoadColor();
}

ColorInfo* ColorCustomization::GetSelectedColorInfo() { return WornColorInfo(carName); }

ColorInfo* ColorCustomization::WornColorInfo(const std::string& car) {
  std::string worn = SecurePrefs(*this).GetString(keys::ColorSelected(car), "");
  // The stored name only has to occur within the object's name, and the first match wins, so the
  // order of colorInfos matters where one colour name contains another. With no match, the first
  // entry of the list stands in.
  for (ColorInfo* info : colorInfos)
    if (info && info->gameObject()->name().find(worn) != std::string::npos) return info;
  return colorInfos.empty() ? nullptr : colorInfos.front();
}

void ColorCustomization::UpdateInformations() {
  auto& secure = SecurePrefs(*this);
  auto* garage = GarageController::Instance(engine());
  colorName = secure.GetString(keys::kColorName, "");
  // Has to come before the worn colour is looked up, because GetSelectedColorInfo builds its key
  // from carName.
  if (garage) carName = garage->carName;
  // The pattern's name is not copied here; ColorSelect is what fills camouflageName.
  if (ColorInfo* worn = GetSelectedColorInfo()) {
    specularHexCode = worn->specularHexCode;
    smoothness = worn->smoothness;
    camouflage = worn->camouflage;
    colorHexCode = worn->colorHexCode;
  }
  userMoney = secure.GetInt(keys::kMoney, 0);
  if (garage) {
    if (CarInfo* info = FindCarInfo(garage->cars, carName)) carPaint = info->carPaint;
    defaultColorName = garage->defaultColorName;
  }
}

// Makes the default colour both worn and owned for a car with no recorded choice. An existing
// record ends the method at once, so a player's choice is not overwritten. It uses carName and
// defaultColorName as they stand at the call.
void ColorCustomization::SeedDefaultColor() {
  auto& secure = SecurePrefs(*this);
  if (secure.HasKey(keys::ColorSelected(carName))) return;
  secure.SetString(keys::ColorSelected(carName), defaultColorName);
  secure.SetInt(keys::BodyColorOwned(carName, defaultColorName), 1);
}

void ColorCustomization::RefreshCarTextures() {
  auto* garage = GarageController::Instance(engine());
  if (!garage) return;
  std::string selected = SecurePrefs(*this).GetString(keys::kSelectedCar, "");
  if (CarInfo* info = FindCarInfo(garage->cars, selected)) mainTexture = info->mainTexture;
}

void ColorCustomization::LoadColor() {
  if (auto* garage = GarageController::Instance(engine())) carName = garage->carName;
  // Seeding comes before the refresh, so a new car already has a recorded colour when
  // UpdateInformations looks up the worn one.
  SeedDefaultColor();
  UpdateInformations();
  // The plain texture belongs to the car being painted; a value left from another car
  // would put that car's texture on this one.
  RefreshCarTextures();
  ApplyTexture();
  ApplyColors();
}

// Paints a car from its recorded choice using local values, so the working copy of the colour in
// hand stays as it is. Unlike LoadColor it seeds no default: a car without a recorded colour or a
// paint material is left alone.
void ColorCustomization::PaintCar(const std::string& car) {
  auto* garage = GarageController::Instance(engine());
  CarInfo* info = garage ? FindCarInfo(garage->cars, car) : nullptr;
  if (!info || !info->carPaint || !SecurePrefs(*this).HasKey(keys::ColorSelected(car))) return;
  ColorInfo* worn = WornColorInfo(car);
  if (!worn) return;
  Color body, shine;
  ParseInto(worn->colorHexCode, body);
  ParseInto(worn->specularHexCode, shine);
  info->carPaint->SetColor("_Color", body);
  info->carPaint->SetColor("_SpecColor", shine);
  info->carPaint->SetFloat("_Glossiness", worn->smoothness);
  info->carPaint->SetTexture("_MainTex", worn->camouflage.empty() ? info->mainTexture : worn->camouflage);
}

void ColorCustomization::ApplyColors() {
  // Both codes are parsed before the material is checked, so color and specular follow them even
  // when there is nothing to paint.
  ParseInto(colorHexCode, color);
  ParseInto(specularHexCode, specular);
  if (!carPaint) return;
  carPaint->SetColor("_Color", color);
  carPaint->SetColor("_SpecColor", specular);
  carPaint->SetFloat("_Glossiness", smoothness);
}

void ColorCustomization::ApplyTexture() {
  // A pattern takes the place of the car's plain texture; the two are not combined.
  if (carPaint) carPaint->SetTexture("_MainTex", camouflage.empty() ? mainTexture : camouflage);
}

void ColorCustomization::ColorsObject(GameObject* container) { colors = container; }

// The value waits under this key until SelectButt copies it to the ColorTypeSelected key.
void ColorCustomization::CheckColorType(int value) { SecurePrefs(*this).SetInt(keys::kCheckColorType, value); }

// Searches only the container set by ColorsObject, whereas WornColorInfo goes through colorInfos.
// The result is null without a container, a name, a matching child or a ColorInfo on it, and
// callers check for that.
ColorInfo* ColorCustomization::ColorInHand(const std::string& name) const {
  GameObject* entry = colors && !name.empty() ? colors->FindChild(name) : nullptr;
  return entry ? entry->GetComponent<ColorInfo>() : nullptr;
}

void ColorCustomization::ColorSelect(std::string pickedName) {
  auto& secure = SecurePrefs(*this);
  auto* garage = GarageController::Instance(engine());
  // Stored first because SelectButt and ColorPurchased take no name and read it from this key.
  secure.SetString(keys::kColorName, pickedName);
  if (garage) {
    if (CarInfo* info = FindCarInfo(garage->cars, carName)) carPaint = info->carPaint;
    if (CarInfo* info = FindCarInfo(garage->cars, secure.GetString(keys::kSelectedCar, "")))
      mainTexture = info->mainTexture;
  }
  ColorInfo* picked = ColorInHand(pickedName);
  if (!picked) {
    Log::Debug("ColorCustomization: no colour \"" + pickedName + "\" in the list shown");
    return;
  }
  colorHexCode = picked->colorHexCode;
  specularHexCode = picked->specularHexCode;
  smoothness = picked->smoothness;
  camouflage = picked->camouflage;
  camouflageName = picked->camouflageName;
  colorType = static_cast<int>(picked->colorType);
  colorPrice = picked->colorPrice;
  if (colorPriceText) colorPriceText->text = std::to_string(picked->colorPrice);

  if (garage) defaultColorName = garage->defaultColorName;
  SeedDefaultColor();

  // The preview goes on the car whether or not the colour is owned; LoadColor brings the worn
  // colour back.
  ApplyColors();
  ApplyTexture();

  // Three outcomes follow: a colour not owned offers the buy button, the worn one shows a select
  // button that cannot be pressed, and one owned but not worn can be selected.
  bool owned = secure.GetInt(keys::BodyColorOwned(carName, pickedName), 0) == 1;
  bool worn = secure.GetString(keys::ColorSelected(carName), "") == pickedName;
  if (!owned) {
    Show(buyButton, true);
    Show(selectButton, false);
  } else if (worn) {
    ShowWornButtons();
  } else {
    Show(buyButton, false);
    Show(selectButton, true);
    SetInteractable(selectButton, true);
    Show(selectText, true);
    Show(selectedText, false);
  }
}

void ColorCustomization::ShowWornButtons() {
  Show(buyButton, false);
  Show(selectButton, true);
  SetInteractable(selectButton, false);
  Show(selectedText, true);
  Show(selectText, false);
}

void ColorCustomization::SelectButt() {
  auto& secure = SecurePrefs(*this);
  colorName = secure.GetString(keys::kColorName, "");
  // The colour last previewed may have been on another car: choose only what this car owns.
  if (secure.GetInt(keys::BodyColorOwned(carName, colorName), 0) != 1) return;
  secure.SetString(keys::ColorSelected(carName), colorName);
  secure.SetInt(keys::kColorTypeSelected, secure.GetInt(keys::kCheckColorType, 0));
  ShowWornButtons();
  // Runs after the choice is stored, so its own check finds the colour worn. It also refills
  // camouflageName and specularHexCode from the list entry for the two writes below.
  ColorSelect(colorName);
  if (!camouflage.empty()) secure.SetString(keys::CamouflageName(carName), camouflageName);
  secure.SetString(keys::SpecHexCode(carName), specularHexCode);
}

void ColorCustomization::ColorPurchased() {
  auto& secure = SecurePrefs(*this);
  colorName = secure.GetString(keys::kColorName, "");
  ColorInfo* picked = ColorInHand(colorName);
  if (!picked) return;
  colorPrice = picked->colorPrice;
  auto* garage = GarageController::Instance(engine());
  if (garage) carName = garage->carName;
  userMoney = secure.GetInt(keys::kMoney, 0);
  // Money equal to the price is enough: 500 for a price of 500 buys and leaves 0. A colour already
  // owned is not charged again, and both exits come before the store is changed.
  if (userMoney < colorPrice || secure.GetInt(keys::BodyColorOwned(carName, colorName), 0) == 1) return;

  // Must be written before SelectButt runs, since that method returns early for a colour the car
  // does not own.
  secure.SetInt(keys::BodyColorOwned(carName, colorName), 1);
  userMoney -= colorPrice;
  secure.SetInt(keys::kMoney, userMoney);
  if (garage && garage->userMoneyText) garage->userMoneyText->text = AmountText(userMoney);
  secure.SetString(keys::ColorSelected(carName), colorName);
  ShowWornButtons();
  SelectButt();

  // ColorSelect set colorType from the picked entry, and it indexes the counter table: 2 raises
  // the Chrome counter by one. A value outside 0 to 3 raises none, and the bounds check keeps the
  // index inside the table.
  if (colorType >= 0 && colorType < 4) {
    std::string_view counter = kKindCounters[colorType];
    secure.SetInt(counter, secure.GetInt(counter, 0) + 1);
  }
}

}  // namespace trelvona
