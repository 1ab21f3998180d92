#include "game/challenges/event_info.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(EventInfo);

void EventInfo::Describe(Fields& f) {
  f.field("Time", Time);
  f.field("parkingArea", parkingArea);
  f.field("levelNo", levelNo);
}

}  // namespace trelvona
