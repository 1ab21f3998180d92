#pragma once
// The menu's level select for all eight level families: per family the container of its
// level buttons and the sprites of unlocked and locked buttons.
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/ref.h"

namespace trelvona {

class LevelManager : public Component {
  TRELVONA_COMPONENT(LevelManager)
 public:
  enum class LevelType { Parking, Drift, Checkpoint, Parkour, ParkingNight, DriftNight, CheckpointNight, ParkourNight };
  static constexpr int kLevelTypeCount = 8;

  static LevelManager* Instance(Engine& engine) { return engine.Instance<LevelManager>(); }
  // The family's text ("Parking", ...), or nothing for a value outside the eight.
  static std::optional<std::string_view> FamilyName(LevelType type);
  // Build index of the city the family is played in: 1 day, 2 night.
  static int CityOf(LevelType type) { return static_cast<int>(type) < 4 ? 1 : 2; }

  Ref<GameObject> parkingLevelsParent;
  std::string unlockedParkingLevelSprite, lockedParkingLevelSprite;
  Ref<GameObject> driftLevelsParent;
  std::string unlockedDriftLevelSprite, lockedDriftLevelSprite;
  Ref<GameObject> timeLevelsParent;
  std::string unlockedTimeLevelSprite, lockedTimeLevelSprite;
  Ref<GameObject> parkourLevelsParent;
  std::string unlockedParkourLevelSprite, lockedParkourLevelSprite;
  Ref<GameObject> parkingNightLevelsParent;
  std::string unlockedParkingNightLevelSprite, lockedParkingNightLevelSprite;
  Ref<GameObject> driftNightLevelsParent;
  std::string unlockedDriftNightLevelSprite, lockedDriftNightLevelSprite;
  Ref<GameObject> timeNightLevelsParent;
  std::string unlockedTimeNightLevelSprite, lockedTimeNightLevelSprite;
  Ref<GameObject> parkourNightLevelsParent;
  std::string unlockedParkourNightLevelSprite, lockedParkourNightLevelSprite;

  void Describe(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  void UpdateAllParkingLevels() { UpdateAll(LevelType::Parking); }
  void UpdateAllDriftLevels() { UpdateAll(LevelType::Drift); }
  void UpdateAllTimeLevels() { UpdateAll(LevelType::Checkpoint); }
  void UpdateAllParkourLevels() { UpdateAll(LevelType::Parkour); }
  void UpdateAllParkingNightLevels() { UpdateAll(LevelType::ParkingNight); }
  void UpdateAllDriftNightLevels() { UpdateAll(LevelType::DriftNight); }
  void UpdateAllTimeNightLevels() { UpdateAll(LevelType::CheckpointNight); }
  void UpdateAllParkourNightLevels() { UpdateAll(LevelType::ParkourNight); }

  // The family's button container and sprites; null for a value outside the eight.
  GameObject* ButtonsOf(LevelType type) const;
  const std::string* UnlockedSpriteOf(LevelType type) const;
  const std::string* LockedSpriteOf(LevelType type) const;

 private:
  struct FamilyFields {
    const Ref<GameObject>* parent;
    const std::string* unlocked;
    const std::string* locked;
  };
  std::optional<FamilyFields> FieldsOf(LevelType type) const;
  void UpdateAll(LevelType type);
};

}  // namespace trelvona
