#pragma once
// The parking rule and clock of a city event, on the car's footprint child: park the
// course's slots in order before the time runs out to win the event's money.
#include <string_view>
#include <vector>

#include "game/challenges/parking_slot_rule.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class ParkingEvent : public ParkingSlotRule {
  TRELVONA_COMPONENT(ParkingEvent)
 public:
  using ParkingStatus = ParkingSlotRule::ParkingStatus;

  bool playing = true;
  Ref<GameObject> GearImage;
  int currentParkingArea = 0;
  int parkingAreaCount = 0;
  std::vector<Ref<GameObject>> parkingAreaEvent;
  float eventTime = 0;
  bool check = true;
  int parkingLevelNo = 0;
  int parkourLevelNo = 0;
  Ref<GameObject> parkingLevels;
  Ref<GameObject> parkourLevels;
  Ref<GameObject> succesfulCanvas;
  Ref<GameObject> failedCanvas;
  Ref<Text> completedLevelText;
  Ref<GameObject> rewardController;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

 private:
  void RunClock();
  void CompleteSlot();
  void WinEvent();
  void PayEvent(std::string_view counterKey, int levelNo);
};

}  // namespace trelvona
