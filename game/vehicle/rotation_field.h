#pragma once
// Rotations are shown to scripts and the console as Euler degrees, as scene data writes them.
#include <functional>
#include <string>

#include "platform/engine/fields.h"

namespace trelvona {

inline std::function<Value()> EulerOf(const Quaternion& q) {
  return [&q] { return Value::Vec3(q.EulerAngles()); };
}

inline std::function<std::string(const Value&)> SetEuler(Quaternion& q) {
  return [&q](const Value& v) -> std::string {
    Vector3 e;
    auto err = FieldTraits<Vector3>::Set(e, v, nullptr);
    if (err.empty()) q = Quaternion::Euler(e);
    return err;
  };
}

}  // namespace trelvona
