/*
 * On waking, walks the children of the cars container and hands each car, and its footprint child
 * if it has one, to Fit together with the matching prototypes. Fit adds a component by type name,
 * carries the prototype's values over through the Describe field lists, then fills the references
 * still empty with this car's own parts. That order matters: filling first would let the copy
 * overwrite the car's references with the prototype's empty ones.
 */
#include "game/challenges/car_rules.h"

#include <cstring>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {

bool Carries(const GameObject* o, const char* typeName) {
  for (auto& c : o->components())
    if (std::strcmp(c->TypeName(), typeName) == 0) return true;
  return false;
}

// Pairs the fields of the two components by name through their Describe lists. Property entries
// and names the target lacks are skipped, and a value that fails to set is logged while the rest
// are still copied.
void CopyFields(Component& from, Component& to) {
  Fields source, target;
  from.Describe(source);
  to.Describe(target);
  for (auto& e : source.entries()) {
    if (e.access->IsProperty()) continue;
    if (FieldEntry* t = target.Find(e.name)) {
      auto err = t->access->Set(e.access->Get(), nullptr);
      if (!err.empty()) Log::Debug(std::string("CarRules: ") + from.TypeName() + "." + e.name + ": " + err);
    }
  }
}

// The parts of this car that the prototypes cannot name.
void PointAtCar(Component& rule, GameObject* car) {
  Fields f;
  rule.Describe(f);
  // Fills a field only when the rule has one of that name and it holds nothing, so a reference set
  // on the prototype wins over the car's own part.
  auto fill = [&](const char* field, Value value) {
    FieldEntry* e = f.Find(field);
    if (!e) return;
    Value now = e->access->Get();
    bool empty = now.IsNone() || (now.kind == Value::Kind::Component && !now.component) ||
                 (now.kind == Value::Kind::Object && !now.object);
    if (empty) e->access->Set(value, nullptr);
  };
  if (auto* controller = car->GetComponent<VehicleController>()) fill("carController", Value::Comp(controller));
  if (GameObject* footprint = car->FindChild(CarRules::kFootprintName))
    fill("parkingDetector", Value::Object(footprint));
}

}  // namespace

void CarRules::Describe(Fields& f) {
  f.field("cars", cars);
  f.field("carRules", carRules);
  f.field("footprintRules", footprintRules);
}

void CarRules::Awake() {
  // The cars' container belongs to another scene file; it is found by its name.
  if (!cars) cars = engine().Find(kCarsName);
  // Without a container, assigned or found, no car is fitted.
  if (!cars) return;
  for (auto& car : cars->children()) {
    Fit(car.get(), carRules, car.get());
    if (GameObject* footprint = car->FindChild(kFootprintName))
      Fit(footprint, footprintRules, car.get());
    else
      Log::Debug("CarRules: " + car->name() + " has no " + kFootprintName + " child");
  }
}

// The car is passed apart from the target because footprint rules sit on the child but need
// references to the car above it.
void CarRules::Fit(GameObject* target, const GameObject* prototypes, GameObject* car) {
  if (!target || !prototypes) return;
  for (auto& proto : prototypes->components()) {
    // A rule the target already has keeps its own values and enabled state.
    if (Carries(target, proto->TypeName())) continue;
    Component* rule = target->AddComponentByName(proto->TypeName());
    if (!rule) continue;
    CopyFields(*proto, *rule);
    PointAtCar(*rule, car);
    rule->set_enabled(proto->enabled());
  }
}

}  // namespace trelvona
