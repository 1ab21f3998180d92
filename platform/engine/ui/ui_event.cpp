/*
 * Checks and runs calls stored as data: a target object, a component type name, a method name and
 * arguments. Names are looked up afresh each time, through the component registry and the
 * operations that the component's Describe registers. The name "GameObject" takes a separate path
 * that acts on the object itself. Both entry points return an empty string on success and
 * otherwise a message.
 */
#include "platform/engine/ui/ui_event.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"

namespace trelvona {

namespace {

// Bound calls may name the object itself: "GameObject.SetActive" shows or hides the
// target, as a button that opens a panel needs without a component of its own.
constexpr const char* kObjectCalls = "GameObject";

// Null covers a missing or dying target, an unknown type name and an object without such a
// component. With several matches, the first one not being destroyed wins.
Component* FindTarget(const PersistentCall& call) {
  if (!call.target || call.target->destroying()) return nullptr;
  const ComponentType* type = ComponentRegistry::Get().Find(call.component);
  if (!type) return nullptr;
  for (auto& c : call.target->components())
    if (type->isInstance(c.get()) && !c->destroying()) return c.get();
  return nullptr;
}

// Arguments written as object paths resolve when the call runs, among every loaded
// scene's objects, hidden ones included (a button often shows a hidden panel).
class CallResolver : public Resolver {
 public:
  explicit CallResolver(Engine& e) : engine_(e) {}
  GameObject* FindObject(const std::string& path) override {
    // "/Menu/Panel/Ok" loses its leading slash and splits into root "Menu" and the rest
    // "Panel/Ok"; "Menu" alone is the root itself.
    std::string p = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    size_t slash = p.find('/');
    std::string root = p.substr(0, slash);
    for (auto* r : engine_.Roots()) {
      if (r->name() != root || r->destroying()) continue;
      GameObject* o = slash == std::string::npos ? r : r->FindPath(p.substr(slash + 1));
      // Roots may share a name, so a failed path moves on to the next root.
      if (o) return o;
    }
    return nullptr;
  }
  Material* FindMaterial(const std::string& name) override { return engine_.FindMaterial(name); }

 private:
  Engine& engine_;
};

bool IsObjectCall(const PersistentCall& call) { return call.component == kObjectCalls; }

std::string InvokeObjectCall(const PersistentCall& call, const std::vector<Value>& args) {
  if (!call.target || call.target->destroying()) return "no target for GameObject." + call.method;
  if (call.method != "SetActive") return "GameObject has no operation \"" + call.method + "\"";
  bool on = false;
  std::string err;
  // A true or false needs no object lookup, hence the null resolver. With the wrong number of
  // arguments err stays empty and the message has no detail.
  if (args.size() != 1 || !ArgFromValue(args[0], on, nullptr, err))
    return "GameObject.SetActive takes one true or false" + (err.empty() ? "" : ": " + err);
  call.target->SetActive(on);
  return "";
}

}  // namespace

// Runs nothing, and checks that the target and operation exist but not whether the arguments fit.
std::string ValidatePersistentCall(const PersistentCall& call) {
  if (!call.target) return "the call has no target object";
  if (IsObjectCall(call))
    return call.method == "SetActive" ? "" : "GameObject has no operation \"" + call.method + "\"";
  const ComponentType* type = ComponentRegistry::Get().Find(call.component);
  if (!type) return "unknown component type \"" + call.component + "\"";
  Component* c = FindTarget(call);
  if (!c) return "object " + call.target->Path() + " has no " + call.component;
  Fields f;
  f.target = c;
  // Describe is what fills f with the operations, so it must run before FindOperation.
  c->Describe(f);
  if (!f.FindOperation(call.method)) return call.component + " has no operation \"" + call.method + "\"";
  return "";
}

std::string InvokePersistentCall(const PersistentCall& call, const std::vector<Value>& eventArgs) {
  std::string err;
  if (IsObjectCall(call)) {
    // Without stored arguments the event's own are used, so an event carrying one true or false
    // can show or hide an object.
    err = InvokeObjectCall(call, call.args.empty() ? eventArgs : call.args);
  } else if (Component* c = FindTarget(call)) {
    Fields f;
    f.target = c;
    c->Describe(f);
    OperationEntry* op = f.FindOperation(call.method);
    if (!op) return call.component + " has no operation \"" + call.method + "\"";
    // Stored arguments win. Event arguments step in only when their count matches: an event with
    // one value feeds an operation of arity 1, while one of arity 0 runs with none.
    const auto& args = (call.args.empty() && op->arity == eventArgs.size()) ? eventArgs : call.args;
    CallResolver resolver(c->engine());
    err = op->invoke(args, &resolver);
  } else {
    return "no target for " + call.component + "." + call.method;
  }
  // The two early returns above skip this log, so their messages reach only the caller.
  if (!err.empty()) Log::Error(call.component + "." + call.method + ": " + err);
  return err;
}

}  // namespace trelvona
