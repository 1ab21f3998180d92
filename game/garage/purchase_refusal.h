#pragma once
// Says so when a buy button's purchase could not be paid. The button calls Before() ahead
// of its purchase and After() behind it: a purchase that charged nothing was refused for
// want of money or gold, so the message shows for a moment and the price flashes red.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class PurchaseRefusal : public Component {
  TRELVONA_COMPONENT(PurchaseRefusal)
 public:
  Ref<GameObject> message;  // shown while the refusal lasts
  Ref<Text> priceText;      // flashes red meanwhile
  float seconds = 1.5f;
  float remaining = 0;  // of the refusal now shown; 0 when none is

  void Describe(Fields& f) override;
  void Before();
  void After();
  void Update() override;

 private:
  void End();
  int moneyBefore_ = 0, goldBefore_ = 0;
  bool showing_ = false;
  Color priceColor_;
};

}  // namespace trelvona
