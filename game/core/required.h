#pragma once
// Hides the online room's HUD while the pause menu or the full-screen map is open, and
// shows the map's back button only with the map.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class required : public Component {
  TRELVONA_COMPONENT(required)
 public:
  Ref<GameObject> playerList;
  Ref<GameObject> fullScreen;
  Ref<GameObject> chat;
  Ref<GameObject> chat2;
  Ref<GameObject> back;

  void Describe(Fields& f) override;
  void Start() override;
  void FixedUpdate() override;
};

}  // namespace trelvona
