#include "game/services/settings.h"

#include <string>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/services/ads_manager.h"
#include "game/vehicle/player_car_lookup.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/text.h"
#include "platform/engine/ui/toggle.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace trelvona {

namespace {

// Control and gas icons take the darker green, the labelled choices a lighter one.
const Color kIconChosen = Color::FromBytes(32, 169, 118, 255);
const Color kChoiceChosen = Color::FromBytes(56, 169, 118, 255);
const Color kTabActive = Color::FromBytes(32, 50, 60, 255);
const Color kTabIdle = Color::FromBytes(32, 50, 60, 159);

constexpr int kLow = 0, kMedium = 3, kHigh = 4, kUltra = 5;
constexpr int kDefaultQuality = kHigh;
constexpr int kDefaultFps = 60;
constexpr float kMusicVolume = 0.23f;
constexpr float kSecondPass = 0.5f;
constexpr int kMenuScene = 0;

void Paint(Image* image, const Color& c) {
  if (image) image->color = c;
}
void Paint(Component* widget, const Color& c) {
  if (widget) Paint(widget->gameObject()->GetComponent<Image>(), c);
}
void Paint(Text* label, const Color& c) {
  if (label) label->color = c;
}
// A labelled choice: the button's image and its label.
void Choose(Button* button, Text* label) {
  Paint(static_cast<Component*>(button), kChoiceChosen);
  Paint(label, Color::White());
}
void Unchoose(Button* button, Text* label) {
  Paint(static_cast<Component*>(button), Color::White());
  Paint(label, Color::Black());
}
void Show(Component* widget, bool on) {
  if (widget) widget->gameObject()->SetActive(on);
}
void SetToggle(Toggle* toggle, bool on) {
  if (toggle) toggle->set_isOn(on);
}
void SetInteractable(Toggle* toggle, bool on) {
  if (toggle) toggle->interactable = on;
}

}  // namespace

void Settings::Describe(Fields& f) {
  f.field("cars", cars);
  f.field("steeringWheelIcon", steeringWheelIcon);
  f.field("arrowIcon", arrowIcon);
  f.field("gyroIcon", gyroIcon);
  f.field("gradualGas", gradualGas);
  f.field("normalGas", normalGas);
  f.field("gradualGasPedal", gradualGasPedal);
  f.field("normalGasPedal", normalGasPedal);
  f.field("driftMode", driftMode);
  f.field("abs", abs);
  f.field("esp", esp);
  f.field("tcs", tcs);
  f.field("sH", sH);
  f.field("ultra", ultra);
  f.field("high", high);
  f.field("medium", medium);
  f.field("low", low);
  f.field("ultraText", ultraText);
  f.field("highText", highText);
  f.field("mediumText", mediumText);
  f.field("lowText", lowText);
  f.field("fps30", fps30);
  f.field("fps60", fps60);
  f.field("fps30Text", fps30Text);
  f.field("fps60Text", fps60Text);
  f.field("kmh", kmh);
  f.field("mph", mph);
  f.field("kmhText", kmhText);
  f.field("mphText", mphText);
  f.field("soundOn", soundOn);
  f.field("soundOff", soundOff);
  f.field("musicOn", musicOn);
  f.field("musicOff", musicOff);
  f.field("soundOnText", soundOnText);
  f.field("soundOffText", soundOffText);
  f.field("musicOnText", musicOnText);
  f.field("musicOffText", musicOffText);
  f.field("on", on);
  f.field("controls", controls);
  f.field("graphics", graphics);
  f.field("gameplay", gameplay);
  f.field("language", language);
  f.field("music", music);
  f.field("mpCars", mpCars);
  f.op("ChooseControlType", &Settings::ChooseControlType);
  f.op("ChooseGasType", &Settings::ChooseGasType);
  f.op("ChooseQualityLevel", &Settings::ChooseQualityLevel);
  f.op("ChooseFPS", &Settings::ChooseFPS);
  f.op("Music", &Settings::Music);
  f.op("Sound", &Settings::Sound);
  f.op("KmhMph", &Settings::KmhMph);
  f.op("TrafficOn", &Settings::TrafficOn);
  f.op("DriftMode", &Settings::DriftMode);
  f.op("ABS", &Settings::ABS);
  f.op("ESP", &Settings::ESP);
  f.op("TCS", &Settings::TCS);
  f.op("SHelper", &Settings::SHelper);
  f.op("ActivateButtonColor", &Settings::ActivateButtonColor);
  f.op("CheckSettings", &Settings::CheckSettings);
}

VehicleSettings& Settings::controllerSettings() {
  if (!controllerSettingsInstance) controllerSettingsInstance = &VehicleSettings::For(engine());
  return *controllerSettingsInstance;
}

// ---- start ---------------------------------------------------------------------------

void Settings::Start() {
  SeedMissingDeviceOptions();
  // The toggle shows the stored choice; nothing else sets it, and its handler must not run.
  if (on) on->SetIsOnWithoutNotify(PlainPrefs(*this).GetInt(keys::kTrafficSystem, 0) == 1);
  ShowGasPedals(PlainPrefs(*this).GetInt(keys::kGasType, 0));
  engine().quality().level = PlainPrefs(*this).GetInt(keys::kQualityLevel, 0);
  engine().application().targetFrameRate = PlainPrefs(*this).GetInt(keys::kFPS, 0);
  // The first pass runs before the car is found and so applies the device options only;
  // the second one reaches the car.
  CheckSettings();
  Invoke([this] { CheckSettings(); }, kSecondPass);
  FindCar();
}

void Settings::SeedMissingDeviceOptions() {
  PlainStore& plain = PlainPrefs(*this);
  if (!plain.HasKey(keys::kTrafficSystem)) plain.SetInt(keys::kTrafficSystem, 0);
  if (!plain.HasKey(keys::kFPS)) plain.SetInt(keys::kFPS, kDefaultFps);
  if (!plain.HasKey(keys::kQualityLevel)) plain.SetInt(keys::kQualityLevel, kDefaultQuality);
}

void Settings::ShowGasPedals(int gasType) {
  if (gasType != 0 && gasType != 1) return;
  Show(normalGasPedal, gasType == 0);
  Show(gradualGasPedal, gasType == 1);
}

void Settings::FindCar() {
  if (InMultiplayerMode(*this)) {
    SetInteractable(on, false);
    cars = engine().FindWithTag(std::string(kPlayerTag));
  } else {
    cars = engine().Find(DrivenCarName(*this));
  }
}

// ---- re-applying everything ------------------------------------------------------------

void Settings::CheckSettings() {
  SetToggle(driftMode, SecurePrefs(*this).GetInt(keys::kDriftModeToggle, 0) == 1);
  ApplyDeviceOptions();
  LockForDriftLevels();
  if (!cars) return;
  if (InMultiplayerMode(*this) && !FindOwnedCar()) return;
  ApplyDriverAids();
}

void Settings::ApplyDeviceOptions() {
  PlainStore& plain = PlainPrefs(*this);
  Music(plain.GetInt(keys::kMusicBool, 0));
  Sound(plain.GetInt(keys::kSoundBool, 0));
  KmhMph(plain.GetInt(keys::kKmhMphUnit, 0));
  ChooseFPS(plain.GetInt(keys::kFPS, 0));
  ChooseQualityLevel(plain.GetInt(keys::kQualityLevel, 0));
  ChooseControlType(plain.GetInt(keys::kControlType, 0));
  ChooseGasType(plain.GetInt(keys::kGasType, 0));
}

void Settings::LockForDriftLevels() {
  if (!abs) return;
  std::string mode = SecurePrefs(*this).GetString(keys::kGameMode, "");
  if (mode == keys::kDrift || mode == keys::kDriftNight) {
    // Forced values run their handlers, so the stored aids follow the lock.
    SetToggle(driftMode, true);
    SetToggle(abs, false);
    SetToggle(esp, false);
    SetToggle(tcs, false);
    SetToggle(sH, true);
    for (Toggle* t : {driftMode, abs, esp, tcs, sH}) SetInteractable(t, false);
  } else {
    for (Toggle* t : {abs, esp, tcs, sH}) SetInteractable(t, true);
  }
}

bool Settings::FindOwnedCar() {
  auto tagged = engine().FindGameObjectsWithTag(std::string(kPlayerTag));
  mpCars.assign(tagged.begin(), tagged.end());
  for (GameObject* car : mpCars)
    if (OwnedLocally(car)) cars = car;
  return OwnedLocally(cars);
}

void Settings::ApplyDriverAids() {
  auto* vehicle = cars->GetComponent<VehicleController>();
  struct Aid {
    std::string_view key;
    Toggle* toggle;
    bool VehicleController::*flag;
  };
  const Aid aids[] = {{keys::kAbsToggle, abs, &VehicleController::abs},
                      {keys::kEspToggle, esp, &VehicleController::esp},
                      {keys::kTcsToggle, tcs, &VehicleController::tcs},
                      {keys::kSHToggle, sH, &VehicleController::steeringHelper}};
  for (const Aid& aid : aids) {
    int stored = SecurePrefs(*this).GetInt(aid.key, 0);
    if (stored != 0 && stored != 1) continue;
    SetToggle(aid.toggle, stored == 1);
    // The toggle's handler may have run and a drift level's lock stored the forced value
    // meanwhile: the car takes what the store says now.
    if (vehicle) vehicle->*aid.flag = SecurePrefs(*this).GetInt(aid.key, 0) == 1;
  }
}

// ---- choices ---------------------------------------------------------------------------

void Settings::ChooseControlType(int type) {
  for (Image* icon : {steeringWheelIcon, arrowIcon, gyroIcon}) Paint(icon, Color::White());
  PlainPrefs(*this).SetInt(keys::kControlType, type);
  switch (type) {
    case 2:
      controllerSettings().SetMobileController(VehicleSettings::kSteeringWheel);
      Paint(steeringWheelIcon, kIconChosen);
      break;
    case 1:
      controllerSettings().SetMobileController(VehicleSettings::kGyro);
      Paint(gyroIcon, kIconChosen);
      break;
    case 0:
      controllerSettings().SetMobileController(VehicleSettings::kTouchScreen);
      Paint(arrowIcon, kIconChosen);
      break;
    default: break;
  }
}

void Settings::ChooseGasType(int type) {
  Paint(static_cast<Component*>(gradualGas), Color::White());
  Paint(static_cast<Component*>(normalGas), Color::White());
  PlainPrefs(*this).SetInt(keys::kGasType, type);
  if (type == 1)
    Paint(static_cast<Component*>(gradualGas), kIconChosen);
  else if (type == 0)
    Paint(static_cast<Component*>(normalGas), kIconChosen);
  ShowGasPedals(type);
}

void Settings::ChooseQualityLevel(int level) {
  struct Choice {
    int level;
    Button* button;
    Text* label;
    float farClipPlane;
  };
  const Choice choices[] = {{kLow, low, lowText, 150},
                            {kMedium, medium, mediumText, 200},
                            {kHigh, high, highText, 250},
                            {kUltra, ultra, ultraText, 300}};
  for (const Choice& c : choices) Unchoose(c.button, c.label);
  PlainPrefs(*this).SetInt(keys::kQualityLevel, level);
  for (const Choice& c : choices) {
    if (c.level != level) continue;
    Choose(c.button, c.label);
    if (Camera* camera = engine().MainCamera()) camera->farClipPlane = c.farClipPlane;
  }
  engine().quality().level = level;
}

void Settings::ChooseFPS(int fps) {
  Unchoose(fps30, fps30Text);
  Unchoose(fps60, fps60Text);
  PlainPrefs(*this).SetInt(keys::kFPS, fps);
  if (fps == 30)
    Choose(fps30, fps30Text);
  else if (fps == 60)
    Choose(fps60, fps60Text);
  engine().application().targetFrameRate = fps;
}

void Settings::Music(int value) {
  Unchoose(musicOn, musicOnText);
  Unchoose(musicOff, musicOffText);
  PlainPrefs(*this).SetInt(keys::kMusicBool, value);
  if (value != 0 && value != 1) return;
  if (value == 1)
    Choose(musicOn, musicOnText);
  else
    Choose(musicOff, musicOffText);
  Scene* scene = engine().activeScene();
  if (!scene || scene->buildIndex() != kMenuScene) return;
  if (GameObject* player = engine().FindWithTag("Music"))
    if (auto* source = player->GetComponent<AudioSource>()) source->volume = value == 1 ? kMusicVolume : 0.f;
}

void Settings::Sound(int value) {
  Unchoose(soundOn, soundOnText);
  Unchoose(soundOff, soundOffText);
  PlainPrefs(*this).SetInt(keys::kSoundBool, value);
  if (value == 1)
    Choose(soundOn, soundOnText);
  else if (value == 0)
    Choose(soundOff, soundOffText);
  else
    return;
  float volume = value == 1 ? 1.f : 0.f;
  if (ADSManager* ads = ADSManager::Instance(engine()))
    ads->SetGameVolume(volume);
  else
    engine().listenerVolume = volume;
}

void Settings::KmhMph(int unit) {
  Unchoose(kmh, kmhText);
  Unchoose(mph, mphText);
  PlainPrefs(*this).SetInt(keys::kKmhMphUnit, unit);
  if (unit == VehicleSettings::kMph)
    Choose(mph, mphText);
  else if (unit == VehicleSettings::kKmh)
    Choose(kmh, kmhText);
  else
    return;
  controllerSettings().units = unit;
}

// ---- toggles ---------------------------------------------------------------------------

void Settings::TrafficOn() {
  if (!on) return;
  Log::Debug(std::to_string(PlainPrefs(*this).GetInt(keys::kTrafficSystem, 0)));
  PlainPrefs(*this).SetInt(keys::kTrafficSystem, on->isOn() ? 1 : 0);
}

void Settings::DriftMode() {
  if (!driftMode) return;
  controllerSettings().behaviourPreset = driftMode->isOn() ? 2 : 0;
  SecurePrefs(*this).SetInt(keys::kDriftModeToggle, driftMode->isOn() ? 1 : 0);
  CheckSettings();
}

void Settings::StoreAid(Toggle* toggle, std::string_view key) {
  if (!toggle) return;
  SecurePrefs(*this).SetInt(key, toggle->isOn() ? 1 : 0);
  CheckSettings();
}

void Settings::ABS() { StoreAid(abs, keys::kAbsToggle); }
void Settings::ESP() { StoreAid(esp, keys::kEspToggle); }
void Settings::TCS() { StoreAid(tcs, keys::kTcsToggle); }
void Settings::SHelper() { StoreAid(sH, keys::kSHToggle); }

void Settings::ActivateButtonColor(Value button) {
  GameObject* pressed = nullptr;
  if (button.kind == Value::Kind::Object)
    pressed = button.object;
  else if (button.kind == Value::Kind::Component && button.component)
    pressed = button.component->gameObject();
  else if (button.kind == Value::Kind::String)
    pressed = engine().Find(button.text);
  for (Button* tab : {controls, graphics, gameplay, language, music}) Paint(static_cast<Component*>(tab), kTabIdle);
  if (!pressed) return;
  for (Button* tab : {controls, graphics, gameplay, language, music})
    if (tab && tab->gameObject()->name() == pressed->name()) Paint(static_cast<Component*>(tab), kTabActive);
}

}  // namespace trelvona
