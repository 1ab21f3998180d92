#pragma once
#include "platform/engine/math.h"

namespace trelvona {

class Collider;
class GameObject;
class Rigidbody;

// A contact as the receiving side sees it: `gameObject` and `collider` are the other side.
struct Collision {
  GameObject* gameObject = nullptr;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  Vector3 relativeVelocity;
  Vector3 point;
  Vector3 normal;
};

struct RaycastHit {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
};

}  // namespace trelvona
