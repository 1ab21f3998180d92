#pragma once
// One speed camera's data, on its trigger object.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class SpeedCheckInfo : public Component {
  TRELVONA_COMPONENT(SpeedCheckInfo)
 public:
  int targetSpeed = 0;       // km/h
  std::string speedCheckNo;  // the camera's key in the secure store
  int speedCheckChildNo = 0;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
