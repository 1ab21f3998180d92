#pragma once
// The on-screen gear selector. `direction`: 0 drive, 1 park (holds the car), -1
// reverse. The active player vehicle follows it every frame.
#include "platform/engine/component.h"

namespace trelvona {

class GearSelector : public Component {
  TRELVONA_COMPONENT(GearSelector)
 public:
  static constexpr int kReverse = -1, kDrive = 0, kPark = 1;
  int direction = kDrive;

  void Describe(Fields& f) override;
  void Update() override;
  void SetDirection(int d) { direction = d; }
};

}  // namespace trelvona
