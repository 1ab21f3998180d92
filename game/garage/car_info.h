#pragma once
// What the garage knows about one car of the catalogue. The object carrying it is named
// like the car; that name keys every per-car profile value.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Material;

class CarInfo : public Component {
  TRELVONA_COMPONENT(CarInfo)
 public:
  std::string carName;
  std::string carType;
  int carPrice = 0;
  bool gold = false;
  bool money = false;
  GameObject* spoilers = nullptr;
  Material* carPaint = nullptr;
  Material* wheelCarPaint = nullptr;
  std::string mainTexture;
  std::string defaultColorName;
  std::string defaultWheelColorName;
  GameObject* carMesh = nullptr;
  GameObject* wheelMesh = nullptr;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
