/*
 * Registers each data member of a car's entry under its own name; the class does nothing else, and
 * the painting and customization components read its materials, texture and meshes directly.
 */
#include "game/garage/car_info.h"

namespace trelvona {

void CarInfo::Describe(Fields& f) {
  f.field("carName", carName);
  f.field("carType", carType);
  f.field("carPrice", carPrice);
  f.field("gold", gold);
  f.field("money", money);
  f.field("spoilers", spoilers);
  f.field("carPaint", carPaint);
  f.field("wheelCarPaint", wheelCarPaint);
  f.field("mainTexture", mainTexture);
  f.field("defaultColorName", defaultColorName);
  f.field("defaultWheelColorName", defaultWheelColorName);
  f.field("carMesh", carMesh);
  f.field("wheelMesh", wheelMesh);
}

}  // namespace trelvona
