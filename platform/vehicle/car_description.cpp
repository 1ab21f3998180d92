#include "platform/vehicle/car_description.h"

namespace trelvona {

const char* DriveTypeName(DriveType type) {
  switch (type) {
    case DriveType::FWD: return "FWD";
    case DriveType::RWD: return "RWD";
    case DriveType::AWD: return "AWD";
    case DriveType::BIASED: return "BIASED";
  }
  return "RWD";
}

bool ParseDriveType(const std::string& text, DriveType& out) {
  for (DriveType t : {DriveType::FWD, DriveType::RWD, DriveType::AWD, DriveType::BIASED})
    if (text == DriveTypeName(t)) {
      out = t;
      return true;
    }
  return false;
}

}  // namespace trelvona
