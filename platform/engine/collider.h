#pragma once
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace trelvona {

class Rigidbody;

// Base of the shapes physics knows. A trigger reports overlaps and does not push.
class Collider : public Component {
  TRELVONA_COMPONENT(Collider)
 public:
  bool isTrigger = false;
  Vector3 center;
  void* backendHandle = nullptr;  // the physics backend's own body for this collider

  void Describe(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The rigid body this collider moves with: on its object or an ancestor.
  Rigidbody* attachedRigidbody() const;

 private:
  bool registered_ = false;
};

class BoxCollider : public Collider {
  TRELVONA_COMPONENT(BoxCollider)
 public:
  Vector3 size = Vector3::One();
  void Describe(Fields& f) override;
};

class SphereCollider : public Collider {
  TRELVONA_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
