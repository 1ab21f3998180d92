#pragma once
// The neon panel: preview neon colours on the selected car, buy one for that car and
// choose which owned colour it wears. The colour named "Black" switches the neon off:
// each car's first child is its unlit look, its second child the lit neon.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Button;
class Material;
class Text;

class NeonLightsCustomization : public Component {
  TRELVONA_COMPONENT(NeonLightsCustomization)
 public:
  GameObject* cars = nullptr;
  Material* neon = nullptr;
  std::string carName;
  std::string neonColorHexCode;
  Color color;
  GameObject* colors = nullptr;
  Button* buyButton = nullptr;
  Button* SelectButton = nullptr;
  int colorPrice = 0;
  Text* colorPriceText = nullptr;
  std::string colorName;
  int userMoney = 0;
  Button* wheelButton = nullptr;
  GameObject* selectText = nullptr;
  GameObject* selectedText = nullptr;

  void Describe(Fields& f) override;
  void Start() override;

  void UpdateInformations();
  void LoadColor();
  void ColorSelect(std::string pickedName);
  void SelectButt();
  void ColorPurchased();
  // Puts the neon stored for `car` on that car (lit in its colour, or switched off),
  // leaving the panel alone.
  void PaintCar(const std::string& car);

 private:
  void ApplyOffState();
  void ApplyColor();
};

}  // namespace trelvona
