#pragma once
// The missions panel: refreshes every mission entry under its container.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Button;
class MissionsInfo;
class Text;

class MissionsController : public Component {
  TRELVONA_COMPONENT(MissionsController)
 public:
  GameObject* missionsObject = nullptr;
  // Working copies of the entry being refreshed.
  MissionsInfo* missionsInfo = nullptr;
  int amount = 0;
  Button* collect = nullptr;
  GameObject* goldIcon = nullptr;
  GameObject* moneyIcon = nullptr;
  Text* goldText = nullptr;
  Text* moneyText = nullptr;
  bool money = false;
  bool gold = false;
  int rewardAmount = 0;
  std::string name;

  void Describe(Fields& f) override;
  void CheckMissions();

 private:
  void CopyEntry(MissionsInfo& entry);
};

}  // namespace trelvona
