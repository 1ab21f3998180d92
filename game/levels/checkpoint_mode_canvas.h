#pragma once
// The checkpoint result canvas: shows the level just completed and reloads scenes by name.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class CheckpointModeCanvas : public Component {
  TRELVONA_COMPONENT(CheckpointModeCanvas)
 public:
  Ref<Text> levelCompletedLevel;

  void Describe(Fields& f) override;
  void Start() override;
  void CheckpointNextLevel();
  void MainMenu();
  void Restart();
};

}  // namespace trelvona
