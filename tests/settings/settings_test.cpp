/*
 * Checks that the settings panel loads choices from the profile stores, applies them to the
 * engine, vehicle settings and car, and highlights the matching widgets. A test first writes the
 * stored values it needs, then calls Build to create the car and the wired panel, then Settle to
 * run enough frames for the panel's delayed work. After that it calls the panel or flips toggles
 * and reads back the store, the live state and the colours. Values stored after Settle reach the
 * panel only through another check.
 */
#include "game/services/settings.h"

#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "game/services/check_settings.h"
#include "platform/engine/camera.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/text.h"
#include "platform/engine/ui/toggle.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_network_sync.h"
#include "platform/vehicle/vehicle_settings.h"
#include "tests/core/core_fixture.h"

namespace trelvona {
namespace {

// The two greens differ just in red, 32 against 56, and SameBytes tells them apart. The steering
// icons and the gas buttons are compared with the first, the labelled choice buttons with the
// second.
const Color kIconChosen = Color::FromBytes(32, 169, 118, 255);
const Color kChoiceChosen = Color::FromBytes(56, 169, 118, 255);

// A settings panel with every widget, the two gas pedals of the driving controls, the
// main camera and the selected car. The panel starts on the first frame.
class SettingsPanel : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // Matches the name Build gives the car. Outside an online room this is the car the panel is
    // expected to pick.
    secure().SetString(keys::kSelectedCar, "Passat");
    camera = engine.CreateObject("Main Camera")->AddComponent<Camera>();
    camera->gameObject()->set_tag("MainCamera");
  }
  // Builds the panel; call after the store holds what the test starts from.
  void Build() {
    car = MakeCar("Passat");
    GameObject* root = engine.CreateObject("Settings");
    // Must be assigned before the first Flag call, which copies this pointer into its listener.
    s = root->AddComponent<Settings>();
    s->steeringWheelIcon = Icon(root, "SteeringWheelIcon");
    s->arrowIcon = Icon(root, "ArrowIcon");
    s->gyroIcon = Icon(root, "GyroIcon");
    s->gradualGas = Choice(root, "GradualGas");
    s->normalGas = Choice(root, "NormalGas");
    GameObject* controls = engine.CreateObject("DrivingControls");
    // Both pedals hang under a separate object, so showing one and hiding the other leaves the
    // panel's own widgets alone.
    s->gradualGasPedal = engine.CreateObject("GradualGasPedal", controls)->AddComponent<Slider>();
    s->normalGasPedal = Choice(controls, "GasPedal");
    s->driftMode = Flag(root, "DriftMode", &Settings::DriftMode);
    s->abs = Flag(root, "ABS", &Settings::ABS);
    s->esp = Flag(root, "ESP", &Settings::ESP);
    s->tcs = Flag(root, "TCS", &Settings::TCS);
    s->sH = Flag(root, "SH", &Settings::SHelper);
    s->on = Flag(root, "Traffic", &Settings::TrafficOn);
    // The address of the label field is passed so that Choice can fill it while it builds the
    // button.
    s->ultra = Choice(root, "Ultra", &s->ultraText);
    s->high = Choice(root, "High", &s->highText);
    s->medium = Choice(root, "Medium", &s->mediumText);
    s->low = Choice(root, "Low", &s->lowText);
    s->fps30 = Choice(root, "Fps30", &s->fps30Text);
    s->fps60 = Choice(root, "Fps60", &s->fps60Text);
    s->kmh = Choice(root, "Kmh", &s->kmhText);
    s->mph = Choice(root, "Mph", &s->mphText);
    s->soundOn = Choice(root, "SoundOn", &s->soundOnText);
    s->soundOff = Choice(root, "SoundOff", &s->soundOffText);
    s->musicOn = Choice(root, "MusicOn", &s->musicOnText);
    s->musicOff = Choice(root, "MusicOff", &s->musicOffText);
    s->controls = Choice(root, "Controls");
    s->graphics = Choice(root, "Graphics");
    s->gameplay = Choice(root, "Gameplay");
    s->language = Choice(root, "Language");
    s->music = Choice(root, "MusicTab");
  }
  VehicleController* MakeCar(const char* name) {
    GameObject* o = engine.CreateObject(name);
    o->set_tag("Player");
    return o->AddComponent<VehicleController>();
  }
  Image* Icon(GameObject* parent, const char* name) { return engine.CreateObject(name, parent)->AddComponent<Image>(); }
  Button* Choice(GameObject* parent, const char* name, Ref<Text>* label = nullptr) {
    GameObject* o = engine.CreateObject(name, parent);
    // ImageOf reads this component, so a button without it could not be checked for its colour.
    o->AddComponent<Image>();
    // Buttons whose caption colour is not tested pass no label and get no Text child.
    if (label) *label = engine.CreateObject("Label", o)->AddComponent<Text>();
    return o->AddComponent<Button>();
  }
  Toggle* Flag(GameObject* parent, const char* name, void (Settings::*handler)()) {
    auto* t = engine.CreateObject(name, parent)->AddComponent<Toggle>();
    Settings* panel = s;
    // Stands in for the scene's wiring: the new value is dropped, so the handler has to read the
    // toggle itself.
    t->onValueChanged.AddListener([panel, handler](bool) { (panel->*handler)(); });
    return t;
  }
  void Step(int frames = 1) {
    // The 40 frames of Settle add up to about 0.67 seconds of engine time.
    for (int i = 0; i < frames; ++i) engine.Tick(1.f / 60);
  }
  // Past the panel's second pass, which reaches the car.
  void Settle() { Step(40); }
  static Color ImageOf(Component* c) { return c->gameObject()->GetComponent<Image>()->color; }
  static bool Highlighted(Button* b, Text* label) {
    // Both the green image and the white caption are required, so a false result means that at
    // least one of them differs.
    return ImageOf(b).SameBytes(kChoiceChosen) && label->color.SameBytes(Color::White());
  }
  VehicleSettings& vehicle() { return VehicleSettings::For(engine); }

  Camera* camera = nullptr;
  VehicleController* car = nullptr;
  Settings* s = nullptr;
};

TEST_F(SettingsPanel, FirstStartWithAnEmptyStore) {
  Build();
  Settle();
  // The default of -1 tells a missing key from a stored 0, so this proves that the panel wrote its
  // default back to the store.
  EXPECT_EQ(plain().GetInt(keys::kControlType, -1), 0);
  EXPECT_EQ(vehicle().mobileController(), VehicleSettings::kTouchScreen);
  EXPECT_TRUE(s->arrowIcon->color.SameBytes(kIconChosen));
  EXPECT_TRUE(s->gyroIcon->color.SameBytes(Color::White()));
  EXPECT_EQ(plain().GetInt(keys::kGasType, -1), 0);
  EXPECT_TRUE(s->normalGasPedal->gameObject()->activeSelf());
  EXPECT_FALSE(s->gradualGasPedal->gameObject()->activeSelf());
  EXPECT_TRUE(ImageOf(s->normalGas).SameBytes(kIconChosen));
  EXPECT_EQ(plain().GetInt(keys::kQualityLevel, -1), 4);
  EXPECT_EQ(engine.quality().level, 4);
  EXPECT_EQ(camera->farClipPlane, 250);
  EXPECT_TRUE(Highlighted(s->high, s->highText));
  EXPECT_FALSE(Highlighted(s->ultra, s->ultraText));
  EXPECT_EQ(plain().GetInt(keys::kFPS, -1), 60);
  EXPECT_EQ(engine.application().targetFrameRate, 60);
  EXPECT_TRUE(Highlighted(s->fps60, s->fps60Text));
  EXPECT_TRUE(plain().HasKey(keys::kTrafficSystem));
  EXPECT_EQ(plain().GetInt(keys::kTrafficSystem, -1), 0);
  EXPECT_EQ(vehicle().units, VehicleSettings::kKmh);
  EXPECT_TRUE(Highlighted(s->kmh, s->kmhText));
  // No garage first run: music and sound off.
  EXPECT_EQ(engine.listenerVolume, 0);
  EXPECT_TRUE(Highlighted(s->soundOff, s->soundOffText));
  EXPECT_TRUE(Highlighted(s->musicOff, s->musicOffText));
  // Missing aids read as off and reach the car in the second pass.
  EXPECT_EQ(s->cars, car->gameObject());
  EXPECT_FALSE(car->abs);
}

TEST_F(SettingsPanel, QualityLevelsWithAndWithoutAButton) {
  Build();
  Settle();
  struct Case {
    int level;
    Button* button;
    Text* label;
    float clip;  // 0: the clip plane stays as it was
  };
  // Level 4 is what an empty store starts with. Placed last, it is tested as a real change, after
  // levels 1 and 2 have left no button highlighted.
  const Case cases[] = {{0, s->low, s->lowText, 150},     {3, s->medium, s->mediumText, 200},
                        {5, s->ultra, s->ultraText, 300}, {1, nullptr, nullptr, 0},
                        {2, nullptr, nullptr, 0},         {4, s->high, s->highText, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // A value no level uses. For level 1 it must still be 999 afterwards, while level 0 has to
    // replace it with 150.
    camera->farClipPlane = 999;
    s->ChooseQualityLevel(c.level);
    EXPECT_EQ(plain().GetInt(keys::kQualityLevel, -1), c.level);
    EXPECT_EQ(engine.quality().level, c.level);
    EXPECT_EQ(camera->farClipPlane, c.clip == 0 ? 999 : c.clip);
    // Checks the four buttons for every level, so a highlight left over from the previous row
    // fails too. With a null button the expected result is false for all four.
    for (auto [b, l] : {std::pair{s->low, s->lowText}, std::pair{s->medium, s->mediumText},
                        std::pair{s->high, s->highText}, std::pair{s->ultra, s->ultraText}})
      EXPECT_EQ(Highlighted(b, l), b == c.button);
  }
}

TEST_F(SettingsPanel, FrameRateOutsideTheChoicesIsStoredAndAppliedWithoutHighlight) {
  Build();
  Settle();
  s->ChooseFPS(45);
  EXPECT_EQ(plain().GetInt(keys::kFPS, -1), 45);
  EXPECT_EQ(engine.application().targetFrameRate, 45);
  EXPECT_FALSE(Highlighted(s->fps30, s->fps30Text));
  EXPECT_FALSE(Highlighted(s->fps60, s->fps60Text));
  // It survives the re-check, which passes the stored value on as it is.
  s->CheckSettings();
  EXPECT_EQ(engine.application().targetFrameRate, 45);
  // Going back to an offered rate must bring the highlight back.
  s->ChooseFPS(30);
  EXPECT_TRUE(Highlighted(s->fps30, s->fps30Text));
}

TEST_F(SettingsPanel, EachChoiceIsStoredAndApplied) {
  Build();
  Settle();
  // Control types are stored as numbers: 2 is the steering wheel and 1 the gyro, while the empty
  // store's 0 gave the touch screen.
  s->ChooseControlType(2);
  EXPECT_EQ(vehicle().mobileController(), VehicleSettings::kSteeringWheel);
  EXPECT_TRUE(s->steeringWheelIcon->color.SameBytes(kIconChosen));
  EXPECT_TRUE(s->arrowIcon->color.SameBytes(Color::White()));
  s->ChooseControlType(1);
  EXPECT_EQ(vehicle().mobileController(), VehicleSettings::kGyro);
  s->ChooseGasType(1);
  EXPECT_FALSE(s->normalGasPedal->gameObject()->activeSelf());
  EXPECT_TRUE(s->gradualGasPedal->gameObject()->activeSelf());
  s->KmhMph(1);
  EXPECT_EQ(vehicle().units, VehicleSettings::kMph);
  s->KmhMph(7);  // stored, nothing else
  EXPECT_EQ(plain().GetInt(keys::kKmhMphUnit, -1), 7);
  EXPECT_EQ(vehicle().units, VehicleSettings::kMph);
  s->Sound(1);
  EXPECT_EQ(engine.listenerVolume, 1);
  EXPECT_EQ(plain().GetInt(keys::kSoundBool, -1), 1);
  // No handler is called by hand here, so the stored 1 has to arrive through the listener added in
  // Flag.
  s->on->PlayerSet(true);
  EXPECT_EQ(plain().GetInt(keys::kTrafficSystem, -1), 1);
  s->driftMode->PlayerSet(true);
  // Drift mode selects preset 2, and switching it off returns to 0.
  EXPECT_EQ(vehicle().behaviourPreset, 2);
  EXPECT_EQ(secure().GetInt(keys::kDriftModeToggle, -1), 1);
  s->driftMode->PlayerSet(false);
  EXPECT_EQ(vehicle().behaviourPreset, 0);
  s->abs->PlayerSet(true);
  EXPECT_EQ(secure().GetInt(keys::kAbsToggle, -1), 1);
  // No frame runs between the flip and this line, so the handler must change the car at once and
  // not wait for a later pass.
  EXPECT_TRUE(car->abs);
  s->sH->PlayerSet(true);
  EXPECT_TRUE(car->steeringHelper);
  s->sH->PlayerSet(false);
  EXPECT_FALSE(car->steeringHelper);
  // The argument is the button's path in the hierarchy, built from the names used in Build;
  // renaming either object breaks the match.
  s->ActivateButtonColor(Value::String("/Settings/Graphics"));
  EXPECT_TRUE(ImageOf(s->graphics).SameBytes(Color::FromBytes(32, 50, 60, 255)));
  // Same red, green and blue as the active tab; only the alpha, 159 against 255, marks a tab that
  // is not chosen.
  EXPECT_TRUE(ImageOf(s->controls).SameBytes(Color::FromBytes(32, 50, 60, 159)));
}

TEST_F(SettingsPanel, DriftLevelsLockTheFiveTogglesOnTheForcedValues) {
  // The stored values are the opposite of what a drift level forces, so each one has to flip: the
  // three aids from 1 to 0, steering help and drift mode from 0 to 1.
  for (auto key : {keys::kAbsToggle, keys::kEspToggle, keys::kTcsToggle}) secure().SetInt(key, 1);
  secure().SetInt(keys::kSHToggle, 0);
  secure().SetInt(keys::kDriftModeToggle, 0);
  secure().SetString(keys::kGameMode, keys::kDriftNight);
  Build();
  Settle();
  for (Toggle* t : {s->driftMode, s->abs, s->esp, s->tcs, s->sH}) EXPECT_FALSE(t->interactable);
  EXPECT_TRUE(s->driftMode->isOn());
  EXPECT_FALSE(s->abs->isOn());
  EXPECT_FALSE(s->esp->isOn());
  EXPECT_FALSE(s->tcs->isOn());
  EXPECT_TRUE(s->sH->isOn());
  // The forced values are written back to the store as well, replacing the player's earlier
  // choices.
  EXPECT_EQ(secure().GetInt(keys::kAbsToggle, -1), 0);
  EXPECT_EQ(secure().GetInt(keys::kEspToggle, -1), 0);
  EXPECT_EQ(secure().GetInt(keys::kTcsToggle, -1), 0);
  EXPECT_EQ(secure().GetInt(keys::kSHToggle, -1), 1);
  EXPECT_EQ(secure().GetInt(keys::kDriftModeToggle, -1), 1);
  EXPECT_EQ(vehicle().behaviourPreset, 2);
  EXPECT_FALSE(car->abs);
  EXPECT_TRUE(car->steeringHelper);
  // A player cannot flip them back.
  EXPECT_FALSE(s->abs->PlayerSet(true));
}

TEST_F(SettingsPanel, OutsideDriftLevelsTheAidsFollowTheStoreAndStayChangeable) {
  secure().SetInt(keys::kAbsToggle, 1);
  secure().SetInt(keys::kEspToggle, 0);
  secure().SetInt(keys::kTcsToggle, 3);  // not a flag: left alone
  secure().SetInt(keys::kSHToggle, 1);
  secure().SetString(keys::kGameMode, keys::kParking);
  Build();
  // Set before the panel reaches the car, so a stored 3 wrongly taken as off would show up as
  // false.
  car->tcs = true;
  Settle();
  EXPECT_TRUE(car->abs);
  EXPECT_FALSE(car->esp);
  EXPECT_TRUE(car->tcs);
  EXPECT_TRUE(car->steeringHelper);
  // The toggle with the odd stored value stays usable as well.
  for (Toggle* t : {s->abs, s->esp, s->tcs, s->sH}) EXPECT_TRUE(t->interactable);
}

TEST_F(SettingsPanel, OnlineRoomLocksTrafficAndSetsTheAidsOfOurCarOnly) {
  secure().SetString(keys::kGameMode, keys::kGameModeMultiplayer);
  secure().SetInt(keys::kAbsToggle, 1);
  Build();
  // In a room the cars are the networked ones, whatever "SelectedCar" says.
  car->gameObject()->AddComponent<VehicleNetworkSync>()->isMine = false;
  // Added after Build but before the first frame, so the panel meets both cars when it starts.
  VehicleController* ours = MakeCar("Ours");
  ours->gameObject()->AddComponent<VehicleNetworkSync>()->isMine = true;
  Settle();
  EXPECT_FALSE(s->on->interactable);
  // A locked toggle refuses the player's change and returns false, which keeps the stored traffic
  // value at 0.
  EXPECT_FALSE(s->on->PlayerSet(true));
  EXPECT_EQ(plain().GetInt(keys::kTrafficSystem, -1), 0);
  // "SelectedCar" still names the other car, so ownership must win over the name.
  EXPECT_EQ(s->cars, ours->gameObject());
  // Both networked cars are collected, although the stored aids are applied to just one.
  EXPECT_EQ(s->mpCars.size(), 2u);
  EXPECT_TRUE(ours->abs);
  // The stored 1 must not reach a car owned by someone else.
  EXPECT_FALSE(car->abs);
}

TEST_F(SettingsPanel, CheckSettingsComponentReappliesThroughThePanel) {
  Build();
  Settle();
  auto* check = engine.CreateObject("Check")->AddComponent<CheckSettings>();
  // Has to be set before the next frame, when the component first uses the panel.
  check->SettingsInstance = s->gameObject();
  // Written straight to the store, past the panel, so the engine stays at level 4 until the
  // component's check runs.
  plain().SetInt(keys::kQualityLevel, 0);
  plain().SetInt(keys::kSoundBool, 1);
  Step();
  EXPECT_EQ(engine.quality().level, 0);
  EXPECT_EQ(camera->farClipPlane, 150);
  EXPECT_EQ(engine.listenerVolume, 1);
  plain().SetInt(keys::kControlType, 2);
  // Called directly with no frame in between, so the new control type has to be applied within the
  // call.
  check->Check();
  EXPECT_EQ(vehicle().mobileController(), VehicleSettings::kSteeringWheel);
}

}  // namespace
}  // namespace trelvona
