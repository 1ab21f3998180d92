#pragma once
// Plays the surviving music softer in the scenes it sits in, from the "MusicBool" option.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class MusicGerekli : public Component {
  TRELVONA_COMPONENT(MusicGerekli)
 public:
  static constexpr float kVolume = 0.1f;

  Ref<GameObject> musicSingleton;

  void Describe(Fields& f) override;
  void Start() override;
  void MusicMngr();
};

}  // namespace trelvona
