#pragma once
// The vehicle package's global settings of one running game: which controls drive the
// player's car, the speed unit, the handling preset and the tilt sensitivity. One per
// engine, kept across scene loads.
namespace trelvona {

class Engine;

class VehicleSettings {
 public:
  enum class ControllerType { Mobile, Other };
  // Mobile controller kinds.
  static constexpr int kTouchScreen = 0, kGyro = 1, kSteeringWheel = 2, kJoystick = 3;
  static constexpr int kKmh = 0, kMph = 1;

  explicit VehicleSettings(Engine& engine) : engine_(engine) {}
  // The settings of this engine, made on first use.
  static VehicleSettings& For(Engine& engine);

  ControllerType controllerType() const { return controllerType_; }
  int mobileController() const { return mobileController_; }
  // Changing either tells the registry's main-controller-changed listeners.
  void SetControllerType(ControllerType type);
  void SetMobileController(int kind);

  int units = kKmh;
  int behaviourPreset = 0;  // 0 normal, 2 drift handling
  float gyroSensitivity = 2.5f;

 private:
  Engine& engine_;
  ControllerType controllerType_ = ControllerType::Mobile;
  int mobileController_ = kTouchScreen;
};

}  // namespace trelvona
