#pragma once
// Hides the online room's HUD while the pause menu or the full-screen map is open, and
// shows the map's back button only with the map.
#include "platform/engine/component.h"

namespace trelvona {

class required : public Component {
  TRELVONA_COMPONENT(required)
 public:
  GameObject* playerList = nullptr;
  GameObject* fullScreen = nullptr;
  GameObject* chat = nullptr;
  GameObject* chat2 = nullptr;
  GameObject* back = nullptr;

  void Describe(Fields& f) override;
  void Start() override;
  void FixedUpdate() override;
};

}  // namespace trelvona
