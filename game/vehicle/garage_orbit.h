#pragma once
// Switches the garage's orbit camera off while a panel covers the view, and on again.
#include "platform/engine/component.h"

namespace trelvona {

class GarageOrbit : public Component {
  TRELVONA_COMPONENT(GarageOrbit)
 public:
  Ref<GameObject> camera;  // the object carrying the Orbit

  void Describe(Fields& f) override;
  void OrbitOff();
  void OrbitOn();

 private:
  void SetOrbit(bool on);
};

}  // namespace trelvona
