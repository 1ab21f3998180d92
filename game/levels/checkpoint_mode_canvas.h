#pragma once
// The checkpoint result canvas: shows the level just completed and reloads scenes by name.
#include "platform/engine/component.h"

namespace trelvona {

class Text;

class CheckpointModeCanvas : public Component {
  TRELVONA_COMPONENT(CheckpointModeCanvas)
 public:
  Text* levelCompletedLevel = nullptr;

  void Describe(Fields& f) override;
  void Start() override;
  void CheckpointNextLevel();
  void MainMenu();
  void Restart();
};

}  // namespace trelvona
