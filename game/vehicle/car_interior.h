#pragma once
// On each car: the exterior body and the cockpit model, of which only the cockpit shows
// while the vehicle camera sits in the driver's seat.
#include "platform/engine/component.h"

namespace trelvona {

class CarInterior : public Component {
  TRELVONA_COMPONENT(CarInterior)
 public:
  Ref<GameObject> carExterior;
  Ref<GameObject> carInterior;
  Ref<GameObject> Camera;  // the vehicle camera object

  void Describe(Fields& f) override;
  void Start() override;
  void InteriorCam();
};

}  // namespace trelvona
