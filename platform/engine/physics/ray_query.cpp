/*
 * Finds the nearest object on a segment by running Bullet's ray test with a callback that does its
 * own arithmetic for boxes and spheres. When Bullet asks needsCollision about a candidate, the
 * callback filters it, solves the shapes Primitive knows and keeps the nearest hit; it returns
 * true only if Bullet must test the object itself. Cast then takes the closer of the two results.
 */
#include "platform/engine/physics/ray_query.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace trelvona {

namespace {

// Exact entry of the ray into a box or sphere placed at `frame`. `handled` is false for
// other shapes; a ray that starts inside the shape misses it.
bool Primitive(const btCollisionShape* shape, const btTransform& frame, const btVector3& from, const btVector3& to,
               btScalar& fraction, btVector3& normal, bool& handled) {
  handled = true;
  btTransform inv = frame.inverse();
  // In the shape's own frame a box is aligned with the axes and a sphere sits at the origin. A
  // rigid transform leaves the fraction along the ray unchanged.
  btVector3 o = inv * from;
  btVector3 d = inv * to - o;
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
      // The ray runs parallel to these two faces, so it is between them all the way or misses;
      // dividing by d[i] would be useless.
      if (std::fabs(d[i]) < 1e-12f) {
        if (o[i] < -h[i] || o[i] > h[i]) return false;
        continue;
      }
      // The ray is inside the box from its latest entry to its earliest exit over the three axes.
      // With o = -5, d = 10 and h = 1, this axis gives 0.4 to 0.6.
      btScalar t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
      btScalar s = -1;  // entering through the face on the negative side
      if (t0 > t1) {
        std::swap(t0, t1);
        s = 1;
      }
      if (t0 > enter) {
        enter = t0;
        axis = i;
        side = s;
      }
      exit = std::min(exit, t1);
    }
    if (axis < 0 || enter > exit || enter < 0 || enter > 1) return false;
    btVector3 n(0, 0, 0);
    n[axis] = side;
    fraction = enter;
    normal = frame.getBasis() * n;
    return true;
  }
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
    // Solves a*t*t + 2*b*t + c = 0 for the nearer root. With o = -5, d = 10 and r = 1: a = 100, b
    // = -50, c = 24, disc = 100 and t = 0.4. When c <= 0 the ray starts in or on the sphere.
    btScalar a = d.dot(d), b = o.dot(d), c = o.dot(o) - r * r;
    if (c <= 0 || a < 1e-12f) return false;
    btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    btScalar t = (-b - std::sqrt(disc)) / a;
    if (t < 0 || t > 1) return false;
    fraction = t;
    normal = frame.getBasis() * (o + d * t).normalized();
    return true;
  }
  handled = false;
  return false;
}

// Compounds with more children than this are searched through their tree.
constexpr int kTreeFrom = 8;

struct Callback : btCollisionWorld::ClosestRayResultCallback {
  Callback(const btVector3& from, const btVector3& to, const RayQuery::Filter& f)
      : ClosestRayResultCallback(from, to), filter(f) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  const RayQuery::Filter& filter;
  RayQuery::Hit exact;
  bool haveExact = false;

  void Offer(const btCollisionObject* o, btScalar t, const btVector3& n) {
    // The fraction starts at 1, so haveExact is what lets in a first hit at the very end of the
    // ray.
    if (t < exact.fraction || !haveExact) {
      haveExact = true;
      exact.object = o;
      exact.fraction = t;
      exact.normal = n;
    }
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (filter && !filter(o)) return false;
    // Bullet declares this method const, yet the hit must be stored; Cast creates the callback as
    // a non-const object, so the cast is well defined.
    auto* self = const_cast<Callback*>(this);
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& t = o->getWorldTransform();
    btScalar f;
    btVector3 n;
    bool handled;
    if (shape->isCompound()) {
      auto* c = static_cast<const btCompoundShape*>(shape);
      bool all = true;
      auto offerChild = [&](int i) {
        if (Primitive(c->getChildShape(i), t * c->getChildTransform(i), m_rayFromWorld, m_rayToWorld, f, n, handled))
          self->Offer(o, f, n);
        all &= handled;
      };
      // A large compound (a city chunk) is searched through its own tree of children.
      if (const btDbvt* tree = c->getDynamicAabbTree(); tree && tree->m_root && c->getNumChildShapes() > kTreeFrom) {
        struct Leaves : btDbvt::ICollide {
          std::function<void(int)> visit;
          void Process(const btDbvtNode* leaf) override { visit(leaf->dataAsInt); }
        } leaves;
        leaves.visit = offerChild;
        // The tree is kept in the compound's frame, so the ray is moved there for the search.
        btTransform inv = t.inverse();
        btDbvt::rayTest(tree->m_root, inv * m_rayFromWorld, inv * m_rayToWorld, leaves);
      } else {
        for (int i = 0; i < c->getNumChildShapes(); ++i) offerChild(i);
      }
      return !all;  // Bullet tests what we cannot
    }
    if (Primitive(shape, t, m_rayFromWorld, m_rayToWorld, f, n, handled)) self->Offer(o, f, n);
    return !handled;
  }
};

}  // namespace

bool RayQuery::Cast(const btCollisionWorld& world, const btVector3& from, const btVector3& to, const Filter& filter,
                    Hit& hit) {
  Callback cb(from, to, filter);
  world.rayTest(from, to, cb);
  bool bullet = cb.hasHit();
  if (!bullet && !cb.haveExact) return false;
  // A tie goes to the exact hit, whose normal and fraction carry no iteration tolerance.
  if (cb.haveExact && (!bullet || cb.exact.fraction <= cb.m_closestHitFraction)) {
    hit = cb.exact;
  } else {
    hit.object = cb.m_collisionObject;
    hit.fraction = cb.m_closestHitFraction;
    hit.normal = cb.m_hitNormalWorld.normalized();
  }
  hit.point = from.lerp(to, hit.fraction);
  return true;
}

}  // namespace trelvona
