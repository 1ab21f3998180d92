#pragma once
// Input widgets as the window build meets them: any component with bound Hold(value)
// and Release() operations (the vehicle package's pedals, arrows, wheel, joystick).
// Going through the bound operations keeps this file free of the widget types.
#include <string>

namespace trelvona {

class Component;
class GameObject;

class WidgetOps {
 public:
  static bool IsInputWidget(Component* c);
  // The first input widget on the object, or nullptr.
  static Component* InputWidgetOn(GameObject* o);
  static bool Hold(Component* c, float value);
  static bool Release(Component* c);
  // Whether the widget reads a signed position (steering wheel, joystick) rather than a
  // plain press.
  static bool TakesSignedValue(const Component* c);
  // Calls a bound operation with no arguments; false when the component has none by that name.
  static bool Call(Component* c, const std::string& operation);
  // The object a described field of the component points at, itself or through a component
  // of it; nullptr when the field is missing, empty or holds something else.
  static GameObject* ObjectField(Component* c, const std::string& field);
};

}  // namespace trelvona
