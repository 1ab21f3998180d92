/*
 * Derives world position, rotation and scale on demand by walking up the parents, with nothing
 * cached. World setters convert into the parent's space and then use the local setters, so each
 * change also raises the version.
 */
#include "platform/engine/transform.h"

#include "platform/engine/game_object.h"

namespace trelvona {

Transform* Transform::parent() const { return owner_->parent() ? &owner_->parent()->transform() : nullptr; }

Vector3 Transform::position() const {
  Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  Transform* p = parent();
  return p ? (p->rotation() * localRotation_).Normalized() : localRotation_;
}

// Multiplied axis by axis without regard to rotation: parent (2, 1, 1) and local (3, 1, 1) give
// (6, 1, 1).
Vector3 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::set_position(const Vector3& world) {
  Transform* p = parent();
  set_localPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::set_rotation(const Quaternion& world) {
  Transform* p = parent();
  // Undoes rotation(), which is parent times local, so the parent's inverse has to stand on the
  // left.
  set_localRotation(p ? p->rotation().Inverse() * world : world);
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  Vector3 v = rotation() * Vector3::Scale(local, lossyScale());
  return position() + v;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  Vector3 d = rotation().Inverse() * (world - position());
  Vector3 s = lossyScale();
  // An axis scaled to 0 cannot be inverted and yields 0: with position (10, 0, 0), no rotation and
  // scale (2, 1, 0), world (14, 3, 5) becomes (2, 3, 0).
  auto safe = [](float a, float b) { return b != 0 ? a / b : 0.f; };
  return {safe(d.x, s.x), safe(d.y, s.y), safe(d.z, s.z)};
}

void Transform::Rotate(const Vector3& eulerDegrees) {
  // Multiplying on the right turns about the object's own axes.
  set_localRotation(localRotation_ * Quaternion::Euler(eulerDegrees));
}

void Transform::LookAt(const Vector3& worldPoint) { set_rotation(Quaternion::LookRotation(worldPoint - position())); }

// Counters only grow, so touching any link changes the sum: own 3 and parent 5 give 8, then 9
// after the parent moves.
uint64_t Transform::version() const {
  uint64_t v = version_;
  for (Transform* p = parent(); p; p = p->parent()) v += p->version_;
  return v;
}

}  // namespace trelvona
