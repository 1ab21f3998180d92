/*
 * Counts a parking car's knocks and fails the level at the limit. Collisions reach CountCrash only
 * in the two parking modes; it raises the count, refreshes the counter and either warns the player
 * or runs the failure steps. Start shows the opening message and schedules Crash, which clears the
 * count once the grace time has passed.
 */
#include "game/challenges/crash_system.h"

#include "game/challenges/challenge_rules.h"
#include "game/core/profile_keys.h"
#include "game/levels/level_fail_reason.h"
#include "game/services/ga_manager.h"
#include "platform/engine/collision.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

using namespace challenges;

void CrashSystem::Describe(Fields& f) {
  f.field("FailedCanvas", FailedCanvas);
  f.field("bgImage", bgImage);
  f.field("crashCount", crashCount);
  f.field("crashCountText", crashCountText);
  f.field("carController", carController);
  f.field("crashMessage", crashMessage);
  f.op("Crash", &CrashSystem::Crash);
}

void CrashSystem::Start() {
  Invoke([this] { Crash(); }, kGraceSeconds);
  SetActive(bgImage, true);
  ShowMessage(CrashMessage(0));
}

// With a limit of 3, 0 gives "3 CRASHES FAIL THE LEVEL", 1 gives "CRASH 1/3: 2 MORE FAIL THE
// LEVEL" and 2 gives "CRASH 2/3: 1 MORE FAILS THE LEVEL".
std::string CrashSystem::CrashMessage(int crashes) {
  std::string limit = std::to_string(kCrashLimit);
  if (crashes <= 0) return limit + " CRASHES FAIL THE LEVEL";
  if (crashes >= kCrashLimit) return "CRASH " + limit + "/" + limit;
  int left = kCrashLimit - crashes;
  return "CRASH " + std::to_string(crashes) + "/" + limit + ": " + std::to_string(left) + " MORE FAIL" +
         (left == 1 ? "S" : "") + " THE LEVEL";
}

void CrashSystem::ShowMessage(const std::string& text) {
  if (!crashMessage) return;
  crashMessage->text = text;
  SetActive(crashMessage->gameObject(), true);
  // Each message takes a new serial, so an older timer cannot hide a newer text. A message at 0 s
  // and another at 2 s: the first timer fires at 2.5 s, finds serial 1 is no longer current and
  // does nothing; the second hides the line at 4.5 s.
  int shown = ++messageSerial_;
  Invoke(
      [this, shown] {
        if (shown == messageSerial_ && crashMessage) SetActive(crashMessage->gameObject(), false);
      },
      kMessageSeconds);
}

// Despite its name this records no crash: it sets the count back to zero.
void CrashSystem::Crash() {
  crashCount = 0;
  ShowCount();
}

void CrashSystem::ShowCount() {
  if (crashCountText) crashCountText->text = std::to_string(crashCount) + "/" + std::to_string(kCrashLimit);
}

void CrashSystem::OnCollisionEnter(const Collision& collision) {
  std::string mode = GameMode(*this);
  if (mode == keys::kParking) CountCrash(collision, keys::kParking, false);
  if (mode == keys::kParkingNight) CountCrash(collision, keys::kParkingNight, true);
}

void CrashSystem::CountCrash(const Collision& collision, std::string_view family, bool night) {
  // A won or lost level is over: later knocks change nothing.
  if (LevelOver(carController)) return;
  if (collision.gameObject && collision.gameObject->CompareTag("collider")) {
    WarningHaptic(*this);
    crashCount += 1;
    ShowCount();
    if (crashCount < kCrashLimit) ShowMessage(CrashMessage(crashCount));
  }
  if (crashCount < kCrashLimit) return;
  LevelFailReason::On(FailedCanvas, LevelFailReason::kTooManyCrashes);
  SetActive(FailedCanvas, true);
  if (crashCountText) crashCountText->text = "3/3";
  HoldCar(carController);
  ReportFailure(*this, family, night ? &GAManager::OnLevelFailedParkingNight : &GAManager::OnLevelFailedParking);
}

}  // namespace trelvona
