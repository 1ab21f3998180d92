#pragma once
// The horn of an online car: the owner streams the horn button's 0.1 s pulse and every
// copy sounds the horn for each tick that carries it.
#include "game/multiplayer/network_view.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class HornMp : public Component, public NetworkObserved {
  TRELVONA_COMPONENT(HornMp)
 public:
  // The driving-controls canvas and the type of its buttons component.
  static constexpr const char* kControlsName = "DrivingControls";
  static constexpr const char* kMobileButtonsType = "MobileButtons";

  Ref<GameObject> horn;
  bool hornCheck = false;
  Component* mobileButtons = nullptr;

  void Describe(Fields& f) override;
  void Start() override;
  void OnSerializeView(SerializationStream& stream) override;
  void Horn();

 private:
  bool ButtonsHornCheck() const;
};

}  // namespace trelvona
