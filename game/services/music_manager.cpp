/*
 * Sets the music volume and holds the on/off rule that the softer variant shares. Each caller
 * passes its own level for "on", so the option is interpreted in one place.
 */
#include "game/services/music_manager.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void MusicManager::Describe(Fields& f) {
  f.field("musicSingleton", musicSingleton);
  f.op("MusicMngr", &MusicManager::MusicMngr);
}

void MusicManager::Start() {
  if (auto* music = musicSingleton ? musicSingleton->GetComponent<AudioSource>() : nullptr) music->volume = kVolume;
}

void ApplyMusicOption(const Component& reader, AudioSource* music, float onVolume) {
  // Callers may pass the result of a failed lookup.
  if (!music) return;
  int option = PlainPrefs(reader).GetInt(keys::kMusicBool);
  if (option == 1)
    music->volume = onVolume;
  else if (option == 0)
    music->volume = 0;
}

void MusicManager::MusicMngr() {
  // Looks the music up again as the first child, replacing whatever object was linked before.
  musicSingleton = gameObject()->GetChild(0);
  ApplyMusicOption(*this, musicSingleton ? musicSingleton->GetComponent<AudioSource>() : nullptr, kVolume);
}

}  // namespace trelvona
