#pragma once
// The winning rule of parking and parkour levels, on the car's footprint child: parks the
// level's slots in order and, after the last one, brakes the car and opens the success
// panel, advancing the family's unlock counter on a first-time win.
#include <vector>

#include "game/challenges/parking_slot_rule.h"

namespace trelvona {

class Text;

class ParkingDetector : public ParkingSlotRule {
  TRELVONA_COMPONENT(ParkingDetector)
 public:
  using ParkingStatus = ParkingSlotRule::ParkingStatus;

  GameObject* LevelsObject = nullptr;
  int currentParkingArea = 0;
  Text* currentParkingAreaText = nullptr;
  int parkingAreaCount = 0;
  std::vector<GameObject*> parkingAreaLevel;
  bool check = true;
  Text* text = nullptr;
  float theTime = 0;
  float speed = 1;
  bool playing = true;
  GameObject* SuccesfulCanvas = nullptr;
  GameObject* ParkourModeSuccesfulCanvas = nullptr;
  GameObject* GearImage = nullptr;
  GameObject* parkingLevels = nullptr;
  GameObject* parkourLevels = nullptr;
  GameObject* cars = nullptr;
  int reward = 0, increaseAmount = 0;
  GameObject* rewardController = nullptr;
  GameObject* bgImage = nullptr;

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
