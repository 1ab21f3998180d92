#pragma once
// What the driving rules share: which city a rule runs in, the clock texts, the selected
// car, and the unlock step after a first-time win. Not a component.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ref.h"

namespace trelvona {

class Component;
class Engine;
class GameObject;
class GAManager;
class Material;
class VehicleController;
struct Color;

namespace challenges {

constexpr int kDayCity = 1;
constexpr int kNightCity = 2;

// Build index of the scene the component's object lives in (-1 outside a scene).
int CityOf(const Component& c);

void SetActive(GameObject* o, bool on);
bool ActiveSelf(const GameObject* o);
bool ActiveInHierarchy(const GameObject* o);
GameObject* ChildAt(const GameObject* parent, int index);
GameObject* ElementAt(const std::vector<Ref<GameObject>>& list, int index);

// "mm:ss" where the minutes restart after each hour.
std::string ClockText(float seconds);
// "{0:0}:{1:00}": whole minutes, then seconds of at least two digits.
std::string MinutesSecondsText(float seconds);
// "{0:0,0}": at least two digits, thousands grouped with commas.
std::string GroupedText(int value);
int RoundUp(float value);

// "Day" in the day city, "Night" in the night city: the suffix of a mystery box's key.
std::string DayOfTime(const Component& c);

std::string GameMode(const Component& c);
bool InFreeDrive(const Component& c);
GameObject* SelectedCar(const Component& c, const GameObject* cars);
VehicleController* SelectedCarController(const Component& c, const GameObject* cars);
// Km/h whichever way the car rolls: reversing into a slot is as fast as driving in.
float SpeedKmh(const VehicleController* controller);
// Ends the level for its car: braked, with `gas` on the pedal, and no longer taking the
// player's controls (pedals, arrows, gear, reset), so nothing drives it behind the end
// panel until the scene is reloaded.
void HoldCar(VehicleController* controller, float gas = 0);
// Whether a rule has already ended the level (won or lost) that this car plays: no rule
// decides anything more then.
bool LevelOver(const VehicleController* controller);

void SetMarker(Material* marker, const Color& c);
void WarningHaptic(const Component& c);
void ShowInterstitial(Component& c);

using CompletionEvent = void (GAManager::*)(int);
// After a win of the family's chosen level: when it was the furthest unlocked one, the
// unlock counter rises by one, the completion event carries the new counter and an odd
// level index asks for an interstitial. Returns whether the counter rose.
bool AdvanceUnlock(Component& c, std::string_view family, CompletionEvent event);
using FailureEvent = void (GAManager::*)(int);
void ReportFailure(Component& c, std::string_view family, FailureEvent event);

// Turns the component's object about its own up axis at that rate for this frame.
void SpinAboutUp(Component& c, int degreesPerSecond);

// The rules' random draws (spawn points, traffic branches); one generator per engine.
std::mt19937& Random(Engine& e);

}  // namespace challenges
}  // namespace trelvona
