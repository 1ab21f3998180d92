#pragma once
// A parkour level's data: its slot at the end of the course (only the first one counts).
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class ParkourInfo : public Component {
  TRELVONA_COMPONENT(ParkourInfo)
 public:
  std::vector<Ref<GameObject>> parkingArea;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
