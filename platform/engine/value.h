/*
 * Holds one value as a tag plus a separate member for each sort of payload. The static makers set
 * the tag and its matching member together and leave the rest at their defaults, so code reads the
 * tag first and then that one member. Copying a value copies its text, list and map in depth,
 * while objects, components and materials are plain pointers that are neither owned nor kept
 * alive.
 */
#pragma once
// A loosely typed value: what scene data, scripts and bound operations exchange.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

class GameObject;
class Component;
class Material;

struct Value {
  // A new kind also needs a case in ToString and in KindName.
  enum class Kind { None, Bool, Number, String, Vec3, Color, Object, Component, Material, List, Map };
  Kind kind = Kind::None;
  bool b = false;
  double number = 0;
  std::string text;
  Vector3 vec;
  trelvona::Color color;
  GameObject* object = nullptr;
  trelvona::Component* component = nullptr;
  trelvona::Material* material = nullptr;
  // Since C++17 a vector member may name the still incomplete Value, which lets values nest.
  std::vector<Value> list;
  std::map<std::string, Value> map;

  static Value Bool(bool v) {
    Value x;
    x.kind = Kind::Bool;
    x.b = v;
    return x;
  }
  static Value Number(double v) {
    Value x;
    x.kind = Kind::Number;
    x.number = v;
    return x;
  }
  static Value String(std::string v) {
    Value x;
    x.kind = Kind::String;
    x.text = std::move(v);
    return x;
  }
  static Value Vec3(Vector3 v) {
    Value x;
    x.kind = Kind::Vec3;
    x.vec = v;
    return x;
  }
  static Value Colour(trelvona::Color c) {
    Value x;
    x.kind = Kind::Color;
    x.color = c;
    return x;
  }
  // A null pointer keeps the kind: Object(nullptr) is not None and prints "null".
  static Value Object(GameObject* o) {
    Value x;
    x.kind = Kind::Object;
    x.object = o;
    return x;
  }
  static Value Comp(trelvona::Component* c) {
    Value x;
    x.kind = Kind::Component;
    x.component = c;
    return x;
  }
  static Value Mat(trelvona::Material* m) {
    Value x;
    x.kind = Kind::Material;
    x.material = m;
    return x;
  }
  static Value List(std::vector<Value> v) {
    Value x;
    x.kind = Kind::List;
    x.list = std::move(v);
    return x;
  }

  // Looks at the tag alone, so an empty text or an empty list is not None.
  bool IsNone() const { return kind == Kind::None; }
  // Printable form used by the console, `print` and failed expectations.
  std::string ToString() const;
};

const char* KindName(Value::Kind kind);

}  // namespace trelvona
