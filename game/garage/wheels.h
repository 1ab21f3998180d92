#pragma once
// The wheel objects of a car, kept with the car's scene data.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Wheels : public Component {
  TRELVONA_COMPONENT(Wheels)
 public:
  std::vector<Ref<GameObject>> wheels;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
