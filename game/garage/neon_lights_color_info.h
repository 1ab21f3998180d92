#pragma once
// One neon light colour of its garage panel; the object carrying it is named like the colour.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class NeonLightsColorInfo : public Component {
  TRELVONA_COMPONENT(NeonLightsColorInfo)
 public:
  std::string colorHexCode;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
