#pragma once
// Objects that live for the whole run (the services, the chat panel) keep the first of
// their kind across scene loads; a copy that arrives with a later scene removes its own
// object.
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace trelvona {

// Call from Awake; true when `self` is the kept one.
template <class T>
bool KeepFirstAcrossLoads(T& self) {
  auto& kept = self.engine().template Instance<T>();
  if (!kept) {
    kept = &self;
    self.engine().DontDestroyOnLoad(self.gameObject());
  } else if (kept != &self) {
    self.engine().Destroy(self.gameObject());
  }
  return kept == &self;
}

// Call from OnDestroy.
template <class T>
void ReleaseKept(T& self) {
  auto& kept = self.engine().template Instance<T>();
  if (kept == &self) kept = nullptr;
}

}  // namespace trelvona
