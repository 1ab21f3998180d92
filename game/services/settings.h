#pragma once
// The settings panel: driving controls, gas pedal kind, graphics quality, frame-rate cap,
// music, sound, speed unit, traffic, drift handling and the four driver aids. Every choice
// is stored at once and applied at once to the engine, the vehicle settings, the driving
// controls' pedals and the player's car.
#include <vector>

#include "platform/engine/component.h"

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
  Image* steeringWheelIcon = nullptr;
  Image* arrowIcon = nullptr;
  Image* gyroIcon = nullptr;
  Button* gradualGas = nullptr;
  Button* normalGas = nullptr;
  Slider* gradualGasPedal = nullptr;
  Button* normalGasPedal = nullptr;
  Toggle* driftMode = nullptr;
  Toggle* abs = nullptr;
  Toggle* esp = nullptr;
  Toggle* tcs = nullptr;
  Toggle* sH = nullptr;
  Button* ultra = nullptr;
  Button* high = nullptr;
  Button* medium = nullptr;
  Button* low = nullptr;
  Text* ultraText = nullptr;
  Text* highText = nullptr;
  Text* mediumText = nullptr;
  Text* lowText = nullptr;
  Button* fps30 = nullptr;
  Button* fps60 = nullptr;
  Text* fps30Text = nullptr;
  Text* fps60Text = nullptr;
  Button* kmh = nullptr;
  Button* mph = nullptr;
  Text* kmhText = nullptr;
  Text* mphText = nullptr;
  Button* soundOn = nullptr;
  Button* soundOff = nullptr;
  Button* musicOn = nullptr;
  Button* musicOff = nullptr;
  Text* soundOnText = nullptr;
  Text* soundOffText = nullptr;
  Text* musicOnText = nullptr;
  Text* musicOffText = nullptr;
  Toggle* on = nullptr;
  Button* controls = nullptr;
  Button* graphics = nullptr;
  Button* gameplay = nullptr;
  Button* language = nullptr;
  Button* music = nullptr;
  std::vector<GameObject*> mpCars;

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
