#pragma once
// The wheel objects of a car, kept with the car's scene data.
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

class Wheels : public Component {
  TRELVONA_COMPONENT(Wheels)
 public:
  std::vector<GameObject*> wheels;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
