#pragma once
// A drift level's data: where it finishes, the seconds allowed and the points to reach.
#include "platform/engine/component.h"

namespace trelvona {

class DriftLevelInfos : public Component {
  TRELVONA_COMPONENT(DriftLevelInfos)
 public:
  GameObject* finishPoint = nullptr;
  float levelTime = 0;
  int levelScore = 0;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
