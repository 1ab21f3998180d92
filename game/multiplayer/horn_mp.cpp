/*
 * Carries the horn button across the network as one bool in the view's record. When writing, the
 * bool is sampled from the buttons component that Start looked up; when reading, a true value
 * sounds the horn at once.
 */
#include "game/multiplayer/horn_mp.h"

#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void HornMp::Describe(Fields& f) {
  f.field("horn", horn);
  f.field("hornCheck", hornCheck);
  f.op("Horn", &HornMp::Horn);
}

void HornMp::Start() {
  mobileButtons = nullptr;
  GameObject* controls = engine().Find(kControlsName);
  if (!controls) return;
  for (auto& c : controls->components())
    if (std::string(c->TypeName()) == kMobileButtonsType) mobileButtons = c.get();
}

// Read by name through the buttons' own field list, so the horn needs nothing else of them.
bool HornMp::ButtonsHornCheck() const {
  if (!mobileButtons) return false;
  Fields f;
  mobileButtons->Describe(f);
  FieldEntry* e = f.Find("hornCheck");
  return e && e->access->Get().b;
}

void HornMp::OnSerializeView(SerializationStream& stream) {
  if (stream.IsWriting()) {
    hornCheck = ButtonsHornCheck();
    stream.Serialize(hornCheck);
    return;
  }
  stream.Serialize(hornCheck);
  if (hornCheck) Horn();
  // A copy uses the flag up in the tick that brought it.
  hornCheck = false;
}

void HornMp::Horn() {
  auto* source = horn ? horn->GetComponent<AudioSource>() : nullptr;
  if (!source) return;
  // Stopping first makes a tick that arrives while the horn still sounds start it over.
  source->Stop();
  source->Play();
}

}  // namespace trelvona
