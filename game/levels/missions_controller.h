#pragma once
// The missions panel: refreshes every mission entry under its container.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class MissionsInfo;
class Text;

class MissionsController : public Component {
  TRELVONA_COMPONENT(MissionsController)
 public:
  Ref<GameObject> missionsObject;
  // Working copies of the entry being refreshed.
  Ref<MissionsInfo> missionsInfo;
  int amount = 0;
  Ref<Button> collect;
  Ref<GameObject> goldIcon;
  Ref<GameObject> moneyIcon;
  Ref<Text> goldText;
  Ref<Text> moneyText;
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
