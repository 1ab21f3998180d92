#pragma once
// Turns level wins, level failures and car purchases into analytics events. Lives for
// the whole run; a copy that arrives with a later scene removes itself.
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"

namespace trelvona {

enum class ProgressionStatus;

class GAManager : public Component {
  TRELVONA_COMPONENT(GAManager)
 public:
  static GAManager* instance(Engine& engine) { return engine.Instance<GAManager>(); }

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnLevelCompleteParking(int _level);
  void OnLevelCompleteParkour(int _level);
  void OnLevelCompleteDrift(int _level);
  void OnLevelCompleteCheckpoint(int _level);
  void OnLevelCompleteParkingNight(int _level);
  void OnLevelCompleteParkourNight(int _level);
  void OnLevelCompleteDriftNight(int _level);
  void OnLevelCompleteCheckpointNight(int _level);

  void OnLevelFailedParking(int _level);
  void OnLevelFailedDrift(int _level);
  void OnLevelFailedCheckpoint(int _level);
  void OnLevelFailedParkingNight(int _level);
  void OnLevelFailedDriftNight(int _level);
  void OnLevelFailedCheckpointNight(int _level);

  void PurchasedCar(const std::string& _carName);

 private:
  void Progression(ProgressionStatus status, std::string_view prefix, int level);
};

}  // namespace trelvona
