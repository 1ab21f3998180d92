/*
 * Ties a collider's enabled state to the physics backend: enabling adds it once, and disabling
 * takes it out and drops the engine's record of its contacts.
 */
#include "platform/engine/collider.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rigidbody.h"

namespace trelvona {

void Collider::Describe(Fields& f) {
  f.field("isTrigger", isTrigger);
  f.field("center", center);
}

void BoxCollider::Describe(Fields& f) {
  Collider::Describe(f);
  f.field("size", size);
}

void SphereCollider::Describe(Fields& f) {
  Collider::Describe(f);
  f.field("radius", radius);
}

void Collider::OnEnable() {
  if (auto* p = engine().physics(); p && !registered_) {
    registered_ = true;
    p->AddCollider(this);
  }
}

void Collider::OnDisable() {
  if (auto* p = engine().physics(); p && registered_) p->RemoveCollider(this);
  registered_ = false;
  // The engine drops the collider's pairs without sending OnTriggerExit for them.
  engine().ColliderGone(this);
}

void Collider::OnDestroy() { engine().ColliderGone(this); }

Rigidbody* Collider::attachedRigidbody() const { return gameObject()->GetComponentInParent<Rigidbody>(); }

}  // namespace trelvona
