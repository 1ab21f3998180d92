#pragma once
// Small helpers the garage panels share: showing and hiding widgets that may be left
// unset in the scene, and finding a car of a container by its name.
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

class CarInfo;
class Material;

inline void Show(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}
inline void Show(Component* widget, bool shown) {
  if (widget) widget->gameObject()->SetActive(shown);
}
inline void SetInteractable(Button* button, bool on) {
  if (button) button->interactable = on;
}
// The buy and select buttons of a colour panel for the colour in hand: buy when it is not
// owned; select, greyed out with the "selected" caption, when it is the one worn.
void ShowColourButtons(Button* buy, Button* select, GameObject* selectText, GameObject* selectedText, bool owned,
                       bool worn);

// The rim and neon panels' purchase: the colour last picked (stored under `pickedKey`) is
// bought for the garage's current car when the money reaches `price` and the car does not
// own it yet. Fills in the car, the colour and the balance; true when it was bought.
bool BuyCarColour(Component& panel, std::string_view pickedKey,
                  const std::function<std::string(std::string_view car, std::string_view colour)>& ownedKey, int price,
                  std::string& carName, std::string& colorName, int& userMoney);

// A car's neon as its stored choice says: the first child (the unlit look) shown exactly
// when the choice is the off colour "Black", the second (the lit neon) otherwise. The
// garage and the cities both go by it, so a neon switched off stays off on the road.
inline constexpr const char* kNeonOffColor = "Black";
void ApplyStoredNeonState(const Component& c, GameObject* car);

// Hides every child of `container`.
void HideChildren(GameObject* container);
// Hides every child of `container` and shows the one named `name` (none when no child
// has that name, the empty name included).
void ShowOnlyChild(GameObject* container, const std::string& name);

GameObject* FindCar(GameObject* cars, const std::string& carName);
CarInfo* FindCarInfo(GameObject* cars, const std::string& carName);
// -1 when no child of `cars` has that name.
int IndexOfCar(GameObject* cars, const std::string& carName);
// The material of the first renderer on `object`.
Material* MaterialOf(GameObject* object);

}  // namespace trelvona
