#pragma once
// On the player's car in free drive: driving into a mystery box pays its money or gold
// once, and the box stays gone on this map for good.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class MysteryBox : public Component {
  TRELVONA_COMPONENT(MysteryBox)
 public:
  int rewardamount = 0;
  Ref<GameObject> box;
  std::string name;
  std::string dayofTime;
  bool gold = false;
  bool money = false;
  Ref<GameObject> MysteryBoxPanel;
  Ref<Text> RewardText;
  Ref<GameObject> goldImage;
  Ref<GameObject> moneyImage;

  static constexpr float kPanelSeconds = 3;

  void Describe(Fields& f) override;
  void Start() override;
  void OnTriggerEnter(Collider* other) override;

 private:
  void Collect(GameObject* found);
  void HidePanel();
};

}  // namespace trelvona
