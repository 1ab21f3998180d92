#pragma once
// The paint panel: preview body colours on the selected car, buy one for that car, and
// choose which owned colour it wears. The worn colour lives in the car's paint material,
// which the cities' cars share by name.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class ColorInfo;
class Material;
class Text;

class ColorCustomization : public Component {
  TRELVONA_COMPONENT(ColorCustomization)
 public:
  Material* carPaint = nullptr;
  std::string carName;
  std::string colorHexCode, specularHexCode;
  std::string defaultColorName;
  float smoothness = 0;
  Color color, specular;
  std::string camouflage;
  std::string camouflageName;
  std::string mainTexture;
  Ref<GameObject> colors;
  Ref<GameObject> viewPort;
  Ref<Button> buyButton;
  Ref<Button> selectButton;
  Ref<Text> selectText;
  Ref<Text> selectedText;
  int colorPrice = 0;
  Ref<Text> colorPriceText;
  std::string colorName;
  int userMoney = 0;
  int colorType = 0;
  std::vector<Ref<ColorInfo>> colorInfos;

  void Describe(Fields& f) override;
  void Start() override;

  void LoadColor();
  void UpdateInformations();
  void ColorsObject(GameObject* color);
  void CheckColorType(int value);
  void ColorSelect(std::string pickedName);
  void ColorPurchased();
  void SelectButt();
  ColorInfo* GetSelectedColorInfo();
  // Puts the paint stored for `car` into that car's material, leaving the panel's own
  // state alone; a car with no stored choice keeps its material's factory paint.
  void PaintCar(const std::string& car);

 private:
  void SeedDefaultColor();
  void ApplyColors();
  void ApplyTexture();
  void ShowWornButtons();
  ColorInfo* ColorInHand(const std::string& name) const;
  ColorInfo* WornColorInfo(const std::string& car);
  void RefreshCarTextures();
};

}  // namespace trelvona
