/*
 * Reaches widgets through the operations and fields they describe, without including their types.
 * Each lookup has the component describe itself into a fresh Fields, so nothing is cached between
 * calls, and a null component gives false or nullptr.
 */
#include "app/window/widget_ops.h"

#include <cstring>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace trelvona {

namespace {

bool Invoke(Component* c, const char* name, const std::vector<Value>& args) {
  if (!c) return false;
  Fields f;
  f.target = c;
  c->Describe(f);
  OperationEntry* op = f.FindOperation(name);
  // The argument count must match exactly: Hold with one value fails on an operation bound with
  // none, and nothing is invoked.
  if (!op || op->arity != args.size()) return false;
  // An empty string from invoke means success; any text makes this false, and the text is dropped.
  return op->invoke(args, nullptr).empty();
}

}  // namespace

bool WidgetOps::IsInputWidget(Component* c) {
  if (!c) return false;
  Fields f;
  f.target = c;
  c->Describe(f);
  OperationEntry* hold = f.FindOperation("Hold");
  return hold && hold->arity == 1 && f.FindOperation("Release");
}

Component* WidgetOps::InputWidgetOn(GameObject* o) {
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (!c->destroying() && IsInputWidget(c.get())) return c.get();
  return nullptr;
}

bool WidgetOps::Hold(Component* c, float value) { return Invoke(c, "Hold", {Value::Number(value)}); }
bool WidgetOps::Release(Component* c) { return Invoke(c, "Release", {}); }
bool WidgetOps::Call(Component* c, const std::string& operation) { return Invoke(c, operation.c_str(), {}); }

GameObject* WidgetOps::ObjectField(Component* c, const std::string& field) {
  if (!c) return nullptr;
  Fields f;
  f.target = c;
  c->Describe(f);
  FieldEntry* e = f.Find(field);
  if (!e) return nullptr;
  Value v = e->access->Get();
  if (v.kind == Value::Kind::Object) return v.object;
  // A component reference resolves to the object that carries it.
  if (v.kind == Value::Kind::Component && v.component) return v.component->gameObject();
  return nullptr;
}

bool WidgetOps::TakesSignedValue(const Component* c) {
  if (!c) return false;
  const char* t = c->TypeName();
  // Exact type names decide this, so a renamed widget would count as a plain press.
  return std::strcmp(t, "SteeringWheel") == 0 || std::strcmp(t, "Joystick") == 0;
}

}  // namespace trelvona
