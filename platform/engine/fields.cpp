/*
 * Converts loosely typed Values, such as scene data, into typed fields: vectors, colours, and
 * object, component and material references. Each setter switches on the Value's kind and returns
 * an empty string on success or a readable message on failure, so callers must test the returned
 * text. References given as text go through the Resolver, which may be null as long as no
 * non-empty name has to be looked up. SetRecordFields ties it together: it finds each key's entry
 * in a Fields table and hands the value to that entry's accessor.
 */
#include "platform/engine/fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/material.h"

namespace trelvona {

std::string ConvertError(const char* want, const Value& got) {
  std::string shown = got.ToString();
  // Caps the quoted value at 60 characters: 61 or more become the first 57 plus three dots.
  if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
  return std::string("expected ") + want + ", got " + KindName(got.kind) + " (" + shown + ")";
}

namespace {
// Succeeds only for a list of exactly n numbers. A failure part way leaves earlier elements of out
// already written, so callers use out only after true.
bool Numbers(const Value& v, size_t n, float* out) {
  if (v.kind != Value::Kind::List || v.list.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (v.list[i].kind != Value::Kind::Number) return false;
    double x = v.list[i].number;
    // Rejects NaN, infinities and magnitudes beyond float's range before the cast, since narrowing
    // an out-of-range double is undefined.
    if (!std::isfinite(x) || std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out[i] = static_cast<float>(x);
  }
  return true;
}
}  // namespace

std::string FieldTraits<Vector3>::Set(Vector3& out, const Value& v, Resolver*) {
  if (v.kind == Value::Kind::Vec3) {
    out = v.vec;
    return "";
  }
  float n[3];
  if (Numbers(v, 3, n)) {
    out = {n[0], n[1], n[2]};
    return "";
  }
  return ConvertError("three numbers", v);
}

std::string FieldTraits<Vector2>::Set(Vector2& out, const Value& v, Resolver*) {
  if (v.kind == Value::Kind::Vec3) {
    // The z component is dropped.
    out = {v.vec.x, v.vec.y};
    return "";
  }
  float n[2];
  if (Numbers(v, 2, n)) {
    out = {n[0], n[1]};
    return "";
  }
  return ConvertError("two numbers", v);
}

std::string FieldTraits<Color>::Set(Color& out, const Value& v, Resolver*) {
  if (v.kind == Value::Kind::Color) {
    out = v.color;
    return "";
  }
  // Text that isn't valid hex falls through to Numbers, which refuses anything but a list, and so
  // ends in the error below.
  if (v.kind == Value::Kind::String && Color::FromHex(v.text, out)) return "";
  // Alpha starts at 255 for three-element lists. The four-element attempt checks the size before
  // writing, so it leaves that default intact.
  float n[4] = {0, 0, 0, 255};
  if (Numbers(v, 4, n) || Numbers(v, 3, n)) {
    // Clamping comes before the int casts, which truncate: [300, -5, 127.9] becomes 255, 0, 127
    // with alpha 255.
    for (float& byte : n) byte = std::clamp(byte, 0.f, 255.f);
    out = Color::FromBytes(static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
                           static_cast<int>(n[3]));
    return "";
  }
  return ConvertError("a colour (\"#RRGGBB\" or [r, g, b, a] in 0..255)", v);
}

// None, empty text and a null component all clear the reference; on any error out keeps its
// previous value.
std::string SetObjectRef(GameObject*& out, const Value& v, Resolver* r) {
  switch (v.kind) {
    case Value::Kind::None: out = nullptr; return "";
    case Value::Kind::Object: out = v.object; return "";
    case Value::Kind::Component: out = v.component ? v.component->gameObject() : nullptr; return "";
    case Value::Kind::String: {
      if (v.text.empty()) {
        out = nullptr;
        return "";
      }
      if (!r) return "no scene to look up \"" + v.text + "\" in";
      GameObject* o = r->FindObject(v.text);
      if (!o) return "no object at \"" + v.text + "\"";
      out = o;
      return "";
    }
    default: return ConvertError("an object path", v);
  }
}

// The caller supplies the type knowledge: isType checks a component given directly, while find
// picks a matching one from an object.
std::string SetComponentRef(Component*& out, const Value& v, Resolver* r, const std::function<bool(Component*)>& isType,
                            const std::function<Component*(GameObject*)>& find) {
  switch (v.kind) {
    case Value::Kind::None: out = nullptr; return "";
    case Value::Kind::Component:
      if (v.component && !isType(v.component)) return "the component is of the wrong type";
      out = v.component;
      return "";
    case Value::Kind::Object: {
      // find runs before any null check here, so it must accept a null object.
      Component* c = find(v.object);
      if (!c) return "object " + (v.object ? v.object->Path() : std::string("null")) + " has no such component";
      out = c;
      return "";
    }
    case Value::Kind::String: {
      if (v.text.empty()) {
        out = nullptr;
        return "";
      }
      if (!r) return "no scene to look up \"" + v.text + "\" in";
      GameObject* o = r->FindObject(v.text);
      if (!o) return "no object at \"" + v.text + "\"";
      Component* c = find(o);
      if (!c) return "object \"" + v.text + "\" has no component of the field's type";
      out = c;
      return "";
    }
    default: return ConvertError("a component's object path", v);
  }
}

std::string SetMaterialRef(Material*& out, const Value& v, Resolver* r) {
  switch (v.kind) {
    case Value::Kind::None: out = nullptr; return "";
    case Value::Kind::Material: out = v.material; return "";
    case Value::Kind::String: {
      if (v.text.empty()) {
        out = nullptr;
        return "";
      }
      if (!r) return "no materials to look up \"" + v.text + "\" in";
      Material* m = r->FindMaterial(v.text);
      if (!m) return "no material named \"" + v.text + "\"";
      out = m;
      return "";
    }
    default: return ConvertError("a material name", v);
  }
}

// Stops at the first bad key or value, and fields set before it keep their new values. Errors gain
// the key as a prefix, so a nested record's message reads as a path from the outer field inwards.
std::string SetRecordFields(Fields& f, const Value& v, Resolver* r) {
  if (v.kind != Value::Kind::Map) return ConvertError("a record", v);
  for (auto& [key, val] : v.map) {
    FieldEntry* e = f.Find(key);
    if (!e) return "unknown field \"" + key + "\"";
    auto err = e->access->Set(val, r);
    if (!err.empty()) return "field \"" + key + "\": " + err;
  }
  return "";
}

// Linear search where the first entry wins if names repeat. The result points into entries_, or is
// null when nothing matches.
FieldEntry* Fields::Find(const std::string& name) {
  for (auto& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

OperationEntry* Fields::FindOperation(const std::string& name) {
  for (auto& o : ops_)
    if (o.name == name) return &o;
  return nullptr;
}

}  // namespace trelvona
