#pragma once
// The garage's suspension and wheel buttons start locked; one watched video unlocks each
// for good. Also shows an interstitial when an online room is created.
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class MainMenuAds : public Component {
  TRELVONA_COMPONENT(MainMenuAds)
 public:
  Ref<GameObject> wheelLockButton;
  Ref<GameObject> wheelButton;
  Ref<GameObject> suspensionLockButton;
  Ref<GameObject> suspensionButton;

  void Describe(Fields& f) override;
  void Start() override;

  void Check();
  void Suspension();
  void Wheel();
  void CreateRoom();

 private:
  void Unlock(std::string_view key);
};

}  // namespace trelvona
