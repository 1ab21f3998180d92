#pragma once
// On the player's car in free drive: driving through a speed camera at or above its
// target pays once per camera, ever; too slowly shows a notice.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class SpeedCheckInfo;
class Text;
class VehicleController;

class SpeedCheck : public Component {
  TRELVONA_COMPONENT(SpeedCheck)
 public:
  Ref<Text> speedText;
  Ref<Text> moneyText;
  Ref<GameObject> capture;
  Ref<GameObject> tooSlowText;
  Ref<GameObject> completedText;
  Ref<GameObject> speedCheckParent;
  float time = 3;
  bool checkTime = false;
  int targetSpeed = 0;
  std::string speedCheckNo;
  int speedCheckChildNo = 0;
  std::string unitType;
  Ref<VehicleController> carController;
  Ref<GameObject> cars;
  int reward = 0;
  Ref<GameObject> rewardController;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;

 private:
  void ShowPassedMarkers();
  void Measure(const SpeedCheckInfo& info);
  void Passed();
  void TooSlow();
  void NoticeTimer();
  void EndNotice();
};

}  // namespace trelvona
