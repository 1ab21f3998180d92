/*
 * Stores only local values and a change counter; world values are computed through the owner's
 * parent chain. The local setters are where values are written and counted, and the world setters,
 * Translate, Rotate and LookAt all end in them.
 */
#pragma once
// Position, rotation and scale of a game object, relative to its parent.
#include <cstdint>

#include "platform/engine/math.h"

namespace trelvona {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;

  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  void set_localPosition(const Vector3& p) {
    localPosition_ = p;
    Touch();
  }
  // Normalizing here keeps repeated rotations from drifting away from unit length.
  void set_localRotation(const Quaternion& q) {
    localRotation_ = q.Normalized();
    Touch();
  }
  void set_localScale(const Vector3& s) {
    localScale_ = s;
    Touch();
  }
  // Recomputed from the quaternion, so the angles may differ from those set while meaning the same
  // orientation.
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void set_localEulerAngles(const Vector3& e) { set_localRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  void set_position(const Vector3& world);
  void set_rotation(const Quaternion& world);
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  void set_eulerAngles(const Vector3& e) { set_rotation(Quaternion::Euler(e)); }

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  // Applies rotation only, so a direction keeps its length whatever the scale.
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const { return rotation().Inverse() * world; }
  // The delta is in world space: under an unrotated parent of scale 2, moving by (4, 0, 0) adds 2
  // to the local x.
  void Translate(const Vector3& delta) { set_position(position() + delta); }
  void Rotate(const Vector3& eulerDegrees);  // in local space
  void LookAt(const Vector3& worldPoint);

  // Raised on every change of this transform or an ancestor; physics uses it to see
  // objects moved by game code.
  uint64_t version() const;

 private:
  friend class GameObject;
  // Counts every write, even of an equal value. GameObject can reach the fields as a friend, and a
  // direct write there goes unnoticed without this call.
  void Touch() { ++version_; }
  // Not owned; parent() dereferences it unchecked, so it must be non-null and outlive this
  // transform.
  GameObject* owner_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  uint64_t version_ = 0;
};

}  // namespace trelvona
