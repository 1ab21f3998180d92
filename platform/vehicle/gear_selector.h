#pragma once
// The on-screen gear selector. `direction`: 0 drive, 1 park (holds the car), -1
// reverse. The active player vehicle follows it every frame, and its label shows the
// gear's letter. A tap on the control (`Cycle`) goes Drive → Reverse → Park → Drive.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class GearSelector : public Component {
  TRELVONA_COMPONENT(GearSelector)
 public:
  static constexpr int kReverse = -1, kDrive = 0, kPark = 1;
  int direction = kDrive;
  Ref<Text> label;

  void Describe(Fields& f) override;
  void Update() override;
  void SetDirection(int d);
  void Cycle();

  // "D", "R" or "P"; "" for a value that is no gear.
  static const char* Letter(int direction);

 private:
  void ShowLetter();
};

}  // namespace trelvona
