#pragma once
// One rim colour of its garage panel; the object carrying it is named like the colour.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class WheelColorInfo : public Component {
  TRELVONA_COMPONENT(WheelColorInfo)
 public:
  std::string colorHexCode;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
