#pragma once
// On each car: points the vehicle camera at this car when the scene starts; in an online
// room only our own car does, so another player's car never takes our camera.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class playerCarCamera : public Component {
  TRELVONA_COMPONENT(playerCarCamera)
 public:
  Ref<GameObject> carCamera;
  Ref<GameObject> playerCar;

  void Describe(Fields& f) override;
  void Start() override;

 private:
  void Follow();
};

}  // namespace trelvona
