#pragma once
// The parking aid: six rays from the car (three ahead, three behind) light a green,
// yellow or red segment each by the distance to the nearest "collider", and the closest
// band sets the beep's pitch. Hidden and silent above 15 km/h.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace trelvona {

class AudioSource;

class ParkingSensor : public Component {
  TRELVONA_COMPONENT(ParkingSensor)
 public:
  Ref<GameObject> playerCar;
  Ref<GameObject> ParkingSensorUI;
  Ref<AudioSource> sensorSound;
  Ref<GameObject> Sound;
  bool red = false, yellow = false, green = false;
  bool red2 = false, yellow2 = false, green2 = false;
  bool red3 = false, yellow3 = false, green3 = false;
  bool red4 = false, yellow4 = false, green4 = false;
  bool red5 = false, yellow5 = false, green5 = false;
  bool red6 = false, yellow6 = false, green6 = false;
  Vector3 frontSensorPosition;
  float frontSensorAngle = 30;
  float maxRed = 0, maxYellow = 0, maxGreen = 0;
  int City = 0;
  Ref<GameObject> cars;
  Ref<GameObject> frontCenterGreen;
  Ref<GameObject> frontCenterYellow;
  Ref<GameObject> frontCenterRed;
  Ref<GameObject> frontRightGreen;
  Ref<GameObject> frontRightYellow;
  Ref<GameObject> frontRightRed;
  Ref<GameObject> frontLeftGreen;
  Ref<GameObject> frontLeftYellow;
  Ref<GameObject> frontLeftRed;
  Ref<GameObject> rearCenterGreen;
  Ref<GameObject> rearCenterYellow;
  Ref<GameObject> rearCenterRed;
  Ref<GameObject> rearRightGreen;
  Ref<GameObject> rearRightYellow;
  Ref<GameObject> rearRightRed;
  Ref<GameObject> rearLeftGreen;
  Ref<GameObject> rearLeftYellow;
  Ref<GameObject> rearLeftRed;

  static constexpr float kHideAboveKmh = 15;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  void ResetParkingSensor();

 private:
  struct Sensor {
    bool* red;
    bool* yellow;
    bool* green;
    GameObject* redSegment;
    GameObject* yellowSegment;
    GameObject* greenSegment;
    bool backward;
    float turn;  // degrees about the up axis
  };
  Sensor SensorAt(int i);
  void Hide();
  void SensorPass();
  void Measure(Sensor s);
  void Beep();
};

}  // namespace trelvona
