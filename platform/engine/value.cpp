/*
 * Turns a Value into text for people. The kind picks the member that is read, lists and maps
 * recurse into their elements, and plain numbers and vectors share one number format. Texts are
 * neither quoted nor escaped, so the output cannot be parsed back reliably.
 */
#include "platform/engine/value.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/material.h"

namespace trelvona {

namespace {
std::string Num(double v) {
  // A value within 1e-9 of a whole number prints without a fraction: 2.9999999999 gives 3, while
  // 0.25 goes on to %.6g. The 1e15 bound keeps llround within long long; NaN and infinity fail the
  // test and also reach %.6g.
  if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llround(v)));
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
}  // namespace

std::string Value::ToString() const {
  switch (kind) {
    case Kind::None: return "none";
    case Kind::Bool: return b ? "true" : "false";
    case Kind::Number: return Num(number);
    case Kind::String: return text;
    case Kind::Vec3: return Num(vec.x) + " " + Num(vec.y) + " " + Num(vec.z);
    case Kind::Color:
      return std::to_string(Color::ToByte(color.r)) + " " + std::to_string(Color::ToByte(color.g)) + " " +
             std::to_string(Color::ToByte(color.b)) + " " + std::to_string(Color::ToByte(color.a));
    case Kind::Object: return object ? object->Path() : "null";
    // A component that is not null must still be alive and attached, since its owner is
    // dereferenced for the path.
    case Kind::Component: return component ? component->gameObject()->Path() + ":" + component->TypeName() : "null";
    case Kind::Material: return material ? material->name() : "null";
    case Kind::List: {
      std::string out = "[";
      for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i].ToString();
      return out + "]";
    }
    case Kind::Map: {
      std::string out = "{";
      bool first = true;
      // std::map iterates in key order, so the text does not depend on the order of insertion.
      for (auto& [k, v] : map) {
        out += (first ? "" : ", ") + k + ": " + v.ToString();
        first = false;
      }
      return out + "}";
    }
  }
  return "";
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a Kind is added; the last return covers values outside the enum.
const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::None: return "nothing";
    case Value::Kind::Bool: return "a boolean";
    case Value::Kind::Number: return "a number";
    case Value::Kind::String: return "a text";
    case Value::Kind::Vec3: return "a vector";
    case Value::Kind::Color: return "a colour";
    case Value::Kind::Object: return "an object";
    case Value::Kind::Component: return "a component";
    case Value::Kind::Material: return "a material";
    case Value::Kind::List: return "a list";
    case Value::Kind::Map: return "a record";
  }
  return "?";
}

}  // namespace trelvona
