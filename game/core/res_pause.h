#pragma once
// Hides a list of objects while the game is paused, except in online rooms, where the
// game does not pause.
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

class ResPause : public Component {
  TRELVONA_COMPONENT(ResPause)
 public:
  std::vector<Ref<GameObject>> Res;

  void Describe(Fields& f) override;
  void Pause();
  void Resume();

 private:
  void ShowAll(bool on);
};

}  // namespace trelvona
