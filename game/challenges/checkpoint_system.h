#pragma once
// Runs a checkpoint level on the car: only the next gate is shown, driving through it
// shows the one after, and passing the last gate with time left wins. While the run is on
// the gate line shows the gates passed of all and how far the next one is, and the arrow
// points the way to it, seen from the car.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Image;
class Text;
class VehicleController;

class CheckpointSystem : public Component {
  TRELVONA_COMPONENT(CheckpointSystem)
 public:
  Ref<GameObject> checkPointObject;
  std::vector<Ref<GameObject>> checkPoints;
  int currentPoint = 0;
  float levelTime = 0;
  float startTime = 0;
  bool playing = false;
  Ref<GameObject> levelFailed;
  Ref<GameObject> levelSuccesful;
  Ref<Text> levelTimeText;
  Ref<Text> endTimeText;
  Ref<GameObject> checkpointLevels;
  Ref<VehicleController> carController;
  Ref<Text> gateText;
  Ref<Image> gateArrow;  // takes the sprite "gate_arrow_N", N the eighth of a turn to the gate

  // Which of the eight arrows points to a target that lies `ahead` metres in front of the
  // car and `right` metres to its right: 0 straight ahead, counting clockwise.
  static int ArrowFor(float ahead, float right);
  static std::string GateLine(int passed, int gates, float metres);

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;

  void enableNextCheckPoint();

 private:
  void Fail();
  void Win();
  bool Night() const;
  void ShowNextGate();
};

}  // namespace trelvona
