#pragma once
// The room HUD of an online city: the player list on demand, no city traffic nor the
// single-player HUD, and back to the menu when the app is paused.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class MultiplayerController : public Component {
  TRELVONA_COMPONENT(MultiplayerController)
 public:
  static constexpr int kSlots = 12;

  Ref<GameObject> playerList;
  bool check = false;
  Ref<Text> header;
  Ref<Text> playerName;
  Ref<GameObject> userImage;
  Ref<GameObject> trafficSystem;
  // What the city shows for single play and means nothing in a room (the level counter
  // and clock, the traffic switch); hidden when the room HUD starts.
  std::vector<Ref<GameObject>> hiddenInRoom;

  void Describe(Fields& f) override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnClickedButton();

 private:
  void FillPlayerList();
};

}  // namespace trelvona
