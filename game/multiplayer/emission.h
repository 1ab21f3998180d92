#pragma once
// The glow of a car's lamps: indicators and hazard lights blinking, rear lights for
// brake and engine. On an online car the owner streams the switches and the brake, and
// every copy replays them.
#include <vector>

#include "game/multiplayer/network_view.h"
#include "platform/engine/component.h"
#include "platform/tween/tween_handle.h"

namespace trelvona {

class AudioSource;
class Image;
class Material;
class Renderer;
class VehicleController;

class Emission : public Component, public NetworkObserved {
  TRELVONA_COMPONENT(Emission)
 public:
  static constexpr float kGlowSeconds = 0.4f;
  static constexpr float kHazardImageSeconds = 0.5f;
  static Color LampOn() { return {1, 235.f / 255.f, 4.f / 255.f, 1}; }
  static Color RunningRearLight() { return Color::FromBytes(220, 220, 220, 255); }
  static Color IndicatorImageAtRest() { return Color::FromBytes(255, 155, 0, 255); }

  Renderer* leftSignal = nullptr;
  Renderer* leftSignal2 = nullptr;
  Renderer* rightSignal = nullptr;
  Renderer* rightSignal2 = nullptr;
  Renderer* rearLight = nullptr;
  Renderer* rearLight2 = nullptr;
  int rearLightIndex = 0;
  Material* rlMat = nullptr;
  float intensity = 1;
  VehicleController* carController = nullptr;
  GameObject* leftIndicator = nullptr;
  GameObject* rightIndicator = nullptr;
  GameObject* hazardLights = nullptr;
  Image* leftIndicatorImage = nullptr;
  Image* rightIndicatorImage = nullptr;
  Image* hazardLightsImage = nullptr;
  GameObject* brakeButton = nullptr;
  AudioSource* signal = nullptr;
  bool isPressed = false;
  bool left = false, right = false, hazard = false;
  bool leftCheckOn = false, leftCheckOff = false;
  bool rightCheckOn = false, rightCheckOff = false;
  bool hazardCheckOn = false, hazardCheckOff = false;

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnSerializeView(SerializationStream& stream) override;

  void RearLights();
  void RearLightsMP();
  void LeftIndicatorOn();
  void LeftIndicatorOff();
  void RightIndicatorOn();
  void RightIndicatorOff();
  void HazardLightsOn();
  void HazardLightsOff();
  void LeftOnMP();
  void LeftOffMP();
  void RightOnMP();
  void RightOffMP();
  void HazardOnMP();
  void HazardOffMP();

  // The material a lamp glows with (this car's own instance).
  Material* Lamp(Renderer* lamp) const;
  std::vector<Material*> RearLamps() const;

 private:
  void FindSceneWidgets();
  void GiveLampsOwnMaterials();
  void SetEmissionKeyword(bool on);
  std::vector<Material*> IndicatorLamps() const;
  void Glow(Material* m, Color to);
  void Blink(Material* m, bool click);
  void BlinkImage(Image* image, float seconds);
  void ToRest(Image* image, Color to);
  void SetInteractable(GameObject* button, bool on);
  // Ends this car's blinks (and its button images'); other cars and widgets keep theirs.
  void StopOwnTweens(bool complete, bool withImages);
  void RearTo(Color c);
  void RearLightsFor(bool pedalHeld);
  bool IsOnlineCopy() const;

  bool multiplayer_ = false;
  std::vector<TweenHandle> rearTweens_;
};

}  // namespace trelvona
