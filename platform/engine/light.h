#pragma once
// A light of the 3D view: "point" shines every way, "spot" along the object's forward in a
// cone, "directional" is the scene's sun (or moon), shining along the object's forward
// from afar. Street lamps and shop signs carry a point light; the window build lights each
// draw with the few nearest. A scene whose directional light is dim is a night scene.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Light : public Component {
  TRELVONA_COMPONENT(Light)
 public:
  std::string lightType = "point";  // point, spot or directional
  Color color{1, 0.85f, 0.6f, 1};
  float intensity = 1;
  float range = 10;      // metres; nothing past it is lit (point and spot)
  float spotAngle = 60;  // degrees across the cone, for a spot light

  bool directional() const { return lightType == "directional"; }
  bool spot() const { return lightType == "spot"; }
  void Describe(Fields& f) override;
};

}  // namespace trelvona
