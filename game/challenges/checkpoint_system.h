#pragma once
// Runs a checkpoint level on the car: only the next gate is shown, driving through it
// shows the one after, and passing the last gate with time left wins.
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

class Text;
class VehicleController;

class CheckpointSystem : public Component {
  TRELVONA_COMPONENT(CheckpointSystem)
 public:
  GameObject* checkPointObject = nullptr;
  std::vector<GameObject*> checkPoints;
  int currentPoint = 0;
  float levelTime = 0;
  float startTime = 0;
  bool playing = false;
  GameObject* levelFailed = nullptr;
  GameObject* levelSuccesful = nullptr;
  Text* levelTimeText = nullptr;
  Text* endTimeText = nullptr;
  GameObject* checkpointLevels = nullptr;
  VehicleController* carController = nullptr;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;

  void enableNextCheckPoint();

 private:
  void Fail();
  void Win();
  bool Night() const;
};

}  // namespace trelvona
