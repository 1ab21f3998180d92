#pragma once
// The rim panel: preview rim colours on the selected car, buy one for that car (every
// rim colour has the panel's one price) and choose which owned colour it wears.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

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
  Ref<GameObject> colors;
  Ref<Button> buyButton;
  Ref<Button> SelectButton;
  int colorPrice = 0;
  Ref<Text> colorPriceText;
  std::string colorName;
  int userMoney = 0;
  Ref<Button> wheelButton;
  Ref<GameObject> selectText;
  Ref<GameObject> selectedText;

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
