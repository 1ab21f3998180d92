#pragma once
// Fits every car of the city with the driving rules. The rules are configured once, on
// inactive prototype objects of the challenges scene file; in its Awake this component
// adds a copy of each prototype component (fields and enabled state) to every car under
// `cars` (`carRules`) and to each car's "ParkingDetector" child (`footprintRules`). A
// field naming the car's own parts that the prototype leaves empty (`carController`,
// `parkingDetector`) is pointed at this car's. It must wake before the scene setup
// (GameModeController), which switches the rules per mode: the challenges file sorts
// after the cars file and before the levels file.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class CarRules : public Component {
  TRELVONA_COMPONENT(CarRules)
 public:
  Ref<GameObject> cars;
  Ref<GameObject> carRules;
  Ref<GameObject> footprintRules;

  static constexpr const char* kFootprintName = "ParkingDetector";
  static constexpr const char* kCarsName = "Cars";

  void Describe(Fields& f) override;
  void Awake() override;

  // Copies every component of `prototypes` onto `target` that it does not carry yet.
  static void Fit(GameObject* target, const GameObject* prototypes, GameObject* car);
};

}  // namespace trelvona
