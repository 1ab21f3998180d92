#pragma once
// One city event course: its time, its slots in parking order, and the counter value a
// completion stores.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class EventInfo : public Component {
  TRELVONA_COMPONENT(EventInfo)
 public:
  float Time = 0;
  std::vector<Ref<GameObject>> parkingArea;
  int levelNo = 0;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
