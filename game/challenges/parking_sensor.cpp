/*
 * Measures the distance to obstacles around the car and shows it as coloured segments and a beep.
 * Update first checks the selected car's speed: above the limit Hide darkens and silences the aid,
 * otherwise SensorPass casts the rays and Beep turns the results into sound. The eighteen band
 * flags are the shared state: Measure writes them through the pointers that SensorAt hands out,
 * and Beep reads them the same way. The pass therefore has to come before the beep.
 */
#include "game/challenges/parking_sensor.h"

#include "game/challenges/challenge_rules.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/collision.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/image.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

using namespace challenges;

namespace {
const Color kGreen = Color::FromBytes(0, 255, 0, 255);
const Color kYellow = Color::FromBytes(255, 255, 0, 255);
const Color kRed = Color::FromBytes(255, 0, 0, 255);
const Color kUnlit = Color::FromBytes(200, 200, 200, 255);
constexpr int kSensors = 6;
// A car's origin is on the ground between its wheels; the rays leave at bumper height,
// or the first thing they met would be the road.
constexpr float kRayHeight = 0.5f;
constexpr float kRedPitch = 1.5f, kYellowPitch = 1.0f, kGreenPitch = 0.7f;

// An unlit segment is painted grey rather than hidden, so it stays visible in the display. A
// segment without an Image is skipped.
void Paint(GameObject* segment, bool lit, const Color& colour) {
  if (auto* image = FindComponentOn<Image>(segment)) image->color = lit ? colour : kUnlit;
}
}  // namespace

void ParkingSensor::Describe(Fields& f) {
  f.field("playerCar", playerCar);
  f.field("ParkingSensorUI", ParkingSensorUI);
  f.field("sensorSound", sensorSound);
  f.field("Sound", Sound);
  f.field("red", red);
  f.field("yellow", yellow);
  f.field("green", green);
  f.field("red2", red2);
  f.field("yellow2", yellow2);
  f.field("green2", green2);
  f.field("red3", red3);
  f.field("yellow3", yellow3);
  f.field("green3", green3);
  f.field("red4", red4);
  f.field("yellow4", yellow4);
  f.field("green4", green4);
  f.field("red5", red5);
  f.field("yellow5", yellow5);
  f.field("green5", green5);
  f.field("red6", red6);
  f.field("yellow6", yellow6);
  f.field("green6", green6);
  f.field("frontSensorPosition", frontSensorPosition);
  f.field("frontSensorAngle", frontSensorAngle);
  f.field("maxRed", maxRed);
  f.field("maxYellow", maxYellow);
  f.field("maxGreen", maxGreen);
  f.field("City", City);
  f.field("cars", cars);
  f.field("frontCenterGreen", frontCenterGreen);
  f.field("frontCenterYellow", frontCenterYellow);
  f.field("frontCenterRed", frontCenterRed);
  f.field("frontRightGreen", frontRightGreen);
  f.field("frontRightYellow", frontRightYellow);
  f.field("frontRightRed", frontRightRed);
  f.field("frontLeftGreen", frontLeftGreen);
  f.field("frontLeftYellow", frontLeftYellow);
  f.field("frontLeftRed", frontLeftRed);
  f.field("rearCenterGreen", rearCenterGreen);
  f.field("rearCenterYellow", rearCenterYellow);
  f.field("rearCenterRed", rearCenterRed);
  f.field("rearRightGreen", rearRightGreen);
  f.field("rearRightYellow", rearRightYellow);
  f.field("rearRightRed", rearRightRed);
  f.field("rearLeftGreen", rearLeftGreen);
  f.field("rearLeftYellow", rearLeftYellow);
  f.field("rearLeftRed", rearLeftRed);
  f.op("ResetParkingSensor", &ParkingSensor::ResetParkingSensor);
}

// Maps an index to one sensor: 0 to 2 look ahead and 3 to 5 behind, each as centre, right, left.
// The returned Sensor points at this component's own flags, so writing through it changes the
// fields. Any other index falls into the last case, so callers must stay within kSensors.
ParkingSensor::Sensor ParkingSensor::SensorAt(int i) {
  switch (i) {
    case 0: return {&red, &yellow, &green, frontCenterRed, frontCenterYellow, frontCenterGreen, false, 0};
    case 1:
      return {&red2, &yellow2, &green2, frontRightRed, frontRightYellow, frontRightGreen, false, frontSensorAngle};
    case 2: return {&red3, &yellow3, &green3, frontLeftRed, frontLeftYellow, frontLeftGreen, false, -frontSensorAngle};
    case 3: return {&red4, &yellow4, &green4, rearCenterRed, rearCenterYellow, rearCenterGreen, true, 0};
    case 4: return {&red5, &yellow5, &green5, rearRightRed, rearRightYellow, rearRightGreen, true, frontSensorAngle};
    default: return {&red6, &yellow6, &green6, rearLeftRed, rearLeftYellow, rearLeftGreen, true, -frontSensorAngle};
  }
}

void ParkingSensor::Start() {
  // The car is resolved once, at start; Update reads the speed from this object, while the rays
  // leave from the component's own transform.
  playerCar = SelectedCar(*this, cars);
  sensorSound = FindComponentOn<AudioSource>(Sound);
  ResetParkingSensor();
}

void ParkingSensor::ResetParkingSensor() {
  Paint(frontCenterGreen, false, kGreen);
  Paint(frontCenterYellow, false, kYellow);
  Paint(frontCenterRed, false, kRed);
}

void ParkingSensor::Update() {
  auto* controller = playerCar ? playerCar->GetComponent<VehicleController>() : nullptr;
  // The comparison is strict, so at exactly 15 km/h the aid is still shown.
  if (SpeedKmh(controller) > kHideAboveKmh) {
    Hide();
    return;
  }
  SetActive(ParkingSensorUI, true);
  if (frontCenterGreen) {
    SensorPass();
    Beep();
  }
}

void ParkingSensor::Hide() {
  SetActive(ParkingSensorUI, false);
  for (int i = 0; i < kSensors; ++i) {
    // The flags outlive a frame, so they are cleared here; otherwise bands measured before the car
    // sped up could still be set when the aid comes back.
    Sensor s = SensorAt(i);
    *s.red = *s.yellow = *s.green = false;
  }
  ResetParkingSensor();
  if (sensorSound) sensorSound->Stop();
}

void ParkingSensor::SensorPass() {
  for (int i = 0; i < kSensors; ++i) Measure(SensorAt(i));
}

void ParkingSensor::Measure(Sensor s) {
  Transform& t = transform();
  Vector3 direction = s.backward ? -t.forward() : t.forward();
  // The turn is applied after the direction has been flipped for a rear sensor. With an angle of
  // 30 the front rays leave at 0, 30 and -30 degrees from straight ahead, and the rear rays at the
  // same turns from straight back.
  direction = Quaternion::AngleAxis(s.turn, t.up()) * direction;
  RaycastHit hit;
  if (!engine().Raycast(t.position() + t.up() * kRayHeight, direction, hit)) return;
  if (!hit.gameObject || !hit.gameObject->CompareTag("collider")) return;
  // The bands meet without overlapping as long as maxRed <= maxYellow <= maxGreen, and each upper
  // limit belongs to its band. With limits of 1, 2 and 3, a distance of 2.5 lights green, 2 lights
  // yellow, 1 lights red and 3.5 lights none.
  float d = hit.distance;
  *s.green = d <= maxGreen && d > maxYellow;
  Paint(s.greenSegment, *s.green, kGreen);
  *s.yellow = d <= maxYellow && d > maxRed;
  Paint(s.yellowSegment, *s.yellow, kYellow);
  *s.red = d <= maxRed;
  Paint(s.redSegment, *s.red, kRed);
}

void ParkingSensor::Beep() {
  if (!sensorSound) return;
  bool anyRed = false, anyYellow = false, anyGreen = false;
  for (int i = 0; i < kSensors; ++i) {
    Sensor s = SensorAt(i);
    // The flags are merged over all sensors, since there is a single sound for the whole car.
    anyRed |= *s.red;
    anyYellow |= *s.yellow;
    anyGreen |= *s.green;
  }
  // The closest band wins: one red segment among several green ones still gives the red pitch of
  // 1.5. The order of these tests carries that rule.
  if (anyRed) {
    sensorSound->pitch = kRedPitch;
  } else if (anyYellow) {
    sensorSound->pitch = kYellowPitch;
  } else if (anyGreen) {
    sensorSound->pitch = kGreenPitch;
    sensorSound->Play();
  } else {
    sensorSound->Stop();
  }
}

}  // namespace trelvona
