#pragma once
// On the camera button: finds the player's car, switches its chassis motion on shortly
// after the scene starts, and swaps its exterior and cockpit models when pressed (after
// the vehicle camera, bound to the same press, has changed its view).
#include "platform/engine/component.h"

namespace trelvona {

class ChangeCameraButton : public Component {
  TRELVONA_COMPONENT(ChangeCameraButton)
 public:
  Ref<GameObject> cars;
  Ref<GameObject> playerCar;

  void Describe(Fields& f) override;
  void Start() override;
  void ChangeCamera();
  void Chassis();
};

}  // namespace trelvona
