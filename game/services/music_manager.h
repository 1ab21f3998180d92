#pragma once
// Sets the music volume for scenes that play it at full level, from the "MusicBool" option.
#include "platform/engine/component.h"

namespace trelvona {

class MusicManager : public Component {
  TRELVONA_COMPONENT(MusicManager)
 public:
  static constexpr float kVolume = 0.23f;

  GameObject* musicSingleton = nullptr;

  void Describe(Fields& f) override;
  void Start() override;
  void MusicMngr();
};

}  // namespace trelvona
