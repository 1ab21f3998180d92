#pragma once
// A channel button of the chat panel: a click shows its channel.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class KanalSecim : public Component {
  TRELVONA_COMPONENT(KanalSecim)
 public:
  std::string _kanal;

  void Describe(Fields& f) override;
  void Start() override;
  void KanalSetEt(const std::string& Kanal);
  void OnPointerClick();
};

}  // namespace trelvona
