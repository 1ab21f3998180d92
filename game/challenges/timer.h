#pragma once
// An elapsed-time label that runs from its start and is stopped and restarted by buttons.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class Timer : public Component {
  TRELVONA_COMPONENT(Timer)
 public:
  Ref<Text> text;
  float theTime = 0;
  float speed = 1;
  bool playing = true;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  void ClicklPlay();
  void ClicklStop();
};

}  // namespace trelvona
