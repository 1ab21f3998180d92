/*
 * Offers city events to a roaming car. Start turns the parking components off, and while the car
 * stays in a trigger the matching start panel is shown, provided the saved counter still points to
 * a course.
 */
#include "game/challenges/events_manager.h"

#include "game/challenges/challenge_rules.h"
#include "game/challenges/parking_detector.h"
#include "game/challenges/parking_event.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"

namespace trelvona {

using namespace challenges;

void EventsManager::Describe(Fields& f) {
  f.field("parkingUI", parkingUI);
  f.field("parkourUI", parkourUI);
  f.field("parkingDetector", parkingDetector);
  f.field("parkingLevels", parkingLevels);
  f.field("parkourLevels", parkourLevels);
}

void EventsManager::Start() {
  if (!parkingDetector) return;
  if (auto* event = parkingDetector->GetComponent<ParkingEvent>()) event->set_enabled(false);
  if (auto* detector = parkingDetector->GetComponent<ParkingDetector>()) detector->set_enabled(false);
}

// Once every course of a kind has been won there is nothing left to offer.
bool EventsManager::Offered(const GameObject* courses, std::string_view counterKey) const {
  // The counter is the index of the next course: with three courses, 0 to 2 find a child and 3
  // finds none.
  return ChildAt(courses, SecurePrefs(*this).GetInt(counterKey, 0)) != nullptr;
}

void EventsManager::OnTriggerStay(Collider* other) {
  const GameObject* o = other ? other->gameObject() : nullptr;
  if (!o) return;
  // Both panels are set on every call, so a trigger of one kind hides the other kind's panel, and
  // a trigger with neither tag hides both.
  SetActive(parkingUI, o->CompareTag("ParkingEvent") && Offered(parkingLevels, keys::kParkingEvent));
  SetActive(parkourUI, o->CompareTag("ParkourEvent") && Offered(parkourLevels, keys::kParkourEvent));
}

}  // namespace trelvona
