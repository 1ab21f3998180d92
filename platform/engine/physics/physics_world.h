#pragma once
// A rigid-body world stepped at a fixed rate: boxes and spheres that are static, moved
// by hand (kinematic) or simulated, triggers that only report overlaps, the touching pairs
// gathered after each step and ray casts. Speaks engine types only; the Bullet objects
// behind it are reachable for platform packages through native().
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

class BulletWorld;

using BodyId = std::uint32_t;
constexpr BodyId kNoBody = 0;

class PhysicsWorld {
 public:
  enum class Motion { Static, Kinematic, Dynamic };
  enum class Shape { Box, Sphere, Boxes };

  // One box of a `Boxes` shape, in the body's frame, turned about the up axis.
  struct BoxPart {
    Vector3 center;
    Vector3 size = Vector3::One();
    float yaw = 0;  // degrees
  };

  struct BodyDesc {
    Shape shape = Shape::Box;
    Vector3 size = Vector3::One();  // box edge lengths
    float radius = 0.5f;            // sphere
    std::vector<BoxPart> parts;     // boxes: a static world chunk as one body
    Vector3 center;                 // shape offset from the body's origin, in its frame
    Motion motion = Motion::Static;
    float mass = 1;  // dynamic bodies only
    bool trigger = false;
    bool useGravity = true;
    float friction = 0.5f;
    float restitution = 0;
    float linearDamping = 0;
    float angularDamping = 0.05f;
    Vector3 position;
    Quaternion rotation;
    void* user = nullptr;
  };

  // A pair touching at the end of the last step; a < b.
  struct Touch {
    BodyId a = kNoBody, b = kNoBody;
    bool trigger = false;
    Vector3 point, normal;     // normal points from b towards a
    Vector3 relativeVelocity;  // a's velocity minus b's, before the step
  };

  struct RayHit {
    BodyId body = kNoBody;
    float distance = 0;
    Vector3 point, normal;
  };

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  BodyId AddBody(const BodyDesc& desc);
  void RemoveBody(BodyId id);
  bool Has(BodyId id) const;
  void* User(BodyId id) const;
  bool IsTrigger(BodyId id) const;
  Motion MotionOf(BodyId id) const;
  // Switching a body between kinematic and dynamic keeps its pose; velocities are zeroed.
  void SetMotion(BodyId id, Motion motion);

  // Teleports (static, dynamic) or sets where a kinematic body will be after the next step.
  void SetPose(BodyId id, const Vector3& position, const Quaternion& rotation);
  Vector3 Position(BodyId id) const;
  Quaternion Rotation(BodyId id) const;
  void SetVelocity(BodyId id, const Vector3& linear, const Vector3& angular);
  Vector3 LinearVelocity(BodyId id) const;
  Vector3 AngularVelocity(BodyId id) const;
  void AddForce(BodyId id, const Vector3& force);
  void SetMass(BodyId id, float mass);
  void SetDamping(BodyId id, float linear, float angular);
  void SetGravityEnabled(BodyId id, bool on);
  // Sleeping bodies stay put until something touches them or they are woken.
  void Sleep(BodyId id);
  void Wake(BodyId id);
  bool Sleeping(BodyId id) const;

  // One simulation step, then contact gathering.
  void Step(float dt);
  std::uint64_t steps() const { return steps_; }
  // Every touching pair of the last step, once each, ordered by pair. Enter, stay and exit
  // are the engine's to derive from one step to the next.
  const std::vector<Touch>& touches() const { return touches_; }

  // The nearest body along the ray within maxDistance (infinite: the whole world).
  std::optional<RayHit> Raycast(const Vector3& origin, const Vector3& direction,
                                float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = false,
                                BodyId ignore = kNoBody) const;

  BulletWorld& native() { return *bullet_; }
  // The Bullet object of a body, typed as void so this header stays free of Bullet.
  void* NativeBody(BodyId id) const;

 private:
  struct Body;
  Body* Find(BodyId id) const;
  void GatherTouches();

  std::unique_ptr<BulletWorld> bullet_;
  std::vector<std::unique_ptr<Body>> bodies_;  // index id - 1; ids are never reused
  std::vector<Touch> touches_;
  std::uint64_t steps_ = 0;
};

}  // namespace trelvona
