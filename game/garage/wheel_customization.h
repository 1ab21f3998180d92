#pragma once
// The rim panel: preview rim colours on the selected car, buy one for that car (every
// rim colour has the panel's one price) and choose which owned colour it wears.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Button;
class Material;
class Text;

class WheelCustomization : public Component {
  TRELVONA_COMPONENT(WheelCustomization)
 public:
  Material* wheelCarPaint = nullptr;
  std::string carName;
  std::string wheelColorHexCode;
  std::string defaultWheelColorName;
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
  // Puts the rim colour stored for `car` on that car's rims, leaving the panel alone.
  void PaintCar(const std::string& car);

 private:
  void ApplyColor();
};

}  // namespace trelvona
