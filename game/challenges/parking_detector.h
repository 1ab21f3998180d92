#pragma once
// The winning rule of parking and parkour levels, on the car's footprint child: parks the
// level's slots in order and, after the last one, brakes the car and opens the success
// panel, advancing the family's unlock counter on a first-time win.
#include <vector>

#include "game/challenges/parking_slot_rule.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class ParkingDetector : public ParkingSlotRule {
  TRELVONA_COMPONENT(ParkingDetector)
 public:
  using ParkingStatus = ParkingSlotRule::ParkingStatus;

  Ref<GameObject> LevelsObject;
  int currentParkingArea = 0;
  Ref<Text> currentParkingAreaText;
  int parkingAreaCount = 0;
  std::vector<Ref<GameObject>> parkingAreaLevel;
  bool check = true;
  Ref<Text> text;
  float theTime = 0;
  float speed = 1;
  bool playing = true;
  Ref<GameObject> SuccesfulCanvas;
  Ref<GameObject> ParkourModeSuccesfulCanvas;
  Ref<GameObject> GearImage;
  Ref<GameObject> parkingLevels;
  Ref<GameObject> parkourLevels;
  Ref<GameObject> cars;
  int reward = 0, increaseAmount = 0;
  Ref<GameObject> rewardController;
  Ref<GameObject> bgImage;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

 private:
  void LoadParkingLevel();
  void LoadParkourLevel();
  void ShowCounter();
  void ShowLevelHud();
  void RunClock();
  void CompleteSlot();
  void NextSlot();
  void WinLevel();
};

}  // namespace trelvona
