#pragma once
// The event panels' buttons: start the event of the zone the car is in, leave, go to the
// garage, or skip the offered course.
#include "platform/engine/component.h"

namespace trelvona {

class EventsCanvas : public Component {
  TRELVONA_COMPONENT(EventsCanvas)
 public:
  GameObject* parkourUI = nullptr;
  GameObject* parkingUI = nullptr;
  GameObject* parkingLevels = nullptr;
  GameObject* parkourLevels = nullptr;
  GameObject* events = nullptr;
  GameObject* parkingDetector = nullptr;

  void Describe(Fields& f) override;
  void Start() override;

  void StartButton();
  void LeaveEvent();
  void MainMenu();
  void SkipLevel();

 private:
  void ShowCourse(GameObject* courses, int index);
};

}  // namespace trelvona
