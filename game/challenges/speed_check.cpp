/*
 * Measures the car's speed when it touches a speed camera's trigger, and pays a reward or shows a
 * notice. A contact copies the camera's data into the fields, and Measure then hands over to
 * Passed or TooSlow. Both only switch the notice on and set checkTime; Update counts it down and
 * EndNotice resets it. The camera's key in the secure store links the runs: Passed writes 1 there,
 * and both Measure and the markers shown at start read it.
 */
#include "game/challenges/speed_check.h"

#include <cmath>

#include "game/challenges/challenge_rules.h"
#include "game/challenges/speed_check_info.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/levels/reward_controller.h"
#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace trelvona {

using namespace challenges;

namespace {
// Seconds left on a countdown from 4: the capture image goes at 3.95, after about 0.05 s, and the
// passed text at 0.5, after about 3.5 s.
constexpr float kNoticeStart = 4;
constexpr float kFlashUntil = 3.95f;
constexpr float kPassedNoticeUntil = 0.5f;
}  // namespace

void SpeedCheck::Describe(Fields& f) {
  f.field("speedText", speedText);
  f.field("moneyText", moneyText);
  f.field("capture", capture);
  f.field("tooSlowText", tooSlowText);
  f.field("completedText", completedText);
  f.field("speedCheckParent", speedCheckParent);
  f.field("time", time);
  f.field("checkTime", checkTime);
  f.field("targetSpeed", targetSpeed);
  f.field("speedCheckNo", speedCheckNo);
  f.field("speedCheckChildNo", speedCheckChildNo);
  f.field("unitType", unitType);
  f.field("carController", carController);
  f.field("cars", cars);
  f.field("reward", reward);
  f.field("rewardController", rewardController);
}

void SpeedCheck::Start() {
  carController = SelectedCarController(*this, cars);
  ShowPassedMarkers();
}

void SpeedCheck::ShowPassedMarkers() {
  // Relies on the scene layout: each camera is a direct child of the parent, and its own child 0
  // is the passed marker. Children without camera data are skipped.
  if (!speedCheckParent) return;
  auto& secure = SecurePrefs(*this);
  for (auto& camera : speedCheckParent->children()) {
    auto* info = camera->GetComponent<SpeedCheckInfo>();
    if (info && secure.GetInt(info->speedCheckNo, 0) == 1) SetActive(ChildAt(camera.get(), 0), true);
  }
}

void SpeedCheck::OnTriggerEnter(Collider* other) {
  unitType = VehicleSettings::For(engine()).units == VehicleSettings::kMph ? "MPH" : "KMH";
  auto* info = other ? other->gameObject()->GetComponent<SpeedCheckInfo>() : nullptr;
  // Triggers that carry no camera data end here, before any field of the last camera is
  // overwritten.
  if (!info) return;
  Measure(*info);
}

void SpeedCheck::Measure(const SpeedCheckInfo& info) {
  targetSpeed = info.targetSpeed;
  speedCheckNo = info.speedCheckNo;
  speedCheckChildNo = info.speedCheckChildNo;
  auto* amounts = FindComponentOn<RewardController>(rewardController);
  // Without a reward controller the amount is 0: the pass is still stored and counted, but adds no
  // money.
  reward = amounts ? amounts->speedCheckReward : 0;
  float speed = SpeedKmh(carController);
  // A camera already passed measures nothing more: no speed is shown that no notice
  // would take away again.
  if (SecurePrefs(*this).GetInt(speedCheckNo, 0) == 1) return;
  if (speedText) speedText->text = std::to_string(static_cast<int>(std::lround(speed))) + " " + unitType;
  // The reward shows only once it is paid: a pass too slow earns nothing.
  if (moneyText) moneyText->text = "";
  // Reaching the target exactly is a pass: 80.0 against a target of 80 pays.
  if (speed >= static_cast<float>(targetSpeed))
    Passed();
  else
    TooSlow();
}

void SpeedCheck::Passed() {
  auto& secure = SecurePrefs(*this);
  // This stored 1 is what makes Measure return early at the next contact, so the reward is paid
  // once.
  secure.SetInt(speedCheckNo, 1);
  // The camera object and its passed marker, so the marker shows from this pass on and
  // not only after the next load of the city.
  GameObject* camera = ChildAt(speedCheckParent, speedCheckChildNo);
  SetActive(camera, true);
  SetActive(ChildAt(camera, 0), true);
  SetActive(capture, true);
  SetActive(completedText, true);
  if (moneyText) moneyText->text = "+" + std::to_string(reward);
  checkTime = true;
  secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + reward);
  secure.SetInt(keys::kSpeedCheckMission, secure.GetInt(keys::kSpeedCheckMission, 0) + 1);
}

void SpeedCheck::TooSlow() {
  Log::Debug("Too Slow!");
  if (auto* label = FindComponentOn<Text>(tooSlowText))
    label->text = "TOO SLOW! " + std::to_string(targetSpeed) + " " + unitType + " TO PASS";
  SetActive(tooSlowText, true);
  SetActive(capture, true);
  checkTime = true;
}

void SpeedCheck::Update() {
  if (checkTime) NoticeTimer();
}

void SpeedCheck::NoticeTimer() {
  time -= engine().time().deltaTime;
  // Each frame takes one branch at most. The too-slow text has no earlier branch of its own, so it
  // stays until the time runs out.
  if (time <= 0) {
    SetActive(tooSlowText, false);
    EndNotice();
  } else if (time <= kFlashUntil && ActiveSelf(capture)) {
    SetActive(capture, false);
  } else if (time <= kPassedNoticeUntil && ActiveSelf(completedText)) {
    SetActive(completedText, false);
    EndNotice();
  }
}

// The measured speed and the reward go with the notice they belong to.
void SpeedCheck::EndNotice() {
  // Rewinds the countdown so that the next notice starts from the full 4 seconds.
  time = kNoticeStart;
  checkTime = false;
  if (speedText) speedText->text = "";
  if (moneyText) moneyText->text = "";
}

}  // namespace trelvona
