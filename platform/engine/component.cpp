/*
 * Links a component to its object and the engine: the enabled flag switches per-frame calls on and
 * off, and delayed calls and routines are queued in the engine with this component as their owner.
 * The engine is reached through gameObject_, so these calls need a component that is already
 * attached.
 */
#include "platform/engine/component.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace trelvona {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
Engine& Component::engine() const { return gameObject_->engine(); }
const std::string& Component::name() const { return gameObject_->name(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroying_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before Awake only the flag changes; Engine::Awaken reads it later and makes the OnEnable call
  // then.
  if (!awoken_ || destroying_ || !gameObject_->activeInHierarchy()) return;
  if (on) {
    engine().ComponentBecameLive(this);
    OnEnable();
    if (!started_) engine().RequestStart(this);
  } else {
    engine().ComponentLeftLive(this);
    OnDisable();
  }
}

void Component::Invoke(std::function<void()> fn, float seconds) {
  engine().AddInvoke(this, std::move(fn), seconds, -1);
}

void Component::InvokeRepeating(std::function<void()> fn, float first, float every) {
  engine().AddInvoke(this, std::move(fn), first, every);
}

void Component::CancelInvoke() { engine().CancelInvokes(this); }
bool Component::IsInvoking() const { return engine().HasInvokes(this); }

void Component::StartCoroutine(Routine routine) {
  auto handle = routine.Release();
  if (!handle) return;
  // A routine cannot start on an inactive object, as a player would never see it run.
  if (!gameObject_->activeInHierarchy() || destroying_) {
    handle.destroy();
    return;
  }
  auto state = handle.promise().state;
  state->engine = &engine();
  state->owner = this;
  state->handle = handle;
  // Registered before the first resume, so that StopAllCoroutines called from the routine's
  // opening stretch finds it.
  engine().AddRoutine(state);
  handle.resume();
}

void Component::StopAllCoroutines() { engine().CancelRoutines(this); }

}  // namespace trelvona
