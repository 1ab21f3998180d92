#pragma once
// What the garage knows about one car of the catalogue. The object carrying it is named
// like the car; that name keys every per-car profile value.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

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
  Ref<GameObject> spoilers;
  Material* carPaint = nullptr;
  Material* wheelCarPaint = nullptr;
  std::string mainTexture;
  std::string defaultColorName;
  std::string defaultWheelColorName;
  Ref<GameObject> carMesh;
  Ref<GameObject> wheelMesh;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
