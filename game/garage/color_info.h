#pragma once
// One body colour of the paint panel. The object carrying it is named like the colour;
// that name keys the per-car ownership of the colour.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

enum class ColorType : int { Normal = 0, Matte = 1, Chrome = 2, Camouflage = 3 };

class ColorInfo : public Component {
  TRELVONA_COMPONENT(ColorInfo)
 public:
  int colorPrice = 0;
  std::string colorHexCode;
  std::string specularHexCode;
  float smoothness = 0;
  std::string camouflage;  // texture name; empty for every kind but camouflage
  std::string camouflageName;
  ColorType colorType = ColorType::Normal;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
