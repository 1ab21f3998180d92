/*
 * Turns a map icon towards the car when it comes into view.
 */
#include "game/challenges/event_icon_look_at.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void EventIconLookAt::Describe(Fields& f) { f.field("car", car); }

void EventIconLookAt::Start() { car = engine().FindWithTag("Player"); }

void EventIconLookAt::OnBecameVisible() {
  if (!car) return;
  transform().LookAt(car->transform().position());
  Vector3 e = transform().eulerAngles();
  // LookAt may tilt the icon, so its pitch is forced to 90 to keep it flat while the other two
  // angles stay.
  transform().set_eulerAngles({90, e.y, e.z});
}

}  // namespace trelvona
