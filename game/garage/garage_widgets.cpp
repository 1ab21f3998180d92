#include "game/garage/garage_widgets.h"

#include "game/garage/car_info.h"
#include "platform/engine/renderer.h"

namespace trelvona {

void ShowColourButtons(Button* buy, Button* select, GameObject* selectText, GameObject* selectedText, bool owned,
                       bool worn) {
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

}  // namespace trelvona
