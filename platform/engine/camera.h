#pragma once
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Camera : public Component {
  TRELVONA_COMPONENT(Camera)
 public:
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;
  bool orthographic = false;
  float orthographicSize = 5;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  std::string targetTexture;  // name of the render texture it draws into; "" = screen
  // Normalised viewport rectangle on the screen.
  float rectX = 0, rectY = 0, rectW = 1, rectH = 1;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
