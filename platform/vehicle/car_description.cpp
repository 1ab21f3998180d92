/*
 * Converts drive types to and from their names, and lists a car's properties for Fields under
 * string keys. Parsing compares against DriveTypeName, so both directions share one spelling; a
 * new type needs a case in the switch and an entry in the parser's list.
 */
#include "platform/vehicle/car_description.h"

namespace trelvona {

const char* DriveTypeName(DriveType type) {
  switch (type) {
    case DriveType::FWD: return "FWD";
    case DriveType::RWD: return "RWD";
    case DriveType::AWD: return "AWD";
    case DriveType::BIASED: return "BIASED";
  }
  // Reached only by a value outside the enum, such as a number cast to it.
  return "RWD";
}

// The match is exact, including case. On failure `out` is left untouched, so a caller's default
// survives.
bool ParseDriveType(const std::string& text, DriveType& out) {
  for (DriveType t : {DriveType::FWD, DriveType::RWD, DriveType::AWD, DriveType::BIASED})
    if (text == DriveTypeName(t)) {
      out = t;
      return true;
    }
  return false;
}

void CarDescription::Describe(Fields& f) {
  f.field("chassisSize", chassisSize);
  f.field("chassisCenter", chassisCenter);
  f.field("mass", mass);
  f.field("centerOfMassOffset", centerOfMassOffset);
  f.field("wheelFrontLeft", wheelPositions[0]);
  f.field("wheelFrontRight", wheelPositions[1]);
  f.field("wheelRearLeft", wheelPositions[2]);
  f.field("wheelRearRight", wheelPositions[3]);
  f.field("wheelRadius", wheelRadius);
  f.field("suspensionRestLength", suspensionRestLength);
  f.field("suspensionStiffness", suspensionStiffness);
  f.field("suspensionDamping", suspensionDamping);
  f.field("rollInfluence", rollInfluence);
  f.field("friction", friction);
  f.field("maxSteerAngle", maxSteerAngle);
  f.field("maxSpeed", maxSpeed);
  f.field("engineTorque", engineTorque);
  f.field("brakeTorque", brakeTorque);
  f.field("driveType", driveType);  // 0 FWD, 1 RWD, 2 AWD, 3 BIASED
  f.field("frontShare", frontShare);
  f.field("useNitrous", useNitrous);
  f.field("nitrousStrength", nitrousStrength);
}

}  // namespace trelvona
