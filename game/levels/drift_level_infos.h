#pragma once
// A drift level's data: where it finishes, the seconds allowed and the points to reach.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class DriftLevelInfos : public Component {
  TRELVONA_COMPONENT(DriftLevelInfos)
 public:
  Ref<GameObject> finishPoint;
  float levelTime = 0;
  int levelScore = 0;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
