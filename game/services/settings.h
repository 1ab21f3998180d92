#pragma once
// The settings panel: driving controls, gas pedal kind, graphics quality, frame-rate cap,
// music, sound, speed unit, traffic, drift handling and the four driver aids. Every choice
// is stored at once and applied at once to the engine, the vehicle settings, the driving
// controls' pedals and the player's car.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Image;
class Slider;
class Text;
class Toggle;
class VehicleSettings;

class Settings : public Component {
  TRELVONA_COMPONENT(Settings)
 public:
  Ref<GameObject> cars;
  Ref<Image> steeringWheelIcon;
  Ref<Image> arrowIcon;
  Ref<Image> gyroIcon;
  Ref<Button> gradualGas;
  Ref<Button> normalGas;
  Ref<Slider> gradualGasPedal;
  Ref<Button> normalGasPedal;
  Ref<Toggle> driftMode;
  Ref<Toggle> abs;
  Ref<Toggle> esp;
  Ref<Toggle> tcs;
  Ref<Toggle> sH;
  Ref<Button> ultra;
  Ref<Button> high;
  Ref<Button> medium;
  Ref<Button> low;
  Ref<Text> ultraText;
  Ref<Text> highText;
  Ref<Text> mediumText;
  Ref<Text> lowText;
  Ref<Button> fps30;
  Ref<Button> fps60;
  Ref<Text> fps30Text;
  Ref<Text> fps60Text;
  Ref<Button> kmh;
  Ref<Button> mph;
  Ref<Text> kmhText;
  Ref<Text> mphText;
  Ref<Button> soundOn;
  Ref<Button> soundOff;
  Ref<Button> musicOn;
  Ref<Button> musicOff;
  Ref<Text> soundOnText;
  Ref<Text> soundOffText;
  Ref<Text> musicOnText;
  Ref<Text> musicOffText;
  Ref<Toggle> on;
  Ref<Button> controls;
  Ref<Button> graphics;
  Ref<Button> gameplay;
  Ref<Button> language;
  Ref<Button> music;
  std::vector<Ref<GameObject>> mpCars;

  void Describe(Fields& f) override;
  void Start() override;

  void ChooseControlType(int type);
  void ChooseGasType(int type);
  void ChooseQualityLevel(int level);
  void ChooseFPS(int fps);
  void Music(int value);
  void Sound(int value);
  void KmhMph(int unit);
  void TrafficOn();
  void DriftMode();
  void ABS();
  void ESP();
  void TCS();
  void SHelper();
  // The tab pressed: its object, or its object's name or path as scene data writes it.
  void ActivateButtonColor(Value button);
  void CheckSettings();

 private:
  VehicleSettings& controllerSettings();
  void SeedMissingDeviceOptions();
  void ShowGasPedals(int gasType);
  void FindCar();
  void ApplyDeviceOptions();
  void LockForDriftLevels();
  bool FindOwnedCar();
  void ApplyDriverAids();
  void StoreAid(Toggle* toggle, std::string_view key);

  VehicleSettings* controllerSettingsInstance = nullptr;
};

}  // namespace trelvona
