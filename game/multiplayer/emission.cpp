/*
 * Lights a car's signal and rear lamps by tweening the emission colour of their materials, both
 * for the local car and for its online copies. Awake gives the lamps their own materials and Start
 * enables the emission keyword; after that, Update sets the rear lights from the brake and the
 * indicator methods start and stop endless blinks. In the stream, the owner writes its button
 * states and brake input, and a copy turns them into calls of the MP methods, which leave the
 * buttons, their images and the click sound alone.
 */
#include "game/multiplayer/emission.h"

#include <cstdint>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/multiplayer/pressing_button.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/engine/tween_bridge/tween_bridge.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/vehicle/press_hold_button.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {
// Start leaves the keyword on; from then on the lamps are lit and darkened through the colour
// alone.
constexpr const char* kEmissionKeyword = "_EMISSION";
constexpr const char* kEmissionColor = "_EmissionColor";

// Null when the object, the child or its image is missing, which the image helpers below accept.
Image* ImageOnChild(GameObject* o, int child) {
  GameObject* c = o ? o->GetChild(child) : nullptr;
  return c ? c->GetComponent<Image>() : nullptr;
}

void CopyInto(Material& to, const Material& from) {
  to.shader = from.shader;
  for (const auto& [k, v] : from.colors()) to.SetColor(k, v);
  for (const auto& [k, v] : from.floats()) to.SetFloat(k, v);
  for (const auto& [k, v] : from.textures()) to.SetTexture(k, v);
  // The target may be a material that already existed under its name, so keywords the source lacks
  // are switched off. The loop walks a copy of the set because DisableKeyword may change the
  // original.
  for (const std::string& k : std::set<std::string>(to.keywords()))
    if (!from.IsKeywordEnabled(k)) to.DisableKeyword(k);
  for (const std::string& k : from.keywords()) to.EnableKeyword(k);
}
}  // namespace

void Emission::Describe(Fields& f) {
  f.field("leftSignal", leftSignal);
  f.field("leftSignal2", leftSignal2);
  f.field("rightSignal", rightSignal);
  f.field("rightSignal2", rightSignal2);
  f.field("rearLight", rearLight);
  f.field("rearLight2", rearLight2);
  f.field("rearLightIndex", rearLightIndex);
  f.field("rlMat", rlMat);
  f.field("intensity", intensity);
  f.field("carController", carController);
  f.field("leftIndicator", leftIndicator);
  f.field("rightIndicator", rightIndicator);
  f.field("hazardLights", hazardLights);
  f.field("leftIndicatorImage", leftIndicatorImage);
  f.field("rightIndicatorImage", rightIndicatorImage);
  f.field("hazardLightsImage", hazardLightsImage);
  f.field("brakeButton", brakeButton);
  f.field("signal", signal);
  f.field("isPressed", isPressed);
  f.field("left", left);
  f.field("leftCheckOn", leftCheckOn);
  f.field("leftCheckOff", leftCheckOff);
  f.field("right", right);
  f.field("rightCheckOn", rightCheckOn);
  f.field("rightCheckOff", rightCheckOff);
  f.field("hazard", hazard);
  f.field("hazardCheckOn", hazardCheckOn);
  f.field("hazardCheckOff", hazardCheckOff);
  f.op("RearLights", &Emission::RearLights);
  f.op("LeftIndicatorOn", &Emission::LeftIndicatorOn);
  f.op("LeftIndicatorOff", &Emission::LeftIndicatorOff);
  f.op("RightIndicatorOn", &Emission::RightIndicatorOn);
  f.op("RightIndicatorOff", &Emission::RightIndicatorOff);
  f.op("HazardLightsOn", &Emission::HazardLightsOn);
  f.op("HazardLightsOff", &Emission::HazardLightsOff);
}

// ---- creation and start --------------------------------------------------------------

void Emission::Awake() {
  // Read once, so a later change of the stored mode does not affect this car.
  multiplayer_ = SecurePrefs(*this).GetString(std::string(keys::kGameMode), "") == keys::kGameModeMultiplayer;
  if (multiplayer_) FindSceneWidgets();
  // Must come before the keyword change, which would otherwise alter the materials shared with
  // other cars.
  GiveLampsOwnMaterials();
  SetEmissionKeyword(false);
}

void Emission::Start() {
  SetEmissionKeyword(true);
  if (!multiplayer_) return;
  if (NetworkView* view = NetworkView::Of(gameObject())) view->unreliable = true;
}

// Replaces the widget links with objects looked up by name. Each online car does this, copies
// included, so they all end up holding the same buttons and images. A name that is not found
// leaves null, and the users of these fields test for it.
void Emission::FindSceneWidgets() {
  Engine& e = engine();
  leftIndicator = e.Find("Left Indicator Button");
  rightIndicator = e.Find("Right Indicator Button");
  hazardLights = e.Find("Hazard Lights");
  leftIndicatorImage = ImageOnChild(leftIndicator, 1);
  rightIndicatorImage = ImageOnChild(rightIndicator, 1);
  hazardLightsImage = hazardLights ? hazardLights->GetComponent<Image>() : nullptr;
  brakeButton = e.Find("Brake");
  // The driving controls of the shipped cities call their pedal by what it is.
  if (!brakeButton) brakeButton = e.Find("BrakePedal");
  GameObject* sounds = e.Find("Sounds");
  GameObject* click = sounds ? sounds->FindChild("Signal1") : nullptr;
  signal = click ? click->GetComponent<AudioSource>() : nullptr;
}

// Lamp materials are shared by name across every car made from one template; each lamp
// glows with a copy of its own so one lamp's blink never lights another.
void Emission::GiveLampsOwnMaterials() {
  int n = 0;
  // The name joins the car's name, this component's address and a running number, so two lamps
  // that shared one material still get separate copies, ending in "0)" and "1)". If an address is
  // used again by a later car, CopyInto overwrites the material found under that name.
  auto own = [&](Material* shared) -> Material* {
    std::string name = shared->name() + " (" + gameObject()->name() + " " +
                       std::to_string(reinterpret_cast<std::uintptr_t>(this)) + " " + std::to_string(n++) + ")";
    Material* copy = engine().GetOrCreateMaterial(name);
    CopyInto(*copy, *shared);
    // A lamp that names no glow starts dark.
    if (!shared->HasColor(kEmissionColor)) copy->SetColor(kEmissionColor, Color::Black());
    return copy;
  };
  if (rearLightIndex != 0 && rlMat) rlMat = own(rlMat);
  for (Renderer* r : {leftSignal, leftSignal2, rightSignal, rightSignal2, rearLight, rearLight2})
    if (r && r->material()) r->set_material(own(r->material()));
}

Material* Emission::Lamp(Renderer* lamp) const { return lamp ? lamp->material() : nullptr; }

// With a non-zero index the single rlMat stands for the rear lights, otherwise the two renderers
// do. Entries can be null, so callers test each one.
std::vector<Material*> Emission::RearLamps() const {
  if (rearLightIndex != 0) return {rlMat};
  return {Lamp(rearLight), Lamp(rearLight2)};
}

std::vector<Material*> Emission::IndicatorLamps() const {
  return {Lamp(leftSignal), Lamp(leftSignal2), Lamp(rightSignal), Lamp(rightSignal2)};
}

void Emission::SetEmissionKeyword(bool on) {
  std::vector<Material*> all = IndicatorLamps();
  for (Material* m : RearLamps()) all.push_back(m);
  for (Material* m : all) {
    if (!m) continue;
    if (on)
      m->EnableKeyword(kEmissionKeyword);
    else
      m->DisableKeyword(kEmissionKeyword);
  }
}

// ---- tween steps ---------------------------------------------------------------------

void Emission::Glow(Material* m, Color to) {
  // Does not stop a blink already running on the lamp; callers pair it with StopOwnTweens.
  if (m) TweenColor(engine(), *m, kEmissionColor, to, kGlowSeconds);
}

// Swings between the lamp's present colour and LampOn until its tween is killed. With click set,
// each completed step plays the sound, and the source is tested at that moment, not when the blink
// starts.
void Emission::Blink(Material* m, bool click) {
  if (!m) return;
  TweenOptions o{.loops = kLoopForever, .loopMode = LoopMode::Yoyo};
  if (click)
    o.onStepComplete = [this] {
      if (signal) signal->Play();
    };
  TweenColor(engine(), *m, kEmissionColor, LampOn(), kGlowSeconds, o);
}

void Emission::BlinkImage(Image* image, float seconds) {
  if (image) TweenColor(*image, Color::Clear(), seconds, {.loops = kLoopForever, .loopMode = LoopMode::Yoyo});
}

void Emission::ToRest(Image* image, Color to) {
  if (image) TweenColor(*image, to, kGlowSeconds);
}

void Emission::SetInteractable(GameObject* button, bool on) {
  if (auto* b = button ? button->GetComponent<Button>() : nullptr) b->interactable = on;
}

// Covers all four indicator lamps, whichever side was blinking. Rear lamps are not included, as
// their fades are held in rearTweens_. Callers acting for an online copy pass withImages as false,
// because the images it found by name are also the local player's.
void Emission::StopOwnTweens(bool complete, bool withImages) {
  TweenManager& tweens = UseTweens(engine());
  for (Material* m : IndicatorLamps())
    if (m) tweens.KillTarget(m, complete);
  if (!withImages) return;
  for (Image* i : {leftIndicatorImage, rightIndicatorImage, hazardLightsImage})
    if (i) tweens.KillTarget(i, complete);
}

// The lamps' materials outlive the car, so their tweens would not end with it; a blink's
// click calls back into this component.
void Emission::OnDestroy() {
  StopOwnTweens(false, false);
  for (TweenHandle& h : rearTweens_) h.Kill();
}

// ---- rear lights -----------------------------------------------------------------------

bool Emission::IsOnlineCopy() const {
  // A multiplayer car without a network view counts as local.
  NetworkView* view = NetworkView::Of(gameObject());
  return multiplayer_ && view && !view->isMine;
}

void Emission::Update() {
  // A copy would read the local player's pedal here; its rear lights are set when stream data
  // arrives instead.
  if (IsOnlineCopy()) return;
  auto* pedal = brakeButton ? brakeButton->GetComponent<PressHoldButton>() : nullptr;
  // Without a pedal this stays false, and the local car then shows no brake light even if
  // brakeInput is above 0.
  isPressed = pedal && pedal->pressing;
  RearLights();
}

void Emission::RearTo(Color c) {
  // A new call replaces the running fade; the newest target is the one that shows.
  for (TweenHandle& h : rearTweens_) h.Kill();
  // Update comes through here every frame, so without this the list would keep growing; now it
  // holds two handles at most.
  rearTweens_.clear();
  for (Material* m : RearLamps())
    if (m) rearTweens_.push_back(TweenColor(engine(), *m, kEmissionColor, c, kGlowSeconds));
}

void Emission::RearLights() { RearLightsFor(isPressed); }

// A copy has no brake pedal of its own; the owner's brake input is enough there.
void Emission::RearLightsMP() { RearLightsFor(true); }

// Braking is tested first, so it shows even with the engine off. The light does not scale with the
// pedal: with intensity 2, a brakeInput of 0.1 and one of 1 both aim at 2 in all four channels.
void Emission::RearLightsFor(bool pedalHeld) {
  if (!carController) return;
  if (carController->brakeInput > 0 && pedalHeld)
    RearTo(Color{intensity, intensity, intensity, intensity});
  else if (!carController->engineRunning)
    RearTo(Color::Black());
  else
    RearTo(RunningRearLight());
}

// ---- the local car -------------------------------------------------------------------

void Emission::LeftIndicatorOn() {
  // One lamp of the pair carries the click, so two blinking lamps give one sound per step.
  Blink(Lamp(leftSignal), true);
  Blink(Lamp(leftSignal2), false);
  BlinkImage(leftIndicatorImage, kGlowSeconds);
  // The hazard lights use the same lamps, so the other two buttons are locked while this blink
  // runs. The indicator's own button stays usable to end it.
  SetInteractable(hazardLights, false);
  SetInteractable(rightIndicator, false);
}

void Emission::LeftIndicatorOff() {
  Glow(Lamp(leftSignal), Color::Black());
  Glow(Lamp(leftSignal2), Color::Black());
  ToRest(leftIndicatorImage, IndicatorImageAtRest());
  // Runs after the fades and so reaches them as well as the blinks, asking for completion of both.
  StopOwnTweens(true, true);
  SetInteractable(hazardLights, true);
  SetInteractable(rightIndicator, true);
}

void Emission::RightIndicatorOn() {
  Blink(Lamp(rightSignal), true);
  Blink(Lamp(rightSignal2), false);
  BlinkImage(rightIndicatorImage, kGlowSeconds);
  SetInteractable(hazardLights, false);
  SetInteractable(leftIndicator, false);
}

void Emission::RightIndicatorOff() {
  Glow(Lamp(rightSignal), Color::Black());
  Glow(Lamp(rightSignal2), Color::Black());
  ToRest(rightIndicatorImage, IndicatorImageAtRest());
  StopOwnTweens(true, true);
  SetInteractable(hazardLights, true);
  SetInteractable(leftIndicator, true);
}

// Uses all four lamps, hence both indicator buttons are locked until HazardLightsOff.
void Emission::HazardLightsOn() {
  Blink(Lamp(rightSignal), true);
  Blink(Lamp(leftSignal2), false);
  Blink(Lamp(leftSignal), true);
  Blink(Lamp(rightSignal2), false);
  BlinkImage(hazardLightsImage, kHazardImageSeconds);
  SetInteractable(leftIndicator, false);
  SetInteractable(rightIndicator, false);
}

void Emission::HazardLightsOff() {
  for (Material* m : IndicatorLamps()) Glow(m, Color::Black());
  // This image rests at white, unlike the indicator images, which have a rest colour of their own.
  ToRest(hazardLightsImage, Color::White());
  SetInteractable(leftIndicator, true);
  SetInteractable(rightIndicator, true);
  StopOwnTweens(true, true);
}

// ---- an online copy --------------------------------------------------------------------

void Emission::LeftOnMP() {
  // Ends earlier blinks first, so a repeated "on" does not stack a second endless tween on the
  // same lamp.
  StopOwnTweens(false, false);
  Blink(Lamp(leftSignal), false);
  Blink(Lamp(leftSignal2), false);
}

void Emission::RightOnMP() {
  StopOwnTweens(false, false);
  Blink(Lamp(rightSignal), false);
  Blink(Lamp(rightSignal2), false);
}

void Emission::HazardOnMP() {
  StopOwnTweens(false, false);
  for (Renderer* r : {rightSignal, leftSignal2, leftSignal, rightSignal2}) Blink(Lamp(r), false);
}

void Emission::HazardOffMP() {
  // Stops before fading, the reverse of the local methods: placed after the loop, it would also
  // kill the new fades.
  StopOwnTweens(true, false);
  for (Renderer* r : {rightSignal, rightSignal2, leftSignal, leftSignal2}) Glow(Lamp(r), Color::Black());
}

// Ends in HazardOffMP, so all four lamps go dark, not just the left pair. The two fades started
// here are killed there and begun again.
void Emission::LeftOffMP() {
  Glow(Lamp(leftSignal), Color::Black());
  Glow(Lamp(leftSignal2), Color::Black());
  HazardOffMP();
}

void Emission::RightOffMP() {
  Glow(Lamp(rightSignal), Color::Black());
  Glow(Lamp(rightSignal2), Color::Black());
  HazardOffMP();
}

// ---- the stream ---------------------------------------------------------------------------

namespace {
// A missing button keeps these defaults and is sent as three false flags, which a copy takes as no
// change.
struct ButtonState {
  bool pressed = false, on = false, off = false;
};
}  // namespace

// Writes on the owner and reads on a copy through the same calls. The order, nine flags and then
// the brake, is the stream's layout, so both directions must keep it.
void Emission::OnSerializeView(SerializationStream& stream) {
  if (stream.IsWriting()) {
    auto state = [](GameObject* button) {
      ButtonState s;
      if (auto* b = button ? button->GetComponent<PressingButton>() : nullptr) {
        // Copied before PulseWritten, so nothing that call does to the button can alter what is
        // sent.
        s = {b->pressed, b->checkOn, b->checkOff};
        b->PulseWritten();
      }
      return s;
    };
    ButtonState l = state(leftIndicator), r = state(rightIndicator), h = state(hazardLights);
    left = l.pressed, leftCheckOn = l.on, leftCheckOff = l.off;
    right = r.pressed, rightCheckOn = r.on, rightCheckOff = r.off;
    hazard = h.pressed, hazardCheckOn = h.on, hazardCheckOff = h.off;
  }
  for (bool* v : {&left, &leftCheckOn, &leftCheckOff, &right, &rightCheckOn, &rightCheckOff, &hazard, &hazardCheckOn,
                  &hazardCheckOff})
    stream.Serialize(*v);
  // Sent as 0 without a controller, and read even if there is none to take it, so the layout stays
  // the same.
  float brake = carController ? carController->brakeInput : 0;
  stream.Serialize(brake);
  if (stream.IsWriting()) return;
  if (carController) carController->brakeInput = brake;
  // The blink changes when a state comes with its matching check flag. left and leftCheckOn both
  // true start it; left true with leftCheckOn false does nothing, so a held state does not restart
  // the blink with each update.
  if (left && leftCheckOn)
    LeftOnMP();
  else if (!left && leftCheckOff)
    LeftOffMP();
  if (right && rightCheckOn)
    RightOnMP();
  else if (!right && rightCheckOff)
    RightOffMP();
  // Handled last, so when an indicator and the hazard lights start in one update, HazardOnMP
  // clears the indicator's blink and all four lamps run together.
  if (hazard && hazardCheckOn)
    HazardOnMP();
  else if (!hazard && hazardCheckOff)
    HazardOffMP();
  // Has to follow the brakeInput assignment above, which it reads to choose the colour.
  RearLightsMP();
}

}  // namespace trelvona
