#pragma once
// The neon panel: preview neon colours on the selected car, buy one for that car and
// choose which owned colour it wears. The colour named "Black" switches the neon off:
// each car's first child is its unlit look, its second child the lit neon.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Material;
class Text;

class NeonLightsCustomization : public Component {
  TRELVONA_COMPONENT(NeonLightsCustomization)
 public:
  Ref<GameObject> cars;
  Material* neon = nullptr;
  std::string carName;
  std::string neonColorHexCode;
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
  // Puts the neon stored for `car` on that car (lit in its colour, or switched off),
  // leaving the panel alone.
  void PaintCar(const std::string& car);

 private:
  void ApplyOffState();
  void ApplyColor();
};

}  // namespace trelvona
