/*
 * Plain course data; its only code names the fields.
 */
#include "game/challenges/event_info.h"

namespace trelvona {

void EventInfo::Describe(Fields& f) {
  f.field("Time", Time);
  f.field("parkingArea", parkingArea);
  f.field("levelNo", levelNo);
}

}  // namespace trelvona
