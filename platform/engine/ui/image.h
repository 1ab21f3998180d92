#pragma once
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Image : public Component {
  TRELVONA_COMPONENT(Image)
 public:
  Color color = Color::White();
  std::string sprite;  // name of the picture; "" draws a plain rectangle
  float fillAmount = 1;
  bool raycastTarget = true;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
