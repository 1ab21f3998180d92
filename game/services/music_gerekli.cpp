/*
 * Finds the music object by its tag and sets it to this component's lower volume. Start() does the
 * lookup, and MusicMngr() later applies the option to the object found there.
 */
#include "game/services/music_gerekli.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/services/music_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace trelvona {

namespace {
// Returns null for a missing object, which both callers accept.
AudioSource* MusicOf(GameObject* o) { return o ? o->GetComponent<AudioSource>() : nullptr; }
}  // namespace

void MusicGerekli::Describe(Fields& f) {
  f.field("musicSingleton", musicSingleton);
  f.op("MusicMngr", &MusicGerekli::MusicMngr);
}

void MusicGerekli::Start() {
  musicSingleton = engine().FindWithTag("Music");
  // Music switched off stays as it is: silent.
  if (auto* music = MusicOf(musicSingleton); music && PlainPrefs(*this).GetInt(std::string(keys::kMusicBool)) == 1)
    music->volume = kVolume;
}

// Switching the option on restores the soft level, 0.1, not the manager's 0.23.
void MusicGerekli::MusicMngr() { ApplyMusicOption(*this, MusicOf(musicSingleton), kVolume); }

}  // namespace trelvona
