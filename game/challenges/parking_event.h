#pragma once
// The parking rule and clock of a city event, on the car's footprint child: park the
// course's slots in order before the time runs out to win the event's money.
#include <string_view>
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

class GearSelector;
class Material;
class Text;
class VehicleController;

class ParkingEvent : public Component {
  TRELVONA_COMPONENT(ParkingEvent)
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
  bool playing = true;
  GameObject* GearImage = nullptr;
  int currentParkingArea = 0;
  int parkingAreaCount = 0;
  std::vector<GameObject*> parkingAreaEvent;
  float eventTime = 0;
  bool check = true;
  int parkingLevelNo = 0;
  int parkourLevelNo = 0;
  GameObject* parkingLevels = nullptr;
  GameObject* parkourLevels = nullptr;
  GameObject* succesfulCanvas = nullptr;
  GameObject* failedCanvas = nullptr;
  Text* completedLevelText = nullptr;
  GameObject* rewardController = nullptr;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;

  void ChangeParkingStatus(int status);

 private:
  void StepStatus();
  void RunClock();
  void CompleteSlot();
  void WinEvent();
  void PayEvent(std::string_view counterKey, int levelNo);
};

}  // namespace trelvona
