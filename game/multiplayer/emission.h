#pragma once
// The glow of a car's lamps: indicators and hazard lights blinking, rear lights for
// brake and engine. On an online car the owner streams the switches and the brake, and
// every copy replays them.
#include <vector>

#include "game/multiplayer/network_view.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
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

  Ref<Renderer> leftSignal;
  Ref<Renderer> leftSignal2;
  Ref<Renderer> rightSignal;
  Ref<Renderer> rightSignal2;
  Ref<Renderer> rearLight;
  Ref<Renderer> rearLight2;
  int rearLightIndex = 0;
  Material* rlMat = nullptr;
  float intensity = 1;
  Ref<VehicleController> carController;
  Ref<GameObject> leftIndicator;
  Ref<GameObject> rightIndicator;
  Ref<GameObject> hazardLights;
  Ref<Image> leftIndicatorImage;
  Ref<Image> rightIndicatorImage;
  Ref<Image> hazardLightsImage;
  Ref<GameObject> brakeButton;
  Ref<AudioSource> signal;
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
