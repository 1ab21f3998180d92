#pragma once
// The event panels' buttons: start the event of the zone the car is in, leave, go to the
// garage, or skip the offered course.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class EventsCanvas : public Component {
  TRELVONA_COMPONENT(EventsCanvas)
 public:
  Ref<GameObject> parkourUI;
  Ref<GameObject> parkingUI;
  Ref<GameObject> parkingLevels;
  Ref<GameObject> parkourLevels;
  Ref<GameObject> events;
  Ref<GameObject> parkingDetector;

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
