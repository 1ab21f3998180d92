/*
 * Names the body's data fields and ties its place in the physics backend to being enabled.
 */
#include "platform/engine/rigidbody.h"

#include "platform/engine/engine.h"

namespace trelvona {

void Rigidbody::Describe(Fields& f) {
  f.field("mass", mass);
  f.field("isKinematic", isKinematic);
  f.field("useGravity", useGravity);
  f.field("drag", drag);
  f.field("angularDrag", angularDrag);
  f.field("centerOfMass", centerOfMass);
}

void Rigidbody::OnEnable() {
  // The flag keeps a repeated enable from adding the body twice; with no backend it stays false.
  if (auto* p = engine().physics(); p && !registered_) {
    registered_ = true;
    p->AddRigidbody(this);
  }
}

void Rigidbody::OnDisable() {
  if (auto* p = engine().physics(); p && registered_) p->RemoveRigidbody(this);
  registered_ = false;
}

void Rigidbody::OnDestroy() {}

}  // namespace trelvona
