#include "game/services/music_manager.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(MusicManager);

void MusicManager::Describe(Fields& f) {
  f.field("musicSingleton", musicSingleton);
  f.op("MusicMngr", &MusicManager::MusicMngr);
}

void MusicManager::Start() {
  if (auto* music = musicSingleton ? musicSingleton->GetComponent<AudioSource>() : nullptr)
    music->volume = kVolume;
}

void MusicManager::MusicMngr() {
  musicSingleton = gameObject()->GetChild(0);
  auto* music = musicSingleton ? musicSingleton->GetComponent<AudioSource>() : nullptr;
  if (!music) return;
  int option = PlainPrefs(*this).GetInt(std::string(keys::kMusicBool));
  if (option == 1) music->volume = kVolume;
  else if (option == 0) music->volume = 0;
}

}  // namespace trelvona
