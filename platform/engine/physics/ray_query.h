#pragma once
// A closest-hit ray test over a Bullet world that is exact for boxes and spheres.
// Bullet's own convex ray tests iterate to a tolerance that grows with the shape, and on
// a ground slab a few kilometres wide they miss or land tens of centimetres off; car
// wheels and parking sensors cannot live with that. A ray starting inside a shape does
// not hit that shape.
#include <btBulletDynamicsCommon.h>

#include <functional>

namespace trelvona {

class RayQuery {
 public:
  // Which objects the ray may hit; all when empty.
  using Filter = std::function<bool(const btCollisionObject*)>;

  struct Hit {
    const btCollisionObject* object = nullptr;
    btScalar fraction = 1;  // along from..to
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 1, 0};
  };

  // False when nothing is hit between from and to.
  static bool Cast(const btCollisionWorld& world, const btVector3& from, const btVector3& to, const Filter& filter,
                   Hit& hit);
};

}  // namespace trelvona
