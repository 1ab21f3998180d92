#pragma once
// On the player's car in free drive: shows an event zone's start panel while the car is
// in the zone, and keeps the parking rules off while roaming.
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class EventsManager : public Component {
  TRELVONA_COMPONENT(EventsManager)
 public:
  Ref<GameObject> parkingUI;
  Ref<GameObject> parkourUI;
  Ref<GameObject> parkingDetector;
  Ref<GameObject> parkingLevels;
  Ref<GameObject> parkourLevels;

  void Describe(Fields& f) override;
  void Start() override;
  void OnTriggerStay(Collider* other) override;

 private:
  bool Offered(const GameObject* courses, std::string_view counterKey) const;
};

}  // namespace trelvona
