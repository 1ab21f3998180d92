#pragma once
// The pause panel: freezes the game outside online rooms and offers resume, restart,
// main menu and skip level.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;

class PauseMenu : public Component {
  TRELVONA_COMPONENT(PauseMenu)
 public:
  Ref<Button> skipLevel;
  Ref<Button> restart;

  void Describe(Fields& f) override;
  void Start() override;
  void OnEnable() override;

  void Pause();
  void Resume();
  void Restart();
  void MainMenu();
  void SkipLevel();

 private:
  void LockButtonsForMode();
  bool Online() const;
};

}  // namespace trelvona
