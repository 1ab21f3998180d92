#pragma once
// Starts the chat under the player's online name as soon as the online city starts.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class ChatGui;

class NamePickGui : public Component {
  TRELVONA_COMPONENT(NamePickGui)
 public:
  Ref<ChatGui> chatNewComponent;

  void Describe(Fields& f) override;
  void Start() override;
  void StartChat();
  void EndEditOnEnter();
};

}  // namespace trelvona
