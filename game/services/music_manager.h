#pragma once
// Sets the music volume for scenes that play it at full level, from the "MusicBool" option.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class AudioSource;

// The music switch: `onVolume` when "MusicBool" is 1, silent when it is 0, and left as it
// is for any other value.
void ApplyMusicOption(const Component& reader, AudioSource* music, float onVolume);

class MusicManager : public Component {
  TRELVONA_COMPONENT(MusicManager)
 public:
  static constexpr float kVolume = 0.23f;

  Ref<GameObject> musicSingleton;

  void Describe(Fields& f) override;
  void Start() override;
  void MusicMngr();
};

}  // namespace trelvona
