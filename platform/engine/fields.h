/*
 * Gives C++ members one run-time read and write interface built on Value. Fields::field wraps a
 * member in the access object MakeAccess picks at compile time; lists and records recurse into
 * their parts, while scalars go to a FieldTraits specialisation that checks the value's kind
 * before writing. Errors come back as text, and an empty string means success. Access objects
 * refer to the described member and do not copy it, so a Fields list must not outlive its object.
 * Operations capture the target component when registered, so target must be set before Describe
 * runs.
 */
#pragma once
// Reflection: a component (or a plain record) lists its fields and bound operations once
// in Describe(Fields&). That one list loads scene data, prints objects in the console,
// lets scripts read and set values, and binds widget events to operations by name.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/number_text.h"
#include "platform/engine/ref.h"
#include "platform/engine/value.h"

namespace trelvona {

class Fields;
class GameObject;
class Component;
class Material;

// Turns scene-data values into objects: paths to objects, components and shared materials.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual GameObject* FindObject(const std::string& path) = 0;
  virtual Material* FindMaterial(const std::string& name) = 0;
};

// Type-erased access to one field.
class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  virtual std::string TypeName() const = 0;
  virtual Value Get() const = 0;
  // Returns "" on success or what was wrong with the value.
  virtual std::string Set(const Value& v, Resolver* resolver) = 0;
  // Lists.
  virtual bool IsList() const { return false; }
  virtual size_t Size() const { return 0; }
  // An access made for an element is a separate object owned by the caller; kinds that are not
  // lists have none to give.
  virtual std::unique_ptr<FieldAccess> Element(size_t) { return nullptr; }
  // Records: plain structs with their own Describe.
  virtual bool IsRecord() const { return false; }
  // Computed values are not part of scene data.
  virtual bool IsProperty() const { return false; }
  virtual void DescribeRecord(Fields&) {}
};

struct FieldEntry {
  std::string name;
  std::unique_ptr<FieldAccess> access;
};

struct OperationEntry {
  std::string name;
  size_t arity = 0;
  // Returns "" on success or what was wrong with the arguments.
  std::function<std::string(const std::vector<Value>&, Resolver*)> invoke;
};

// Conversions between C++ field types and Values. Specialised below for every kind of
// field the scene data can hold.
template <class T, class Enable = void>
struct FieldTraits;

// Matches a type whose Describe accepts a Fields list. Components have Describe too, so they are
// excluded by name to keep them from being handled as plain records.
template <class T>
concept Record = requires(T t, Fields& f) {
  t.Describe(f);
}
&&!std::is_base_of_v<Component, T>;

std::string ConvertError(const char* want, const Value& got);

template <>
struct FieldTraits<bool> {
  static std::string Name() { return "bool"; }
  static Value Get(const bool& v) { return Value::Bool(v); }
  static std::string Set(bool& out, const Value& v, Resolver*) {
    if (v.kind == Value::Kind::Bool) {
      out = v.b;
      return "";
    }
    // Zero reads as false and other numbers as true, so 0.5 gives true.
    if (v.kind == Value::Kind::Number) {
      out = v.number != 0;
      return "";
    }
    return ConvertError("true or false", v);
  }
};

// One specialisation serves the integer and floating types; bool keeps its own above because it
// accepts numbers by a different rule.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static std::string Name() { return std::is_integral_v<T> ? "int" : "float"; }
  static Value Get(const T& v) { return Value::Number(static_cast<double>(v)); }
  static std::string Set(T& out, const Value& v, Resolver*) {
    if (v.kind == Value::Kind::Number) {
      // A number the field cannot hold is refused, never wrapped or rounded into one.
      if constexpr (std::is_integral_v<T>) {
        // The upper bound is compared as unsigned and capped at the largest long long, because a
        // 64-bit unsigned maximum cast straight to long long would turn negative. For an unsigned
        // char the bounds passed are 0 and 255.
        auto whole = WholeInRange(v.number, static_cast<long long>(std::numeric_limits<T>::lowest()),
                                  static_cast<long long>(std::min<unsigned long long>(
                                      std::numeric_limits<T>::max(), std::numeric_limits<long long>::max())));
        if (!whole) {
          std::string want = "a whole number from " + std::to_string(std::numeric_limits<T>::lowest()) + " to " +
                             std::to_string(std::numeric_limits<T>::max());
          return ConvertError(want.c_str(), v);
        }
        out = static_cast<T>(*whole);
      } else {
        // The limit is tested in double before narrowing: 1e39 exceeds a float's maximum of about
        // 3.4e38, and casting it would be undefined. Infinity and NaN fail the first test.
        if (!std::isfinite(v.number) || std::fabs(v.number) > static_cast<double>(std::numeric_limits<T>::max()))
          return ConvertError("a finite number", v);
        out = static_cast<T>(v.number);
      }
      return "";
    }
    if (v.kind == Value::Kind::Bool) {
      out = static_cast<T>(v.b ? 1 : 0);
      return "";
    }
    return ConvertError("a number", v);
  }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static std::string Name() { return "enum"; }
  // Enums travel as their int value, so an enumerator declared third without explicit values reads
  // as 2.
  static Value Get(const T& v) { return Value::Number(static_cast<double>(static_cast<int>(v))); }
  static std::string Set(T& out, const Value& v, Resolver*) {
    if (v.kind == Value::Kind::Number) {
      auto whole = WholeInRange(v.number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      if (!whole) return ConvertError("a whole number", v);
      out = static_cast<T>(static_cast<int>(*whole));
      return "";
    }
    return ConvertError("a number", v);
  }
};

template <>
struct FieldTraits<std::string> {
  static std::string Name() { return "string"; }
  static Value Get(const std::string& v) { return Value::String(v); }
  static std::string Set(std::string& out, const Value& v, Resolver*) {
    if (v.kind == Value::Kind::String) {
      out = v.text;
      return "";
    }
    if (v.kind == Value::Kind::Number) {
      // Going through Value gives the field the same text that Value produces for that number.
      out = Value::Number(v.number).ToString();
      return "";
    }
    return ConvertError("a text", v);
  }
};

template <>
struct FieldTraits<Vector3> {
  static std::string Name() { return "vector3"; }
  static Value Get(const Vector3& v) { return Value::Vec3(v); }
  static std::string Set(Vector3& out, const Value& v, Resolver*);
};

template <>
struct FieldTraits<Vector2> {
  static std::string Name() { return "vector2"; }
  // There is no separate two-part kind here: (3, 4) reads as the vector (3, 4, 0).
  static Value Get(const Vector2& v) { return Value::Vec3({v.x, v.y, 0}); }
  static std::string Set(Vector2& out, const Value& v, Resolver*);
};

template <>
struct FieldTraits<Color> {
  static std::string Name() { return "color"; }
  static Value Get(const Color& v) { return Value::Colour(v); }
  static std::string Set(Color& out, const Value& v, Resolver*);
};

std::string SetObjectRef(GameObject*& out, const Value& v, Resolver* r);
// The two callbacks carry the wanted component type, which lets one non-template function serve
// each pointer type.
std::string SetComponentRef(Component*& out, const Value& v, Resolver* r, const std::function<bool(Component*)>& isType,
                            const std::function<Component*(GameObject*)>& find);
std::string SetMaterialRef(Material*& out, const Value& v, Resolver* r);

// A raw value: bound-call arguments in scene data, kept as written and converted when used.
template <>
struct FieldTraits<Value> {
  static std::string Name() { return "value"; }
  static Value Get(const Value& v) { return v; }
  static std::string Set(Value& out, const Value& v, Resolver*) {
    out = v;
    return "";
  }
};

template <>
struct FieldTraits<GameObject*> {
  static std::string Name() { return "object"; }
  static Value Get(GameObject* const& v) { return Value::Object(v); }
  static std::string Set(GameObject*& out, const Value& v, Resolver* r) { return SetObjectRef(out, v, r); }
};

template <>
struct FieldTraits<Material*> {
  static std::string Name() { return "material"; }
  static Value Get(Material* const& v) { return Value::Mat(v); }
  static std::string Set(Material*& out, const Value& v, Resolver* r) { return SetMaterialRef(out, v, r); }
};

// The first component of `object` (not being destroyed) that `isType` accepts.
Component* FindComponentMatching(GameObject* object, const std::function<bool(Component*)>& isType);

template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string Name() { return "component"; }
  static Value Get(T* const& v) { return Value::Comp(v); }
  static std::string Set(T*& out, const Value& v, Resolver* r) {
    // The work is done on a base-class copy because a T* cannot bind to a Component*& parameter.
    // The downcast below relies on SetComponentRef leaving either null or a component that isType
    // accepts, and the field is written only on success.
    Component* c = out;
    auto isType = [](Component* x) { return dynamic_cast<T*>(x) != nullptr; };
    auto err = SetComponentRef(c, v, r, isType, [isType](GameObject* o) { return FindComponentMatching(o, isType); });
    if (err.empty()) out = static_cast<T*>(c);
    return err;
  }
};

// A reference field loads, prints and sets as the pointer it holds; it reads empty once
// its target is gone.
template <class T>
struct FieldTraits<Ref<T>> {
  static std::string Name() { return FieldTraits<T*>::Name(); }
  static Value Get(const Ref<T>& v) { return FieldTraits<T*>::Get(v.get()); }
  static std::string Set(Ref<T>& out, const Value& v, Resolver* r) {
    // The pointer traits need a raw pointer to write into, so a local one stands in. The Ref is
    // assigned only after success, which keeps its old target when conversion fails.
    T* target = out.get();
    auto err = FieldTraits<T*>::Set(target, v, r);
    if (err.empty()) out = target;
    return err;
  }
};

template <class T>
class ScalarAccess : public FieldAccess {
 public:
  explicit ScalarAccess(T& ref) : ref_(ref) {}
  std::string TypeName() const override { return FieldTraits<T>::Name(); }
  Value Get() const override { return FieldTraits<T>::Get(ref_); }
  std::string Set(const Value& v, Resolver* r) override { return FieldTraits<T>::Set(ref_, v, r); }

 private:
  T& ref_;
};

// Declared early because Fields::field and ListAccess use it before the access classes it chooses
// from are complete.
template <class T>
std::unique_ptr<FieldAccess> MakeAccess(T& ref);

class Fields {
 public:
  template <class T>
  void field(const char* name, T& ref) {
    // The entry keeps a reference to the member, so later writes change the object itself. Entries
    // stay in the order Describe registers them.
    entries_.push_back({name, MakeAccess(ref)});
  }

  // A computed value: read through `get`, written through `set` (none: read-only). Not
  // loaded from scene data; scripts and the console read and set it like a field.
  void property(const char* name, std::function<Value()> get, std::function<std::string(const Value&)> set = nullptr);

  // Bound operations: public member functions taking values the scene data can express.
  template <class C, class... A>
  void op(const char* name, void (C::*fn)(A...));

  std::vector<FieldEntry>& entries() { return entries_; }
  std::vector<OperationEntry>& operations() { return ops_; }
  FieldEntry* Find(const std::string& name);
  OperationEntry* FindOperation(const std::string& name);

  // op copies this pointer at registration; changing it later does not redirect operations already
  // listed.
  Component* target = nullptr;  // the component whose Describe filled this list

 private:
  std::vector<FieldEntry> entries_;
  std::vector<OperationEntry> ops_;
};

class PropertyAccess : public FieldAccess {
 public:
  PropertyAccess(std::function<Value()> get, std::function<std::string(const Value&)> set)
      : get_(std::move(get)), set_(std::move(set)) {}
  std::string TypeName() const override { return "property"; }
  // The getter must be callable: invoking an empty std::function throws std::bad_function_call.
  Value Get() const override { return get_(); }
  std::string Set(const Value& v, Resolver*) override { return set_ ? set_(v) : "is read-only"; }
  bool IsProperty() const override { return true; }

 private:
  std::function<Value()> get_;
  std::function<std::string(const Value&)> set_;
};

inline void Fields::property(const char* name, std::function<Value()> get,
                             std::function<std::string(const Value&)> set) {
  entries_.push_back({name, std::make_unique<PropertyAccess>(std::move(get), std::move(set))});
}

template <class T>
class RecordAccess : public FieldAccess {
 public:
  explicit RecordAccess(T& ref) : ref_(ref) {}
  std::string TypeName() const override { return "record"; }
  // A record has no single Value, so reading it yields a placeholder. Its members are reached
  // through DescribeRecord.
  Value Get() const override { return Value::String("{record}"); }
  std::string Set(const Value& v, Resolver* r) override;
  bool IsRecord() const override { return true; }
  void DescribeRecord(Fields& f) override { ref_.Describe(f); }

 private:
  T& ref_;
};

std::string SetRecordFields(Fields& f, const Value& v, Resolver* r);

template <class T>
std::string RecordAccess<T>::Set(const Value& v, Resolver* r) {
  // This list lives only for the call, but its entries refer to the record's own members, so what
  // SetRecordFields writes stays in the record.
  Fields f;
  ref_.Describe(f);
  return SetRecordFields(f, v, r);
}

template <class E>
class ListAccess : public FieldAccess {
 public:
  explicit ListAccess(std::vector<E>& ref) : ref_(ref) {}
  std::string TypeName() const override { return "list"; }
  Value Get() const override {
    std::vector<Value> out;
    for (auto& e : ref_) {
      // Elements that are not records need a FieldTraits specialisation, since reading goes to it
      // directly and not through MakeAccess.
      if constexpr (Record<E>)
        out.push_back(Value::String("{record}"));
      else
        out.push_back(FieldTraits<E>::Get(e));
    }
    return Value::List(std::move(out));
  }
  std::string Set(const Value& v, Resolver* r) override {
    if (v.kind != Value::Kind::List) return ConvertError("a list", v);
    // Elements are converted into a new vector first, so one bad element leaves the old list
    // whole. With three values where the last fails, the result is "element 2: " plus the reason
    // and nothing changes. An empty list is valid and clears the field.
    std::vector<E> fresh(v.list.size());
    for (size_t i = 0; i < v.list.size(); ++i) {
      auto access = MakeAccess(fresh[i]);
      auto err = access->Set(v.list[i], r);
      if (!err.empty()) return "element " + std::to_string(i) + ": " + err;
    }
    // Replacing the storage invalidates access objects obtained earlier from Element, because they
    // refer to the old elements.
    ref_ = std::move(fresh);
    return "";
  }
  bool IsList() const override { return true; }
  size_t Size() const override { return ref_.size(); }
  std::unique_ptr<FieldAccess> Element(size_t i) override { return i < ref_.size() ? MakeAccess(ref_[i]) : nullptr; }

 private:
  std::vector<E>& ref_;
};

template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {};

// The order of tests decides the handling: vector, then record, then scalar. A std::vector<float>
// gets a ListAccess whose elements each get a ScalarAccess. A type that is none of these and lacks
// FieldTraits fails to compile.
template <class T>
std::unique_ptr<FieldAccess> MakeAccess(T& ref) {
  if constexpr (IsVector<T>::value) {
    return std::make_unique<ListAccess<typename T::value_type>>(ref);
  } else if constexpr (Record<T>) {
    return std::make_unique<RecordAccess<T>>(ref);
  } else {
    return std::make_unique<ScalarAccess<T>>(ref);
  }
}

template <class T>
bool ArgFromValue(const Value& v, T& out, Resolver* r, std::string& err) {
  using Plain = std::remove_cvref_t<T>;
  // Conversion goes into a default-constructed temporary, so `out` keeps its value if the argument
  // is refused.
  Plain tmp{};
  auto access = MakeAccess(tmp);
  err = access->Set(v, r);
  if (!err.empty()) return false;
  out = tmp;
  return true;
}

template <class C, class... A>
void Fields::op(const char* name, void (C::*fn)(A...)) {
  // The cast requires target to be a C. The lambda below holds this raw pointer, so the operation
  // may be invoked only while the component is alive.
  C* self = static_cast<C*>(target);
  OperationEntry e;
  e.name = name;
  e.arity = sizeof...(A);
  e.invoke = [self, fn](const std::vector<Value>& args, Resolver* r) -> std::string {
    // The count must match before the conversion step indexes args, which does no bounds check.
    if (args.size() != sizeof...(A))
      return "takes " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size());
    // Parameters are stored as plain values, so a const std::string& parameter gets a std::string
    // that lives until the call returns.
    std::tuple<std::remove_cvref_t<A>...> values;
    std::string err;
    bool ok = true;
    size_t index = 0;
    // The comma fold runs left to right, and && skips further conversions after a failure, so err
    // keeps the first reason.
    std::apply([&](auto&... v) { ((ok = ok && ArgFromValue(args[index], v, r, err), ++index), ...); }, values);
    if (!ok) return "argument " + std::to_string(index) + ": " + err;
    // Reached only when the whole argument list converted, so the member function never runs with
    // a partial set.
    std::apply([&](auto&... v) { (self->*fn)(v...); }, values);
    return "";
  };
  ops_.push_back(std::move(e));
}

}  // namespace trelvona
