#pragma once
// The drift result canvas: shows the level just completed and reloads scenes by name.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class DriftModeCanvas : public Component {
  TRELVONA_COMPONENT(DriftModeCanvas)
 public:
  Ref<Text> driftCompletedLevel;

  void Describe(Fields& f) override;
  void Start() override;
  void DriftNextLevel();
  void MainMenu();
  void Restart();
};

}  // namespace trelvona
