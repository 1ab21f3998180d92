/*
 * Gathers how the selected car looks and stands from two sources, the secure store and the live
 * car object, and publishes it as one property table. The store gives the spoiler, camouflage and
 * specular texts, which small parsers turn into numbers; the car's materials and wheels give the
 * rest. Everything happens in one button press, and the steps run in order because later ones read
 * what earlier ones stored or fetched.
 */
#include "game/multiplayer/player_properties.h"

#include <charconv>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/multiplayer/online_session.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {

// The whole text must be a number: "12" succeeds, while "" and "3x" fail. For "3x" the leading 3
// has already been written to out, so callers can't count on out being untouched after a failure.
bool ParseInt(std::string_view text, int& out, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// The garage's car record is read by its field names, so this stays independent of it.
Material* MaterialField(GameObject* car, const char* componentType, const char* field) {
  for (auto& c : car->components()) {
    // A component of the right type whose field is missing or holds no material doesn't end the
    // search; the next component is tried.
    if (std::string(c->TypeName()) != componentType) continue;
    Fields f;
    c->Describe(f);
    FieldEntry* e = f.Find(field);
    if (e && e->access->Get().kind == Value::Kind::Material) return e->access->Get().material;
  }
  return nullptr;
}

}  // namespace

void PlayerProperties::Describe(Fields& f) {
  f.field("cars", cars);
  f.field("carColor", carColor);
  f.field("wheelCarColor", wheelCarColor);
  f.field("camouflageNo", camouflageNo);
  f.field("spoilerNo", spoilerNo);
  f.field("carController", carController);
  f.op("OnClickedButton", &PlayerProperties::OnClickedButton);
}

// The digits run from the first lower-case r to the next one, or to the end. In "Spoiler3" the r
// is at index 6, so "3" is parsed; plain "Spoiler" leaves an empty text and gives false.
bool PlayerProperties::SpoilerNumber(const std::string& spoilerName, int& out) {
  size_t r = spoilerName.find('r');
  if (r == std::string::npos) return false;
  size_t end = spoilerName.find('r', r + 1);
  return ParseInt(std::string_view(spoilerName).substr(r + 1, end == std::string::npos ? end : end - r - 1), out);
}

// In "Camo (2)" the parentheses are at 5 and 7, so one character from index 6 is parsed. Without a
// second parenthesis the rest of the name is taken.
bool PlayerProperties::CamouflageNumber(const std::string& camouflageName, int& out) {
  size_t open = camouflageName.find_first_of("()");
  if (open == std::string::npos) return false;
  size_t close = camouflageName.find_first_of("()", open + 1);
  size_t len = close == std::string::npos ? std::string::npos : close - open - 1;
  return ParseInt(std::string_view(camouflageName).substr(open + 1, len), out);
}

// "#FF8000" gives 255, 128 and 0. Parsing stops at the first bad pair, so r or g may already be
// changed when the result is false.
bool PlayerProperties::SpecularBytes(const std::string& hex, int& r, int& g, int& b) {
  if (hex.size() != 7 || hex[0] != '#') return false;
  std::string_view digits = std::string_view(hex).substr(1);
  return ParseInt(digits.substr(0, 2), r, 16) && ParseInt(digits.substr(2, 2), g, 16) &&
         ParseInt(digits.substr(4, 2), b, 16);
}

// A part that isn't found leaves its field as it was, and a null car leaves all three alone.
void PlayerProperties::TakeCarParts(GameObject* car) {
  if (!car) return;
  if (Material* m = MaterialField(car, "CarInfo", "carPaint")) carColor = m;
  if (Material* m = MaterialField(car, "CarInfo", "wheelCarPaint")) wheelCarColor = m;
  if (auto* c = car->GetComponent<VehicleController>()) carController = c;
}

void PlayerProperties::OnClickedButton() {
  SecureStore& secure = SecurePrefs(*this);
  const std::string car = secure.GetString(std::string(keys::kSelectedCar), "");
  const std::string isSpoilerKey(keys::kIsSpoiler), isCamouflageKey(keys::kIsCamouflage);

  // 1. A car whose specular colour was never chosen wears the default.
  const std::string specKey = keys::SpecHexCode(car);
  // Stored before step 4 reads the key back, so a car without a choice goes through the same
  // parsing as one with a choice.
  if (!secure.HasKey(specKey)) secure.SetString(specKey, kDefaultSpecHex);

  // 2. The fitted spoiler's number.
  const std::string spoilerKey = keys::SpoilerSelected(car);
  if (secure.HasKey(spoilerKey)) {
    secure.SetInt(isSpoilerKey, 1);
    if (!SpoilerNumber(secure.GetString(spoilerKey, ""), spoilerNo)) Log::Debug("spoiler name without a number");
  } else {
    // Only the flag says that no spoiler is fitted; spoilerNo isn't reset and goes into the table
    // with its last value.
    secure.SetInt(isSpoilerKey, 0);
  }

  // 3. Paint and gloss.
  TakeCarParts(cars ? cars->FindChild(car) : nullptr);
  Color paint = carColor ? carColor->color() : Color::White();
  float smoothness = carColor ? carColor->GetFloat("_Glossiness") : 0;

  // 4. Specular bytes; a value in another form publishes the default.
  int rs = 0x57, gs = 0x57, bs = 0x57;
  if (!SpecularBytes(secure.GetString(specKey, ""), rs, gs, bs)) {
    // All three are set again because a failed parse may have overwritten some: "#12zz34" leaves
    // rs at 0x12.
    rs = gs = bs = 0x57;
    Log::Debug("specular colour not in #RRGGBB form: " + secure.GetString(specKey, ""));
  }

  // 5. Camouflage.
  if (carColor && !carColor->GetTexture("_MainTex").empty()) {
    // This branch is chosen by the paint's texture, not by the stored name, so a stored camouflage
    // name without a texture still publishes isCamouflage as 0.
    CamouflageNumber(secure.GetString(keys::CamouflageName(car), ""), camouflageNo);
    secure.SetInt(isCamouflageKey, 1);
  } else {
    secure.SetInt(isCamouflageKey, 0);
  }

  // 6. Rims.
  Color rims = wheelCarColor ? wheelCarColor->color() : Color::White();

  // 7. Wheels: front left and rear left stand for their axles.
  float frontCamber = 0, rearCamber = 0, frontSuspension = 0, rearSuspension = 0;
  // Index 2 is read below, so at least three wheels are needed; with fewer, all four values are
  // published as 0.
  if (carController && carController->wheel.size() >= 3) {
    frontCamber = carController->wheel[0].camber;
    rearCamber = carController->wheel[2].camber;
    frontSuspension = carController->wheel[0].suspensionDistance;
    rearSuspension = carController->wheel[2].suspensionDistance;
  }

  // 8. The table, in the order every reader expects.
  props = PropertyTable{
      {"Spoiler", spoilerNo},
      {"isSpoiler", secure.GetInt(isSpoilerKey, 0)},
      {"R", paint.r},
      {"G", paint.g},
      {"B", paint.b},
      {"RS", rs},
      {"GS", gs},
      {"BS", bs},
      {"Smoothness", smoothness},
      {"Camouflage", camouflageNo},
      {"isCamouflage", secure.GetInt(isCamouflageKey, 0)},
      {"WR", rims.r},
      {"WG", rims.g},
      {"WB", rims.b},
      {"frontCamber", frontCamber},
      {"rearCamber", rearCamber},
      {"frontSuspensionDistances", frontSuspension},
      {"rearSuspensionDistances", rearSuspension},
  };
  // Without a session the table is still built and kept in props; it just isn't sent.
  if (OnlineSession* s = OnlineSession::Of(engine())) s->SetLocalPlayerProperties(props);
}

}  // namespace trelvona
