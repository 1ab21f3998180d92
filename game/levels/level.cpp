/*
 * Makes a level button out of its place among its siblings. Set runs on each enable, takes the
 * index from that place and draws the lock state, and a press stores index and family in the
 * profile before changing to the family's city.
 */
#include "game/levels/level.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void Level::Describe(Fields& f) {
  f.field("levelIndex", levelIndex);
  f.field("isUnlocked", isUnlocked);
  f.field("levelType", levelType);
  f.op("Set", &Level::Set);
  f.op("OnClickLevel", &Level::OnClickLevel);
}

void Level::Set() {
  // Reordering the buttons in the scene therefore changes which level each one opens.
  levelIndex = gameObject()->siblingIndex();
  for (auto& child : gameObject()->children()) {
    if (auto* label = child->GetComponentInChildren<Text>(true)) {
      // Indexes start at 0 and labels at 1, so index 4 reads "5". Only the first label found is
      // written.
      label->text = std::to_string(levelIndex + 1);
      break;
    }
  }
  bool unlocked = IsUnlocked();
  if (auto* button = GetComponent<Button>()) button->interactable = unlocked;
  auto* manager = LevelManager::Instance(engine());
  auto* image = GetComponent<Image>();
  if (!manager || !image) return;
  const std::string* sprite = unlocked ? manager->UnlockedSpriteOf(levelType) : manager->LockedSpriteOf(levelType);
  if (sprite) image->sprite = *sprite;
}

bool Level::IsUnlocked() const {
  auto family = LevelManager::FamilyName(levelType);
  // A type without a family name has no counter and stays locked.
  if (!family) return false;
  // A counter of 0 opens the first level; 3 opens indexes 0 to 3.
  return SecurePrefs(*this).GetInt(keys::LevelNum(*family), 0) >= gameObject()->siblingIndex();
}

void Level::OnClickLevel() {
  auto family = LevelManager::FamilyName(levelType);
  if (!family) return;
  auto& secure = SecurePrefs(*this);
  // Uses the index from the last Set, which OnEnable has already run.
  secure.SetInt(keys::LevelID(*family), levelIndex);
  secure.SetString(keys::kGameMode, std::string(*family));
  if (auto* loader = SceneLoader::Instance(engine())) loader->ChangeScene(LevelManager::CityOf(levelType));
}

}  // namespace trelvona
