/*
 * Sets widget visibility, finds cars and their parts by name among a container's children, and
 * carries out a colour purchase against the stored profile. The lookups build on FindCar and
 * accept null objects, answering null or -1, so their results can be passed on without a check in
 * between. The purchase and the neon state both go through the secure store.
 */
#include "game/garage/garage_widgets.h"

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/garage/car_info.h"
#include "game/garage/garage_controller.h"
#include "platform/engine/renderer.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void ShowColourButtons(Button* buy, Button* select, GameObject* selectText, GameObject* selectedText, bool owned,
                       bool worn) {
  // For a colour not owned the captions are left as they were; only the owned path below sets
  // them.
  if (!owned) {
    Show(buy, true);
    Show(select, false);
    return;
  }
  Show(select, true);
  SetInteractable(select, !worn);
  Show(selectText, !worn);
  Show(selectedText, worn);
  Show(buy, false);
}

void ApplyStoredNeonState(const Component& c, GameObject* car) {
  if (!car || car->childCount() < 2) return;
  // With no stored choice the name reads as empty, which is not the off colour, so the car shows
  // its lit child.
  bool off = SecurePrefs(c).GetString(keys::NeonColorSelected(car->name()), "") == kNeonOffColor;
  car->GetChild(0)->SetActive(off);
  car->GetChild(1)->SetActive(!off);
}

void HideChildren(GameObject* container) {
  if (!container) return;
  for (auto& child : container->children()) child->SetActive(false);
}

void ShowOnlyChild(GameObject* container, const std::string& name) {
  if (!container) return;
  for (auto& child : container->children()) child->SetActive(false);
  if (name.empty()) return;
  if (GameObject* chosen = container->FindChild(name)) chosen->SetActive(true);
}

GameObject* FindCar(GameObject* cars, const std::string& carName) {
  return cars && !carName.empty() ? cars->FindChild(carName) : nullptr;
}

CarInfo* FindCarInfo(GameObject* cars, const std::string& carName) {
  GameObject* car = FindCar(cars, carName);
  return car ? car->GetComponent<CarInfo>() : nullptr;
}

// Children are compared in order, so if two share the name the lower index is returned.
int IndexOfCar(GameObject* cars, const std::string& carName) {
  if (!cars) return -1;
  for (int i = 0; i < cars->childCount(); ++i)
    if (cars->GetChild(i)->name() == carName) return i;
  return -1;
}

Material* MaterialOf(GameObject* object) {
  if (!object) return nullptr;
  auto* renderer = object->GetComponent<Renderer>();
  return renderer ? renderer->material() : nullptr;
}

bool BuyCarColour(Component& panel, std::string_view pickedKey,
                  const std::function<std::string(std::string_view car, std::string_view colour)>& ownedKey, int price,
                  std::string& carName, std::string& colorName, int& userMoney) {
  auto& secure = SecurePrefs(panel);
  auto* garage = GarageController::Instance(panel.engine());
  colorName = secure.GetString(pickedKey, "");
  // Without a garage the caller's own carName stands and is the one charged for.
  if (garage) carName = garage->carName;
  userMoney = secure.GetInt(keys::kMoney, 0);
  // The car, colour and balance are filled in by now, so the caller gets current values even when
  // this refuses. A balance equal to the price is enough: 500 pays for 500 and leaves 0. The
  // ownership test keeps a repeated press from charging twice.
  if (colorName.empty() || userMoney < price || secure.GetInt(ownedKey(carName, colorName), 0) == 1) return false;
  secure.SetInt(ownedKey(carName, colorName), 1);
  userMoney -= price;
  secure.SetInt(keys::kMoney, userMoney);
  if (garage && garage->userMoneyText) garage->userMoneyText->text = AmountText(userMoney);
  return true;
}

}  // namespace trelvona
