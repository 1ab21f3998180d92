#pragma once
// Applies the stored traffic setting when the city starts and the in-game traffic
// switch afterwards; no traffic in online rooms.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Toggle;

class TrafficController : public Component {
  TRELVONA_COMPONENT(TrafficController)
 public:
  Ref<Toggle> on;
  Ref<GameObject> trafficSystem;
  Ref<GameObject> RoadMark;

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;

  void TrafficOn();
  void EnableAllCars();
  void DisableAllCars();

 private:
  void ShowDayTraffic();
  void ClearDayTraffic();
};

}  // namespace trelvona
