/*
 * Resolves a textual reference such as "/Root/Child:Type.field[2]" to an object, a component, a
 * material or a value that can be read and perhaps written. The head picks a starting point, then
 * each step reads the text at at_, moves past it and replaces out_ with what it found. While the
 * walk stands on a list or record, field_ holds the position and out_ stays empty until a later
 * step or the end of the walk fills it. Setters left in out_ share ownership of the field
 * descriptions they need, so they can be called after the walk is over.
 */
#include "app/runtime/reference_walk.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "app/runtime/game_runtime.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/material.h"
#include "platform/engine/number_text.h"

namespace trelvona {

namespace {

using Target = ScriptRunner::Target;

// Where a reference's head ends and its steps begin.
bool IsStepStart(char c) { return c == '.' || c == ':' || c == '[' || c == '/'; }
// Only a component type may be followed by "!", so in object names that character is an ordinary
// letter.
bool EndsTypeName(char c) { return IsStepStart(c) || c == '!'; }
// Stopping at "(" leaves it unread, and Step then rejects it as unexpected. Calls are legal on
// materials only, and those are parsed separately.
bool EndsFieldName(char c) { return IsStepStart(c) || c == '('; }

// Indices of lists and children: whole numbers from 0.
bool ParseIndex(const std::string& s, std::size_t& out) {
  // The upper limit is the largest int because ChildStep casts the result to int for GetChild.
  // `out` is untouched on failure.
  std::optional<long long> n = ParseWhole(s, 0, std::numeric_limits<int>::max());
  if (n) out = static_cast<std::size_t>(*n);
  return n.has_value();
}

// Reads "name(\"arg\")" at the start of `s`.
bool ParseCallStep(const std::string& s, size_t& i, std::string& name, std::string& arg) {
  // Reading begins at `i`, which moves only on success. From the start of color("_Color") the name
  // is color, the argument _Color, and `i` ends at 15, just past the bracket.
  size_t open = s.find('(', i);
  if (open == std::string::npos) return false;
  name = s.substr(i, open - i);
  // The first ")" closes the call, quoted or not, so an argument cannot contain one.
  size_t close = s.find(')', open);
  if (close == std::string::npos) return false;
  arg = s.substr(open + 1, close - open - 1);
  // Quotes are optional and are dropped only as a pair; the size test keeps a lone quote from
  // counting as both.
  if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
  i = close + 1;
  return true;
}

// Whole pixels, the way a screenshot is read: "left top right bottom".
std::string RectText(const float r[4]) {
  // Halves round away from zero, so 10.5 prints as 11 and -0.5 as -1.
  std::string out;
  for (int i = 0; i < 4; ++i) out += (i ? " " : "") + std::to_string(static_cast<long>(std::lround(r[i])));
  return out;
}

// Direct children only, and the first match wins when siblings share a name. Objects on their way
// out are passed over, so a freshly made replacement of the same name is found.
GameObject* ChildByName(GameObject* o, const std::string& name) {
  for (auto& c : o->children())
    if (c->name() == name && !c->destroying()) return c.get();
  return nullptr;
}

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match under
// the first child beats a shallow one under the second.
GameObject* DescendantWithTag(GameObject* o, const std::string& tag) {
  for (auto& c : o->children()) {
    if (c->tag() == tag && !c->destroying()) return c.get();
    if (auto* d = DescendantWithTag(c.get(), tag)) return d;
  }
  return nullptr;
}

Component* ComponentOfType(GameObject* o, const ComponentType& type) {
  for (auto& c : o->components())
    if (type.isInstance(c.get()) && !c->destroying()) return c.get();
  return nullptr;
}

// Searches the roots in order, each object before its children. An inactive object ends the search
// of its whole branch unless includeInactive is set, and an object being destroyed ends it either
// way.
Component* FirstOfType(Engine& e, const ComponentType& type, bool includeInactive) {
  std::function<Component*(GameObject*)> walk = [&](GameObject* o) -> Component* {
    if (o->destroying()) return nullptr;
    if (!includeInactive && !o->activeInHierarchy()) return nullptr;
    if (auto* c = ComponentOfType(o, type)) return c;
    for (auto& ch : o->children())
      if (auto* c = walk(ch.get())) return c;
    return nullptr;
  };
  for (auto* r : e.Roots())
    if (auto* c = walk(r)) return c;
  return nullptr;
}

// For anything but a Bool the number decides: 0 is false, while 2 and -1 are true.
bool Truthy(const Value& v) { return v.kind == Value::Kind::Bool ? v.b : v.number != 0; }

// The vector is parsed in full before the object is touched, so a malformed value returns its
// error and moves nothing.
std::string SetPosition(GameObject& o, const Value& v, bool local) {
  Vector3 p;
  std::string err = FieldTraits<Vector3>::Set(p, v, nullptr);
  if (err.empty()) {
    if (local)
      o.transform().set_localPosition(p);
    else
      o.transform().set_position(p);
  }
  return err;
}

// The properties of every object, beside its components' fields: the name a reference
// gives, how it reads (setting `error` when this object has no value for it) and how it
// is written (none: read-only).
struct ObjectPropertyEntry {
  const char* name;
  // These are plain function pointers, so the lambdas in the table cannot capture anything;
  // whatever they need, such as the hooks, has to come in as a parameter.
  Value (*get)(GameObject& o, const ScriptHooks& hooks, std::string& error);
  std::string (*set)(GameObject& o, const Value& v);
};

// A new property needs only a row here: both the object step and the component fallback find it by
// name.
const ObjectPropertyEntry kObjectProperties[] = {
    {"activeSelf", [](GameObject& o, const ScriptHooks&, std::string&) { return Value::Bool(o.activeSelf()); },
     [](GameObject& o, const Value& v) {
       o.SetActive(Truthy(v));
       return std::string();
     }},
    {"activeInHierarchy",
     [](GameObject& o, const ScriptHooks&, std::string&) { return Value::Bool(o.activeInHierarchy()); }, nullptr},
    {"name", [](GameObject& o, const ScriptHooks&, std::string&) { return Value::String(o.name()); },
     [](GameObject& o, const Value& v) {
       o.set_name(v.text);
       return std::string();
     }},
    {"tag", [](GameObject& o, const ScriptHooks&, std::string&) { return Value::String(o.tag()); },
     [](GameObject& o, const Value& v) {
       o.set_tag(v.text);
       return std::string();
     }},
    {"childCount", [](GameObject& o, const ScriptHooks&, std::string&) { return Value::Number(o.childCount()); },
     nullptr},
    {"siblingIndex", [](GameObject& o, const ScriptHooks&, std::string&) { return Value::Number(o.siblingIndex()); },
     [](GameObject& o, const Value& v) {
       // A value of another kind, a fraction or a negative number ends as nullopt, and the object
       // keeps its place among its siblings.
       std::optional<long long> n =
           v.kind == Value::Kind::Number ? WholeInRange(v.number, 0, std::numeric_limits<int>::max()) : std::nullopt;
       if (!n) return std::string("expected a whole number from 0");
       o.SetSiblingIndex(static_cast<int>(*n));
       return std::string();
     }},
    {"position", [](GameObject& o, const ScriptHooks&, std::string&) { return Value::Vec3(o.transform().position()); },
     [](GameObject& o, const Value& v) { return SetPosition(o, v, false); }},
    {"localPosition",
     [](GameObject& o, const ScriptHooks&, std::string&) { return Value::Vec3(o.transform().localPosition()); },
     [](GameObject& o, const Value& v) { return SetPosition(o, v, true); }},
    {"rotation",
     [](GameObject& o, const ScriptHooks&, std::string&) { return Value::Vec3(o.transform().eulerAngles()); },
     [](GameObject& o, const Value& v) {
       Vector3 p;
       std::string err = FieldTraits<Vector3>::Set(p, v, nullptr);
       if (err.empty()) o.transform().set_eulerAngles(p);
       return err;
     }},
    // Where the window build draws the widget; headless there is no screen.
    {"screenRect",
     [](GameObject& o, const ScriptHooks& hooks, std::string& error) {
       float r[4] = {0, 0, 0, 0};
       // A build without the hook and a widget that is not shown are different errors, so a script
       // can tell which one it met.
       if (!hooks.screenRect)
         error = "not available: screen rectangles are the window build's";
       else if (!hooks.screenRect(&o, r))
         error = o.Path() + " is not on a shown canvas";
       return error.empty() ? Value::String(RectText(r)) : Value();
     },
     nullptr},
};

// Null means that objects have no such property; ComponentField relies on this to choose between
// the fallback and its own error.
const ObjectPropertyEntry* FindObjectProperty(const std::string& name) {
  for (const ObjectPropertyEntry& p : kObjectProperties)
    if (name == p.name) return &p;
  return nullptr;
}

// What `.name("PROPERTY")` reads and writes on a material.
struct MaterialCallEntry {
  const char* name;
  Value (*get)(Material& m, const std::string& property);
  std::string (*set)(Material& m, const std::string& property, const Value& v);
};

// Reading and writing share a row, and MaterialCall binds the material and property name to the
// row's setter.
const MaterialCallEntry kMaterialCalls[] = {
    {"color", [](Material& m, const std::string& p) { return Value::Colour(m.GetColor(p)); },
     [](Material& m, const std::string& p, const Value& v) {
       Color col;
       std::string err = FieldTraits<Color>::Set(col, v, nullptr);
       if (err.empty()) m.SetColor(p, col);
       return err;
     }},
    {"float", [](Material& m, const std::string& p) { return Value::Number(m.GetFloat(p)); },
     [](Material& m, const std::string& p, const Value& v) {
       if (v.kind != Value::Kind::Number) return std::string("expected a number");
       m.SetFloat(p, static_cast<float>(v.number));
       return std::string();
     }},
    {"texture", [](Material& m, const std::string& p) { return Value::String(m.GetTexture(p)); },
     [](Material& m, const std::string& p, const Value& v) {
       m.SetTexture(p, v.text);
       return std::string();
     }},
    {"keyword", [](Material& m, const std::string& p) { return Value::Bool(m.IsKeywordEnabled(p)); },
     [](Material& m, const std::string& p, const Value& v) {
       if (v.b)
         m.EnableKeyword(p);
       else
         m.DisableKeyword(p);
       return std::string();
     }},
};

}  // namespace

ReferenceWalk::ReferenceWalk(GameRuntime& runtime, std::shared_ptr<Resolver> resolver, const std::string& ref,
                             Target& out)
    : runtime_(runtime), engine_(runtime.engine()), resolver_(std::move(resolver)), ref_(ref), out_(out) {}

bool ReferenceWalk::Run(std::string& error) {
  // Clears whatever the caller's target held from an earlier reference. On failure it may hold a
  // half-finished result, so only a true return makes it usable.
  out_ = Target{};
  bool ok = ref_.empty() ? Fail("empty reference") : Head();
  while (ok && at_ < ref_.size()) ok = Step();
  if (!ok) {
    error = "in reference \"" + ref_ + "\": " + error_;
    return false;
  }
  // Has to wait until the text is used up, since a list or record in mid-walk is only a place to
  // step from.
  EndOnWholeField();
  return true;
}

bool ReferenceWalk::Fail(const std::string& what) {
  // Returning false lets every step report and stop in one statement, `return Fail(...)`. Run adds
  // the reference text around the message.
  error_ = what;
  return false;
}

std::string ReferenceWalk::WordFrom(size_t from, bool (*stop)(char)) const {
  // The result is empty when `from` is already at a stop character or the end; the lookup that
  // follows then fails or succeeds on the empty name.
  size_t end = from;
  while (end < ref_.size() && !stop(ref_[end])) ++end;
  return ref_.substr(from, end - from);
}

// ---- heads --------------------------------------------------------------------

bool ReferenceWalk::Head() {
  // Run has already refused empty text, so the first character exists.
  switch (ref_[0]) {
    case '$': return EngineValue();
    case '@': return FirstComponent();
    case '/': return RootObject();
    default: return Fail("a reference starts with /, @ or $");
  }
}

// The longest registered engine value that the reference starts with, which must be all of it.
bool ReferenceWalk::EngineValue() {
  // Names may be prefixes of one another: "$time.timeScale" starts with "$time.time" (10
  // characters) and with itself (15), and the longer one wins. Since 15 is also the full length,
  // it is accepted; trailing text such as ".x" would make the lengths differ and fail.
  const EngineProperty* prop = nullptr;
  size_t best = 0;
  for (auto& [name, p] : runtime_.properties())
    if (ref_.compare(0, name.size(), name) == 0 && name.size() > best) {
      best = name.size();
      prop = &p;
    }
  if (!prop || best != ref_.size()) return Fail("unknown engine value \"" + ref_ + "\"");
  out_.hasValue = true;
  out_.value = prop->get();
  // Left unset for a read-only value, which is how a caller can tell.
  if (prop->set) out_.set = prop->set;
  at_ = ref_.size();
  return true;
}

bool ReferenceWalk::FirstComponent() {
  // In "@Camera!.farClipPlane" the word is Camera, at_ becomes 7 and lands on "!", which widens
  // the search to inactive objects and is skipped, leaving at_ at the dot.
  std::string type = WordFrom(1, EndsTypeName);
  at_ = 1 + type.size();
  bool inactive = at_ < ref_.size() && ref_[at_] == '!';
  if (inactive) ++at_;
  const ComponentType* t = ComponentRegistry::Get().Find(type);
  if (!t) return Fail("unknown component type \"" + type + "\"");
  out_.component = FirstOfType(engine_, *t, inactive);
  if (!out_.component) return Fail("no " + std::string(inactive ? "" : "active ") + "object has a " + type);
  return true;
}

bool ReferenceWalk::RootObject() {
  std::string root = WordFrom(1, IsStepStart);
  // Inactive roots are accepted, unlike in a plain "@Type" search. Of several roots with one name
  // the first is taken.
  for (auto* r : engine_.Roots())
    if (r->name() == root && !r->destroying()) {
      out_.object = r;
      break;
    }
  if (!out_.object) return Fail("no root object named \"" + root + "\"");
  at_ = 1 + root.size();
  return true;
}

// ---- steps --------------------------------------------------------------------

bool ReferenceWalk::Step() {
  // Each step must move at_ forward when it succeeds, or the loop in Run would never end.
  switch (ref_[at_]) {
    case '/': return ChildStep();
    case ':': return ComponentStep();
    case '[': return IndexStep();
    case '.': return DotStep();
    default: return Fail(std::string("unexpected \"") + ref_[at_] + "\"");
  }
}

// "/name", "/[N]" or "/{tag}".
bool ReferenceWalk::ChildStep() {
  // A component counts as its object here, so "/A:Type/B" continues to the child B of A.
  GameObject* o = CurrentObject();
  if (!o || field_) return Fail("\"/\" needs an object before it");
  ++at_;
  char open = at_ < ref_.size() ? ref_[at_] : '\0';
  GameObject* next = nullptr;
  if (open == '[' || open == '{') {
    size_t close = ref_.find(open == '[' ? ']' : '}', at_);
    if (close == std::string::npos) return Fail(std::string("unclosed ") + open);
    std::string inside = ref_.substr(at_ + 1, close - at_ - 1);
    std::size_t n = 0;
    if (open == '[' && !ParseIndex(inside, n)) return Fail("child index is not a whole number from 0");
    // The two bracket forms differ in reach: "[2]" is the third direct child, while "{tag}" may be
    // found at any depth.
    next = open == '[' ? o->GetChild(static_cast<int>(n)) : DescendantWithTag(o, inside);
    if (!next)
      return Fail(o->Path() + (open == '[' ? " has no child " + std::to_string(n)
                                           : " has no descendant tagged \"" + inside + "\""));
    at_ = close + 1;
  } else {
    std::string name = WordFrom(at_, IsStepStart);
    next = ChildByName(o, name);
    if (!next) return Fail(o->Path() + " has no child \"" + name + "\"");
    at_ += name.size();
  }
  // Starting from a blank target drops the component or object stepped from; a leftover component
  // would otherwise be taken by the next "." step.
  out_ = Target{};
  out_.object = next;
  return true;
}

// ":Type".
bool ReferenceWalk::ComponentStep() {
  // After a component this looks on the same object, so "/A:One:Two" reaches a neighbouring
  // component.
  GameObject* o = CurrentObject();
  if (!o || field_) return Fail("\":\" needs an object before it");
  std::string type = WordFrom(at_ + 1, IsStepStart);
  const ComponentType* t = ComponentRegistry::Get().Find(type);
  if (!t) return Fail("unknown component type \"" + type + "\"");
  Component* comp = ComponentOfType(o, *t);
  if (!comp) return Fail(o->Path() + " has no " + type);
  out_ = Target{};
  out_.component = comp;
  at_ += 1 + type.size();
  return true;
}

// "[N]" of a list field.
bool ReferenceWalk::IndexStep() {
  size_t close = ref_.find(']', at_);
  if (close == std::string::npos) return Fail("unclosed [");
  size_t index = 0;
  if (!ParseIndex(ref_.substr(at_ + 1, close - at_ - 1), index)) return Fail("index is not a whole number from 0");
  if (!field_ || !field_->IsList()) return Fail("[N] needs a list before it");
  // The size is that of the list right now, and with three elements the valid indices are 0, 1 and
  // 2.
  if (index >= field_->Size())
    return Fail("index " + std::to_string(index) + " is outside the list of " + std::to_string(field_->Size()));
  at_ = close + 1;
  if (!EnterField(field_->Element(index))) return Fail("element " + std::to_string(index) + " is empty");
  return true;
}

// ".name": a material's call, a record's field, a component's field, or an object's property.
bool ReferenceWalk::DotStep() {
  // Materials go first because their step includes a bracketed argument, which the plain name
  // reading below would cut off at "(".
  if (out_.material) return MaterialCall();
  std::string name = WordFrom(at_ + 1, EndsFieldName);
  at_ += 1 + name.size();
  // Must precede the component and object cases: standing on a record leaves out_ empty, so the
  // name would otherwise fail as having no object before it.
  if (field_ && field_->IsRecord()) return RecordField(name);
  if (out_.component) return ComponentField(name);
  return ObjectProperty(name);
}

bool ReferenceWalk::MaterialCall() {
  std::string fn, arg;
  size_t end = at_ + 1;
  if (!ParseCallStep(ref_, end, fn, arg))
    return Fail("a material has .color(\"P\"), .float(\"P\"), .texture(\"P\"), .keyword(\"K\")");
  // The pointer is saved before out_ is blanked, since out_ is where it was stored.
  Material* m = out_.material;
  out_ = Target{};
  out_.hasValue = true;
  const MaterialCallEntry* call = nullptr;
  for (const MaterialCallEntry& c : kMaterialCalls)
    if (fn == c.name) call = &c;
  if (!call) return Fail("a material has no \"" + fn + "\"");
  out_.value = call->get(*m, arg);
  // Captures the material pointer, not ownership of it, so the setter is good only while the
  // material exists.
  out_.set = [m, arg, set = call->set](const Value& v) { return set(*m, arg, v); };
  at_ = end;
  return true;
}

bool ReferenceWalk::RecordField(const std::string& name) {
  // A record's fields are described into a fresh Fields object, which owns the accessors found in
  // it.
  auto f = std::make_shared<Fields>();
  field_->DescribeRecord(*f);
  keep_.push_back(f);
  FieldEntry* entry = f->Find(name);
  if (!entry) return Fail("the record has no field \"" + name + "\"");
  // This shared_ptr points at the accessor but shares ownership of `f`. A setter that holds it
  // thus keeps the whole description alive, and the accessor with it.
  if (!EnterField(std::shared_ptr<FieldAccess>(f, entry->access.get()))) return Fail("field \"" + name + "\" is empty");
  return true;
}

bool ReferenceWalk::ComponentField(const std::string& name) {
  Component* comp = out_.component;
  // Handled ahead of the described fields, so a component field with this name would be hidden by
  // the switch itself.
  if (name == "enabled") {
    out_ = Target{};
    out_.hasValue = true;
    out_.value = Value::Bool(comp->enabled());
    out_.set = [comp](const Value& v) {
      comp->set_enabled(Truthy(v));
      return std::string();
    };
    return true;
  }
  // Read-only, as no setter is given. On a component that is not an audio source the name is
  // looked up like any other.
  if (auto* a = dynamic_cast<AudioSource*>(comp); a && name == "isPlaying") {
    out_ = Target{};
    out_.hasValue = true;
    out_.value = Value::Bool(a->isPlaying());
    return true;
  }
  auto f = std::make_shared<Fields>();
  f->target = comp;
  comp->Describe(*f);
  FieldEntry* entry = f->Find(name);
  if (!entry) {
    // A name the component has no field for is its object's property, if objects have it.
    if (!FindObjectProperty(name)) return Fail(std::string(comp->TypeName()) + " has no field \"" + name + "\"");
    // Changes the target from the component to its object first, because ObjectProperty works on
    // out_.object alone.
    out_ = Target{};
    out_.object = comp->gameObject();
    return ObjectProperty(name);
  }
  keep_.push_back(f);
  if (!EnterField(std::shared_ptr<FieldAccess>(f, entry->access.get())))
    return Fail(std::string(comp->TypeName()) + "." + name + " is empty");
  return true;
}

bool ReferenceWalk::ObjectProperty(const std::string& name) {
  // Taken out before the reset below, which would erase it.
  GameObject* o = out_.object;
  if (!o) return Fail("\"." + name + "\" needs an object or component before it");
  out_ = Target{};
  out_.hasValue = true;
  const ObjectPropertyEntry* p = FindObjectProperty(name);
  if (!p) return Fail("objects have no property \"" + name + "\"");
  std::string err;
  out_.value = p->get(*o, runtime_.hooks(), err);
  if (!err.empty()) return Fail(err);
  // Holds the bare object pointer, so a caller must use the setter before the object is destroyed.
  if (p->set) out_.set = [o, set = p->set](const Value& v) { return set(*o, v); };
  return true;
}

void ReferenceWalk::EndOnWholeField() {
  // For a reference that stops at a list or record, the value is the whole of it and writing
  // replaces it through the same accessor. A plain field already has its value, and a walk that
  // ended on an object has none to add.
  if (!field_ || !(field_->IsList() || field_->IsRecord())) return;
  if (out_.hasValue || out_.object || out_.component) return;
  out_.hasValue = true;
  out_.value = field_->Get();
  WriteThrough(field_);
}

// ---- where the walk is --------------------------------------------------------

// False when the field holds an empty reference.
bool ReferenceWalk::EnterField(std::shared_ptr<FieldAccess> acc) {
  // Three outcomes follow. A list or record stays in field_ for the next step. A plain value goes
  // to out_ with a setter. A reference to an object, component or material puts that in out_ and
  // clears field_, so that "/" and ":" steps are allowed again.
  field_ = acc;
  if (acc->IsList() || acc->IsRecord()) {
    out_ = Target{};
    return true;
  }
  if (!EnterValue(acc->Get())) return false;
  if (out_.hasValue)
    WriteThrough(acc);
  else
    field_ = nullptr;
  return true;
}

bool ReferenceWalk::EnterValue(const Value& v) {
  // At most one of the three pointers or the value may be set, since later steps decide by which
  // one they find.
  out_.object = nullptr;
  out_.component = nullptr;
  out_.material = nullptr;
  out_.hasValue = false;
  switch (v.kind) {
    case Value::Kind::Object: out_.object = v.object; return v.object != nullptr;
    case Value::Kind::Component: out_.component = v.component; return v.component != nullptr;
    case Value::Kind::Material: out_.material = v.material; return v.material != nullptr;
    default:
      out_.hasValue = true;
      out_.value = v;
      return true;
  }
}

void ReferenceWalk::WriteThrough(std::shared_ptr<FieldAccess> acc) {
  // Both the accessor and the resolver are captured as shared pointers, so assignment still works
  // after this walk has been destroyed.
  out_.set = [acc, r = resolver_](const Value& v) { return acc->Set(v, r.get()); };
}

GameObject* ReferenceWalk::CurrentObject() const {
  // Null when the walk stands on a value, list, record or material; the child and component steps
  // turn that into their error.
  if (out_.object) return out_.object;
  if (out_.component) return out_.component->gameObject();
  return nullptr;
}

}  // namespace trelvona
