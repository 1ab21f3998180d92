/*
 * Maps each level type to its menu container and pair of sprites, and refreshes one family's
 * buttons on request. The per-family lookups all go through FieldsOf, the one switch from type to
 * members; ButtonsOf and the two sprite getters each pick one pointer from its result. UpdateAll
 * takes the container from ButtonsOf and lets each Level under it set itself, so the public update
 * operations differ only in the type they pass. Awake registers the manager as the engine's
 * instance and OnDestroy withdraws it.
 */
#include "game/levels/level_manager.h"

#include "game/core/profile_keys.h"
#include "game/levels/level.h"
#include "platform/engine/game_object.h"

namespace trelvona {

std::optional<std::string_view> LevelManager::FamilyName(LevelType type) {
  int i = static_cast<int>(type);
  // The type may have been cast from a plain number, so it is checked before it becomes an index:
  // 7 gives the last family, while 8 or -1 gives nothing. The name table must follow the order of
  // the enum.
  if (i < 0 || i >= kLevelTypeCount) return std::nullopt;
  return keys::kLevelFamilies[static_cast<size_t>(i)];
}

void LevelManager::Describe(Fields& f) {
  f.field("parkingLevelsParent", parkingLevelsParent);
  f.field("unlockedParkingLevelSprite", unlockedParkingLevelSprite);
  f.field("lockedParkingLevelSprite", lockedParkingLevelSprite);
  f.field("driftLevelsParent", driftLevelsParent);
  f.field("unlockedDriftLevelSprite", unlockedDriftLevelSprite);
  f.field("lockedDriftLevelSprite", lockedDriftLevelSprite);
  f.field("timeLevelsParent", timeLevelsParent);
  f.field("unlockedTimeLevelSprite", unlockedTimeLevelSprite);
  f.field("lockedTimeLevelSprite", lockedTimeLevelSprite);
  f.field("parkourLevelsParent", parkourLevelsParent);
  f.field("unlockedParkourLevelSprite", unlockedParkourLevelSprite);
  f.field("lockedParkourLevelSprite", lockedParkourLevelSprite);
  f.field("parkingNightLevelsParent", parkingNightLevelsParent);
  f.field("unlockedParkingNightLevelSprite", unlockedParkingNightLevelSprite);
  f.field("lockedParkingNightLevelSprite", lockedParkingNightLevelSprite);
  f.field("driftNightLevelsParent", driftNightLevelsParent);
  f.field("unlockedDriftNightLevelSprite", unlockedDriftNightLevelSprite);
  f.field("lockedDriftNightLevelSprite", lockedDriftNightLevelSprite);
  f.field("timeNightLevelsParent", timeNightLevelsParent);
  f.field("unlockedTimeNightLevelSprite", unlockedTimeNightLevelSprite);
  f.field("lockedTimeNightLevelSprite", lockedTimeNightLevelSprite);
  f.field("parkourNightLevelsParent", parkourNightLevelsParent);
  f.field("unlockedParkourNightLevelSprite", unlockedParkourNightLevelSprite);
  f.field("lockedParkourNightLevelSprite", lockedParkourNightLevelSprite);
  f.op("UpdateAllParkingLevels", &LevelManager::UpdateAllParkingLevels);
  f.op("UpdateAllDriftLevels", &LevelManager::UpdateAllDriftLevels);
  f.op("UpdateAllTimeLevels", &LevelManager::UpdateAllTimeLevels);
  f.op("UpdateAllParkourLevels", &LevelManager::UpdateAllParkourLevels);
  f.op("UpdateAllParkingNightLevels", &LevelManager::UpdateAllParkingNightLevels);
  f.op("UpdateAllDriftNightLevels", &LevelManager::UpdateAllDriftNightLevels);
  f.op("UpdateAllTimeNightLevels", &LevelManager::UpdateAllTimeNightLevels);
  f.op("UpdateAllParkourNightLevels", &LevelManager::UpdateAllParkourNightLevels);
}

void LevelManager::Awake() {
  auto& instance = engine().Instance<LevelManager>();
  // The first manager to wake keeps the slot; a later one leaves it alone.
  if (!instance) instance = this;
}

void LevelManager::OnDestroy() {
  auto& instance = engine().Instance<LevelManager>();
  // Only the registered manager clears the slot, so destroying a second one does not unregister
  // the first.
  if (instance == this) instance = nullptr;
}

// The result points at this manager's own members rather than copying them, so it must not outlive
// the manager. A new family needs a case here as well as an enum value, a name and a higher
// kLevelTypeCount.
std::optional<LevelManager::FamilyFields> LevelManager::FieldsOf(LevelType type) const {
  switch (type) {
    case LevelType::Parking:
      return FamilyFields{&parkingLevelsParent, &unlockedParkingLevelSprite, &lockedParkingLevelSprite};
    case LevelType::Drift: return FamilyFields{&driftLevelsParent, &unlockedDriftLevelSprite, &lockedDriftLevelSprite};
    // The checkpoint families use the members named time, by day and by night.
    case LevelType::Checkpoint:
      return FamilyFields{&timeLevelsParent, &unlockedTimeLevelSprite, &lockedTimeLevelSprite};
    case LevelType::Parkour:
      return FamilyFields{&parkourLevelsParent, &unlockedParkourLevelSprite, &lockedParkourLevelSprite};
    case LevelType::ParkingNight:
      return FamilyFields{&parkingNightLevelsParent, &unlockedParkingNightLevelSprite, &lockedParkingNightLevelSprite};
    case LevelType::DriftNight:
      return FamilyFields{&driftNightLevelsParent, &unlockedDriftNightLevelSprite, &lockedDriftNightLevelSprite};
    case LevelType::CheckpointNight:
      return FamilyFields{&timeNightLevelsParent, &unlockedTimeNightLevelSprite, &lockedTimeNightLevelSprite};
    case LevelType::ParkourNight:
      return FamilyFields{&parkourNightLevelsParent, &unlockedParkourNightLevelSprite, &lockedParkourNightLevelSprite};
  }
  // Reached only by a value that matches no case.
  return std::nullopt;
}

GameObject* LevelManager::ButtonsOf(LevelType type) const {
  auto f = FieldsOf(type);
  // The pointer to the parent field is set whenever f holds a value, but the reference it leads to
  // can still be empty, so callers must check for null even with a valid type.
  return f ? *f->parent : nullptr;
}
const std::string* LevelManager::UnlockedSpriteOf(LevelType type) const {
  auto f = FieldsOf(type);
  // Null means an unknown type; a known type whose sprite was left unset gives a pointer to an
  // empty string instead.
  return f ? f->unlocked : nullptr;
}
const std::string* LevelManager::LockedSpriteOf(LevelType type) const {
  auto f = FieldsOf(type);
  return f ? f->locked : nullptr;
}

void LevelManager::UpdateAll(LevelType type) {
  GameObject* parent = ButtonsOf(type);
  // Covers both an unknown type and a family whose container was not assigned.
  if (!parent) return;
  // Looks at direct children only, and passes over those without a Level.
  for (auto& child : parent->children())
    if (auto* level = child->GetComponent<Level>()) level->Set();
}

}  // namespace trelvona
