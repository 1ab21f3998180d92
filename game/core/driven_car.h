#pragma once
// Which car the player drives in a city: during a test drive the car being tried, any
// other time the selected car. The controls, the cameras, the settings panel and the
// scene setup all act on this one; the selected car stays parked, hidden, in a test drive.
#include <string>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"

namespace trelvona {

inline std::string DrivenCarName(const Component& c) {
  SecureStore& secure = SecurePrefs(c);
  bool testDrive = secure.GetString(keys::kGameMode, "") == keys::kGameModeTestDrive;
  return secure.GetString(testDrive ? keys::kTestDriveCar : keys::kSelectedCar, "");
}

}  // namespace trelvona
