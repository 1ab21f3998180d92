#pragma once
// One mystery box's reward; a box already collected on this map hides itself.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class MysteryBoxInfo : public Component {
  TRELVONA_COMPONENT(MysteryBoxInfo)
 public:
  int rewardamount = 0;
  bool gold = false;
  bool money = false;
  std::string dayofTime;

  void Describe(Fields& f) override;
  void Start() override;
};

}  // namespace trelvona
