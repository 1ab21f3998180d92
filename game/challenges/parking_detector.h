#pragma once
// The winning rule of parking and parkour levels, on the car's footprint child: parks the
// level's slots in order and, after the last one, brakes the car and opens the success
// panel, advancing the family's unlock counter on a first-time win.
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

class GearSelector;
class Material;
class Text;
class VehicleController;

class ParkingDetector : public Component {
  TRELVONA_COMPONENT(ParkingDetector)
 public:
  enum class ParkingStatus { NotParking, ParkBetter, SlowDownToPark, ParkingCanCompleted, ParkingCompleted };

  bool isInside = false;
  bool isHittingAll = false;
  bool isHitting1 = false, isHitting2 = false, isHitting3 = false, isHitting4 = false;
  Material* parkingArea = nullptr;
  bool isParking = false;
  ParkingStatus parkingStatus = ParkingStatus::NotParking;
  VehicleController* carController = nullptr;
  GearSelector* gear = nullptr;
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
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;

  void ChangeParkingStatus(int status);

 private:
  void LoadParkingLevel();
  void LoadParkourLevel();
  void ShowCounter();
  void StepStatus();
  void RunClock();
  void CompleteSlot();
  void NextSlot();
  void WinLevel();
};

}  // namespace trelvona
