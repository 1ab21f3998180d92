/*
 * Dresses one car from one of two sources. In single-player, Start reads the profile for the
 * spoiler and the neon state; online, Customizations fetches the owner's property table through a
 * callback and hands it to ApplyOwnerLook. That method works through spoiler, body paint, rims and
 * wheel setup in turn, and a car without a body renderer, wheel meshes or a vehicle controller
 * skips the part concerned.
 */
#include "game/garage/car_customization_control.h"

#include <cmath>
#include <cstdint>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/garage/car_info.h"
#include "game/garage/garage_widgets.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {
// Rounds down: 0.5 becomes 127.5 and then 127, while 1 gives 255.
int Byte(float unit) { return static_cast<int>(std::floor(unit * 255.f)); }

Color FromUnits(const PropertyTable& p, const char* r, const char* g, const char* b) {
  return Color::FromBytes(Byte(p.Get(r).AsFloat()), Byte(p.Get(g).AsFloat()), Byte(p.Get(b).AsFloat()), 255);
}
}  // namespace

void CarCustomizationControl::Describe(Fields& f) {
  f.field("carName", carName);
  f.field("spoilers", spoilers);
  f.field("spoilerNo", spoilerNo);
  f.field("camouflage", camouflage);
  f.field("material", material);
  f.field("w1Mat", w1Mat);
  f.field("camouflageTextures", camouflageTextures);
  f.op("Customizations", &CarCustomizationControl::Customizations);
}

void CarCustomizationControl::Start() {
  auto& secure = SecurePrefs(*this);
  carName = secure.GetString(keys::kSelectedCar, "");
  bool online = secure.GetString(keys::kGameMode, "") == keys::kGameModeMultiplayer;
  if (spoilers && !online) {
    // Every car of a city runs this, the test-drive car too: each shows the spoiler fitted
    // to itself, which for the selected car is the one keyed by "SelectedCar".
    std::string fitted = secure.GetString(keys::SpoilerSelected(gameObject()->name()), "");
    // A stored name with no matching child leaves the spoilers as the scene has them.
    if (GameObject* chosen = fitted.empty() ? nullptr : spoilers->FindChild(fitted)) chosen->SetActive(true);
  }
  // The neon's colour travels in its shared material; whether it is lit is the car's own.
  if (!online) ApplyStoredNeonState(*this, gameObject());
  if (online) Customizations();
}

void CarCustomizationControl::Customizations() {
  // Start makes this call once online, so a callback set after Start needs another call to
  // Customizations before the look appears. The table is fetched anew at each call.
  if (!ownerProperties) {
    Log::Debug("CarCustomizationControl: no owner properties for " + gameObject()->name());
    return;
  }
  ApplyOwnerLook(ownerProperties());
}

// Remote cars of one model would otherwise share the paint material by name with each
// other and with the local player's own car, and wear the last look applied.
Material* CarCustomizationControl::OwnMaterial(Material* shared, const std::string& role) {
  if (!shared) return nullptr;
  // The component's address differs between cars alive at the same time, and the role keeps the
  // body and rim materials of one car apart.
  std::string name = shared->name() + "@" + role + std::to_string(reinterpret_cast<std::uintptr_t>(this));
  Material* own = engine().GetOrCreateMaterial(name);
  // The shared material's look is copied first, so whatever the owner's table does not set stays
  // as the model has it.
  own->shader = shared->shader;
  for (auto& [k, v] : shared->colors()) own->SetColor(k, v);
  for (auto& [k, v] : shared->floats()) own->SetFloat(k, v);
  for (auto& [k, v] : shared->textures()) own->SetTexture(k, v);
  for (auto& k : shared->keywords()) own->EnableKeyword(k);
  return own;
}

void CarCustomizationControl::ApplyOwnerLook(const PropertyTable& owner) {
  // The number completes a child's name: 3 looks for "Spoiler3".
  if (owner.Get("isSpoiler").AsInt() == 1)
    Show(spoilers ? spoilers->FindChild("Spoiler" + std::to_string(owner.Get("Spoiler").AsInt())) : nullptr, true);

  auto* info = GetComponent<CarInfo>();
  Renderer* body = info && info->carMesh ? info->carMesh->GetComponent<Renderer>() : nullptr;
  if (body) {
    material = OwnMaterial(body->material(), "body");
    body->set_material(material);
  }
  bool camouflaged = owner.Get("isCamouflage").AsInt() == 1;
  if (camouflaged) camouflage = owner.Get("Camouflage").AsInt();
  if (material) {
    material->SetColor("_Color", FromUnits(owner, "R", "G", "B"));
    // The specular channels arrive as whole bytes, unlike R, G and B, which are fractions and go
    // through FromUnits.
    material->SetColor(
        "_SpecColor", Color::FromBytes(owner.Get("RS").AsInt(), owner.Get("GS").AsInt(), owner.Get("BS").AsInt(), 255));
    material->SetFloat("_Glossiness", owner.Get("Smoothness").AsFloat());
    std::string texture;
    // The pattern number comes from another player: one outside the list wears none.
    if (camouflaged && camouflage >= 1 && camouflage <= static_cast<int>(camouflageTextures.size()))
      texture = camouflageTextures[camouflage - 1];
    else if (camouflaged)
      Log::Debug("CarCustomizationControl: no camouflage pattern " + std::to_string(camouflage));
    // Set in both cases, so a texture copied from the shared material does not stay on a car
    // without a pattern.
    material->SetTexture("_MainTex", texture);
  }

  GameObject* wheels = info ? info->wheelMesh : nullptr;
  if (wheels && wheels->childCount() > 0) {
    Renderer* first = wheels->GetChild(0)->GetComponent<Renderer>();
    // One copy, made from the first wheel's material, serves up to four wheel meshes, so setting
    // its colour once paints them together.
    w1Mat = first ? OwnMaterial(first->material(), "wheel") : nullptr;
    if (first) first->set_material(w1Mat);
    for (int i = 1; i < 4 && i < wheels->childCount(); ++i)
      if (auto* r = wheels->GetChild(i)->GetComponent<Renderer>()) r->set_material(w1Mat);
    if (w1Mat) w1Mat->SetColor("_Color", FromUnits(owner, "WR", "WG", "WB"));
  }

  // Wheels 0 and 1 are the front pair, 2 and 3 the rear, and each pair shares one camber and one
  // suspension distance. A controller with fewer than four wheels is left untouched.
  if (auto* controller = GetComponent<VehicleController>(); controller && controller->wheel.size() >= 4) {
    for (int i = 0; i < 4; ++i) {
      bool front = i < 2;
      controller->wheel[i].camber = owner.Get(front ? "frontCamber" : "rearCamber").AsFloat();
      controller->wheel[i].suspensionDistance =
          owner.Get(front ? "frontSuspensionDistances" : "rearSuspensionDistances").AsFloat();
    }
  }
}

}  // namespace trelvona
