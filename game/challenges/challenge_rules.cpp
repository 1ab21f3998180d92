/*
 * Helpers the driving rules call as plain functions, with no state of their own. The object and
 * car helpers accept null and the lookups return null when nothing fits, so calls can be chained
 * without checks. A level's end is kept on the car itself: HoldCar clears canControl and LevelOver
 * reads it back, which lets separate rules see that one of them has already decided. Unlock
 * progress lives in the secure preferences, as a chosen level and a counter for each family.
 */
#include "game/challenges/challenge_rules.h"

#include <cmath>

#include "game/core/game_mode_controller.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/services/ads_manager.h"
#include "game/services/ga_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/material.h"
#include "platform/engine/transform.h"
#include "platform/haptics/haptics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona::challenges {

namespace {
std::string TwoDigits(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }
}  // namespace

int CityOf(const Component& c) {
  Scene* s = c.gameObject() ? c.gameObject()->scene() : nullptr;
  return s ? s->buildIndex() : -1;
}

void SetActive(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
bool ActiveSelf(const GameObject* o) { return o && o->activeSelf(); }
bool ActiveInHierarchy(const GameObject* o) { return o && o->activeInHierarchy(); }

// An index out of range, negative ones included, gives null rather than reaching GetChild.
GameObject* ChildAt(const GameObject* parent, int index) {
  if (!parent || index < 0 || index >= parent->childCount()) return nullptr;
  return parent->GetChild(index);
}

GameObject* ElementAt(const std::vector<Ref<GameObject>>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)];
}

// 3725 seconds leave 125 after whole hours are dropped, so 2 minutes and 5 seconds, shown as
// "02:05".
std::string ClockText(float seconds) {
  int minutes = static_cast<int>(std::floor(std::fmod(seconds, 3600.f) / 60.f));
  int secs = static_cast<int>(std::floor(std::fmod(seconds, 60.f)));
  return TwoDigits(minutes) + ":" + TwoDigits(secs);
}

// Hours stay in the minutes here: 3725 seconds give "62:05".
std::string MinutesSecondsText(float seconds) {
  int minutes = static_cast<int>(std::floor(seconds / 60.f));
  int secs = static_cast<int>(std::floor(seconds - static_cast<float>(minutes) * 60.f));
  return std::to_string(minutes) + ":" + TwoDigits(secs);
}

std::string GroupedText(int value) {
  bool negative = value < 0;
  // Widened before the sign is flipped, since the lowest int has no positive counterpart in an
  // int.
  std::string digits = std::to_string(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
  if (digits.size() < 2) digits = "0" + digits;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three. For 1234567 that is
    // before index 1 (six left) and index 4 (three left), giving "1,234,567"; the check on i keeps
    // 123456 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

int RoundUp(float value) { return static_cast<int>(std::ceil(value)); }

std::string DayOfTime(const Component& c) {
  int city = CityOf(c);
  if (city == kDayCity) return "Day";
  if (city == kNightCity) return "Night";
  return "";
}

std::string GameMode(const Component& c) { return CurrentGameMode(c); }

bool InFreeDrive(const Component& c) {
  std::string mode = GameMode(c);
  return mode == keys::kGameModeFreeDrive || mode == keys::kGameModeFreeDriveNight;
}

// The stored car name must equal the name of a child of the container. Null comes back when no
// name is stored or no child has it.
GameObject* SelectedCar(const Component& c, const GameObject* cars) {
  std::string name = SecurePrefs(c).GetString(keys::kSelectedCar, "");
  return cars && !name.empty() ? cars->FindChild(name) : nullptr;
}

VehicleController* SelectedCarController(const Component& c, const GameObject* cars) {
  GameObject* car = SelectedCar(c, cars);
  return car ? car->GetComponent<VehicleController>() : nullptr;
}

float SpeedKmh(const VehicleController* controller) { return controller ? std::fabs(controller->speed()) : 0.f; }

void HoldCar(VehicleController* controller, float gas) {
  if (!controller) return;
  // This flag is also the mark that LevelOver tests, so clearing it tells the other rules that the
  // level is decided.
  controller->canControl = false;
  controller->brakeInput = 1;
  controller->gasInput = gas;
  controller->handbrakeInput = 0;
  controller->steerInput = 0;
  controller->boostInput = 0;
}

// A missing controller counts as not over, so a rule without a car reference is not stopped by
// this test.
bool LevelOver(const VehicleController* controller) { return controller && !controller->canControl; }

void SetMarker(Material* marker, const Color& c) {
  if (marker) marker->set_color(c);
}

void WarningHaptic(const Component& c) {
  if (auto* haptics = c.engine().Service<Haptics>()) haptics->PlayWarning();
}

void ShowInterstitial(Component& c) {
  if (auto* ads = ADSManager::Instance(c.engine())) ads->ShowInterstitial(nullptr, &c);
}

// With chosen level 3 and counter 3, the counter becomes 4, the event receives 4 and, 3 being odd,
// an interstitial is asked for. Replaying level 1 with the counter at 3 changes nothing, sends no
// event and returns false.
bool AdvanceUnlock(Component& c, std::string_view family, CompletionEvent event) {
  auto& secure = SecurePrefs(c);
  int id = secure.GetInt(keys::LevelID(family), 0);
  int num = secure.GetInt(keys::LevelNum(family), 0);
  if (id != num) return false;
  secure.SetInt(keys::LevelNum(family), num + 1);
  if (auto* ga = GAManager::instance(c.engine())) (ga->*event)(num + 1);
  if (id % 2 == 1) ShowInterstitial(c);
  return true;
}

void ReportFailure(Component& c, std::string_view family, FailureEvent event) {
  int num = SecurePrefs(c).GetInt(keys::LevelNum(family), 0);
  if (auto* ga = GAManager::instance(c.engine())) (ga->*event)(num);
}

// Scaling by the frame time keeps the turn independent of frame rate: 90 degrees per second at
// 1/60 s turns 1.5 degrees.
void SpinAboutUp(Component& c, int degreesPerSecond) {
  c.transform().Rotate({0, static_cast<float>(degreesPerSecond) * c.engine().time().deltaTime, 0});
}

std::mt19937& Random(Engine& e) { return e.random(); }

}  // namespace trelvona::challenges
