/*
 * Carries out the event panels' buttons. The panel that is active tells which kind of event is
 * meant, and the saved counter of that kind is the child index of the course to open. SkipLevel
 * moves the same counter that StartButton reads.
 */
#include "game/challenges/events_canvas.h"

#include "game/challenges/challenge_rules.h"
#include "game/challenges/parking_event.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

using namespace challenges;

void EventsCanvas::Describe(Fields& f) {
  f.field("parkourUI", parkourUI);
  f.field("parkingUI", parkingUI);
  f.field("parkingLevels", parkingLevels);
  f.field("parkourLevels", parkourLevels);
  f.field("events", events);
  f.field("parkingDetector", parkingDetector);
  f.op("StartButton", &EventsCanvas::StartButton);
  f.op("LeaveEvent", &EventsCanvas::LeaveEvent);
  f.op("MainMenu", &EventsCanvas::MainMenu);
  f.op("SkipLevel", &EventsCanvas::SkipLevel);
}

void EventsCanvas::Start() { parkingDetector = engine().FindWithTag("ParkingDetector"); }

void EventsCanvas::StartButton() {
  // EventsManager switches this component off for free roaming, so it has to be enabled again
  // before an event.
  if (auto* event = FindComponentOn<ParkingEvent>(parkingDetector)) event->set_enabled(true);
  auto& secure = SecurePrefs(*this);
  if (ActiveSelf(parkingUI)) {
    ShowCourse(parkingLevels, secure.GetInt(keys::kParkingEvent, 0));
    SetActive(parkingLevels, true);
  }
  if (ActiveSelf(parkourUI)) {
    ShowCourse(parkourLevels, secure.GetInt(keys::kParkourEvent, 0));
    SetActive(parkourLevels, true);
    // The car whose footprint runs the event: single-player cars carry no "Player" tag.
    GameObject* car = parkingDetector ? parkingDetector->parent() : nullptr;
    // Parkour courses are driven with all four wheels; nothing in this class sets the drive type
    // back.
    if (auto* controller = FindComponentOn<VehicleController>(car)) controller->car.driveType = DriveType::AWD;
  }
}

// An index without a course is only logged, and the events object then stays visible.
void EventsCanvas::ShowCourse(GameObject* courses, int index) {
  GameObject* course = ChildAt(courses, index);
  if (!course) {
    Log::Debug("EventsCanvas: no event course " + std::to_string(index));
    return;
  }
  course->SetActive(true);
  SetActive(events, false);
}

void EventsCanvas::LeaveEvent() {
  // Reloading the current scene leaves the event by starting the city afresh.
  if (Scene* scene = engine().activeScene()) engine().LoadScene(scene->name());
}

void EventsCanvas::MainMenu() { engine().LoadScene("Garage"); }

// Stores the next index without opening a course. With five courses, skipping at 4 stores 5, which
// has no child, so EventsManager stops offering that kind.
void EventsCanvas::SkipLevel() {
  auto& secure = SecurePrefs(*this);
  if (ActiveSelf(parkingUI)) secure.SetInt(keys::kParkingEvent, secure.GetInt(keys::kParkingEvent, 0) + 1);
  if (ActiveSelf(parkourUI)) secure.SetInt(keys::kParkourEvent, secure.GetInt(keys::kParkourEvent, 0) + 1);
}

}  // namespace trelvona
