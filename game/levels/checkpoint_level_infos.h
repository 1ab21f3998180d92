#pragma once
// A checkpoint level's data: the seconds allowed to pass every gate.
#include "platform/engine/component.h"

namespace trelvona {

class CheckpointLevelInfos : public Component {
  TRELVONA_COMPONENT(CheckpointLevelInfos)
 public:
  float levelTime = 0;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
