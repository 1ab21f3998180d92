#pragma once
// What a car is made of, as the garage catalogue and the scene describe it. Positions are
// in the car's frame: origin on the ground between the wheels, +z forward, +y up.
#include <array>
#include <string>

#include "platform/engine/fields.h"
#include "platform/engine/math.h"

namespace trelvona {

// Which wheels the engine drives; BIASED splits between the axles by `frontShare`.
enum class DriveType { FWD, RWD, AWD, BIASED };

const char* DriveTypeName(DriveType type);
// False for a text that names no drive type.
bool ParseDriveType(const std::string& text, DriveType& out);

struct CarDescription {
  // Chassis box: edge lengths and centre.
  Vector3 chassisSize{1.8f, 0.9f, 4.3f};
  Vector3 chassisCenter{0, 0.8f, 0};
  float mass = 1400;  // kg
  // From the chassis centre; a low centre of mass keeps the car on its wheels.
  Vector3 centerOfMassOffset{0, -0.3f, 0};

  // Wheel centres with the suspension at its rest length: 0 FL, 1 FR, 2 RL, 3 RR.
  std::array<Vector3, 4> wheelPositions{Vector3{-0.8f, 0.34f, 1.35f}, Vector3{0.8f, 0.34f, 1.35f},
                                        Vector3{-0.8f, 0.34f, -1.3f}, Vector3{0.8f, 0.34f, -1.3f}};
  float wheelRadius = 0.34f;  // m

  float suspensionRestLength = 0.25f;  // m
  float suspensionStiffness = 35;      // per unit of chassis mass: static sag = g / (4 k)
  float suspensionDamping = 3.5f;      // rebound; compression damps at 80 % of it
  float rollInfluence = 0.1f;          // < 1 keeps a hard turn from rolling the car over

  float friction = 2.0f;     // tyre grip; 1.0 to 1.5 on the rear lets a car hold a slide
  float maxSteerAngle = 35;  // degrees at walking pace

  float maxSpeed = 180;       // km/h
  float engineTorque = 2200;  // N m at the driven wheels, all of them together
  float brakeTorque = 2500;   // N m per wheel at full brake
  DriveType driveType = DriveType::RWD;
  float frontShare = 0.5f;  // BIASED: share of the torque sent to the front wheels

  bool useNitrous = false;
  float nitrousStrength = 1;  // extra drive force at full boost, as a share of the engine's

  void Describe(Fields& f);
};

}  // namespace trelvona
