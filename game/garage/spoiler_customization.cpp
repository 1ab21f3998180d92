/*
 * Previews, buys, fits and removes spoilers on the selected car. The picked spoiler and the fitted
 * one are stored under separate keys for each car: SpoilerSelect records the pick and shows it on
 * the car, and SelectButt copies the pick into the fitted record. Start and SpoilerButton load the
 * car's name and its spoiler container, and the other panel methods rely on these being current.
 * LoadSpoiler stands apart: it takes the browsed car from the store and leaves the panel's members
 * alone.
 */
#include "game/garage/spoiler_customization.h"

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/garage/car_info.h"
#include "game/garage/garage_controller.h"
#include "game/garage/garage_widgets.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void SpoilerCustomization::Describe(Fields& f) {
  f.field("userMoney", userMoney);
  f.field("spoilerPrice", spoilerPrice);
  f.field("spoilerPriceText", spoilerPriceText);
  f.field("spoilerNumber", spoilerNumber);
  f.field("carName", carName);
  f.field("currentCarsName", currentCarsName);
  f.field("buyButton", buyButton);
  f.field("selectButton", selectButton);
  f.field("selectText", selectText);
  f.field("selectedText", selectedText);
  f.field("carSpoilers", carSpoilers);
  f.field("spoilersContent", spoilersContent);
  f.field("spoiler", spoiler);
  f.field("imageSelected", imageSelected);
  f.field("cars", cars);
  f.field("customizationButtons", customizationButtons);
  f.op("SpoilerButton", &SpoilerCustomization::SpoilerButton);
  f.op("CheckSpoiler", &SpoilerCustomization::CheckSpoiler);
  f.op("SpoilerSelect", &SpoilerCustomization::SpoilerSelect);
  f.op("SelectButt", &SpoilerCustomization::SelectButt);
  f.op("SpoilerPurchased", &SpoilerCustomization::SpoilerPurchased);
  f.op("RemoveSpoiler", &SpoilerCustomization::RemoveSpoiler);
  f.op("LoadSpoiler", &SpoilerCustomization::LoadSpoiler);
}

// Null when the car is not found or has no CarInfo; the helpers given the result accept null.
GameObject* SpoilerCustomization::SpoilersOf(const std::string& car) const {
  CarInfo* info = FindCarInfo(cars, car);
  return info ? info->spoilers : nullptr;
}

void SpoilerCustomization::Start() {
  auto& secure = SecurePrefs(*this);
  carName = secure.GetString(keys::kSelectedCar, "");
  if (auto* garage = GarageController::Instance(engine())) currentCarsName = garage->currentCarsName;
  userMoney = secure.GetInt(keys::kMoney, 0);
  carSpoilers = SpoilersOf(carName);
  // Empty when nothing is fitted, and ShowOnlyChild then leaves all of the car's spoilers hidden.
  spoilerNumber = secure.GetString(keys::SpoilerSelected(carName), "");
  ShowOnlyChild(carSpoilers, spoilerNumber);
}

void SpoilerCustomization::SpoilerButton() {
  auto& secure = SecurePrefs(*this);
  carName = secure.GetString(keys::kSelectedCar, "");
  carSpoilers = SpoilersOf(carName);
  if (auto* garage = GarageController::Instance(engine())) currentCarsName = garage->currentCarsName;
  userMoney = secure.GetInt(keys::kMoney, 0);
  Show(customizationButtons, false);
  // The panel edits the selected car, so its button works only while that car's name equals
  // currentCarsName.
  SetInteractable(spoiler, carName == currentCarsName);
}

// Turns off each entry's highlight before lighting one, so an earlier pick does not stay lit. An
// empty or unknown name leaves them all dark.
void SpoilerCustomization::Highlight(const std::string& entryName) {
  if (!spoilersContent) return;
  for (auto& entry : spoilersContent->children())
    if (entry->childCount() > 0) entry->GetChild(0)->SetActive(false);
  GameObject* chosen = entryName.empty() ? nullptr : spoilersContent->FindChild(entryName);
  if (chosen && chosen->childCount() > 0) chosen->GetChild(0)->SetActive(true);
}

// The select button stays visible but disabled, so with the "selected" caption it marks the
// spoiler as fitted.
void SpoilerCustomization::ShowFittedButtons() {
  Show(selectedText, true);
  Show(selectText, false);
  Show(selectButton, true);
  SetInteractable(selectButton, false);
  Show(buyButton, false);
}

void SpoilerCustomization::CheckSpoiler() {
  // Puts spoilerNumber back to the fitted spoiler, but leaves the stored pick untouched.
  spoilerNumber = SecurePrefs(*this).GetString(keys::SpoilerSelected(carName), "");
  Highlight(spoilerNumber);
  ShowFittedButtons();
}

void SpoilerCustomization::SpoilerSelect(std::string pickedName) {
  auto& secure = SecurePrefs(*this);
  spoilerNumber = pickedName;
  Highlight(pickedName);
  // LoadSpoiler hides the whole container for a car with nothing fitted, and a child cannot be
  // seen inside a hidden parent.
  Show(carSpoilers, true);
  if (spoilerPriceText) spoilerPriceText->text = std::to_string(spoilerPrice);
  // SelectButt and SpoilerPurchased read the pick back from this key, not from spoilerNumber, so
  // it has to be stored on each pick.
  secure.SetString(keys::SpoilerNumber(carName), pickedName);
  ShowOnlyChild(carSpoilers, pickedName);

  bool owned = secure.GetInt(keys::SpoilerPurchased(carName, pickedName), 0) == 1;
  // Three outcomes follow: not owned offers buy, owned and fitted shows the disabled select
  // button, owned but not fitted offers select.
  bool fitted = secure.GetString(keys::SpoilerSelected(carName), "") == pickedName;
  if (!owned) {
    Show(buyButton, true);
    Show(selectButton, false);
  } else if (fitted) {
    ShowFittedButtons();
  } else {
    Show(selectText, true);
    Show(selectedText, false);
    Show(selectButton, true);
    SetInteractable(selectButton, true);
    Show(buyButton, false);
  }
}

void SpoilerCustomization::SelectButt() {
  auto& secure = SecurePrefs(*this);
  carName = secure.GetString(keys::kSelectedCar, "");
  // Taken from the stored pick because CheckSpoiler may have set spoilerNumber back to the fitted
  // one.
  spoilerNumber = secure.GetString(keys::SpoilerNumber(carName), "");
  secure.SetString(keys::SpoilerSelected(carName), spoilerNumber);
  ShowFittedButtons();
  ShowOnlyChild(carSpoilers, spoilerNumber);
}

void SpoilerCustomization::SpoilerPurchased() {
  auto& secure = SecurePrefs(*this);
  userMoney = secure.GetInt(keys::kMoney, 0);
  carName = secure.GetString(keys::kSelectedCar, "");
  spoilerNumber = secure.GetString(keys::SpoilerNumber(carName), "");
  // Leaves before anything is written when nothing was picked, the money is short or the car
  // already owns the spoiler, so a second press does not charge again. With a price of 300, a
  // balance of 300 passes and ends at 0.
  if (spoilerNumber.empty() || userMoney < spoilerPrice ||
      secure.GetInt(keys::SpoilerPurchased(carName, spoilerNumber), 0) == 1)
    return;
  // Ownership is not recorded yet, so this call brings up the buy button; SelectButt right after
  // it replaces that with the fitted state.
  SpoilerSelect(spoilerNumber);
  SelectButt();
  secure.SetInt(keys::SpoilerPurchased(carName, spoilerNumber), 1);
  // Still the balance read at the top, since neither call above changes the money.
  userMoney -= spoilerPrice;
  secure.SetInt(keys::kMoney, userMoney);
  if (auto* garage = GarageController::Instance(engine()); garage && garage->userMoneyText)
    garage->userMoneyText->text = AmountText(userMoney);
  secure.SetString(keys::SpoilerSelected(carName), spoilerNumber);
  ShowFittedButtons();
  // A running count of spoiler purchases over all cars, starting from 0.
  secure.SetInt(keys::kSpoiler, secure.GetInt(keys::kSpoiler, 0) + 1);
}

void SpoilerCustomization::RemoveSpoiler() {
  // The key is deleted, not set to an empty name, because LoadSpoiler tests whether it exists.
  SecurePrefs(*this).DeleteKey(keys::SpoilerSelected(carName));
  HideChildren(carSpoilers);
  // With an empty list no name is passed and no entry is highlighted.
  Highlight(spoilersContent && spoilersContent->childCount() > 0 ? spoilersContent->GetChild(0)->name() : "");
  Show(buyButton, false);
  Show(selectButton, false);
}

void SpoilerCustomization::LoadSpoiler() {
  auto& secure = SecurePrefs(*this);
  std::string browsed = secure.GetString(keys::kCurrentCarsName, "");
  GameObject* container = SpoilersOf(browsed);
  if (!container) return;
  // A stored name that matches no child changes nothing on the car.
  if (secure.HasKey(keys::SpoilerSelected(browsed))) {
    if (GameObject* fitted = container->FindChild(secure.GetString(keys::SpoilerSelected(browsed), "")))
      fitted->SetActive(true);
  } else {
    // Hiding the parent takes away whichever spoiler was showing, without having to find it;
    // SpoilerSelect shows the container again for a preview.
    container->SetActive(false);
  }
}

}  // namespace trelvona
