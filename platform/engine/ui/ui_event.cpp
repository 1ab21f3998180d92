#include "platform/engine/ui/ui_event.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace trelvona {

namespace {
Component* FindTarget(const PersistentCall& call) {
  if (!GameObject::Exists(call.target) || call.target->destroying()) return nullptr;
  const ComponentType* type = ComponentRegistry::Get().Find(call.component);
  if (!type) return nullptr;
  for (auto& c : call.target->components())
    if (type->isInstance(c.get()) && !c->destroying()) return c.get();
  return nullptr;
}
}  // namespace

std::string ValidatePersistentCall(const PersistentCall& call) {
  if (!call.target) return "the call has no target object";
  const ComponentType* type = ComponentRegistry::Get().Find(call.component);
  if (!type) return "unknown component type \"" + call.component + "\"";
  Component* c = FindTarget(call);
  if (!c) return "object " + call.target->Path() + " has no " + call.component;
  Fields f;
  f.target = c;
  c->Describe(f);
  if (!f.FindOperation(call.method)) return call.component + " has no operation \"" + call.method + "\"";
  return "";
}

std::string InvokePersistentCall(const PersistentCall& call, const std::vector<Value>& eventArgs) {
  Component* c = FindTarget(call);
  if (!c) return "no target for " + call.component + "." + call.method;
  Fields f;
  f.target = c;
  c->Describe(f);
  OperationEntry* op = f.FindOperation(call.method);
  if (!op) return call.component + " has no operation \"" + call.method + "\"";
  const auto& args = (call.args.empty() && op->arity == eventArgs.size()) ? eventArgs : call.args;
  auto err = op->invoke(args, nullptr);
  if (!err.empty()) Log::Error(call.component + "." + call.method + ": " + err);
  return err;
}

}  // namespace trelvona
