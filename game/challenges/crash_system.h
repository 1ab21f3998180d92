#pragma once
// The losing rule of parking levels: each new collision with a "collider" counts as a
// crash; the third fails the level, stops the car and opens the failure panel with the
// reason. The message line says at the start that three crashes fail the level, and
// after each crash how many there were.
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;
class VehicleController;

class CrashSystem : public Component {
  TRELVONA_COMPONENT(CrashSystem)
 public:
  Ref<GameObject> FailedCanvas;
  Ref<GameObject> bgImage;
  int crashCount = 0;
  Ref<Text> crashCountText;
  Ref<VehicleController> carController;
  Ref<Text> crashMessage;  // shown for a moment at the start and after each crash

  static constexpr int kCrashLimit = 3;
  // Crashes of the first half second (the car settling on its spawn) are forgotten.
  static constexpr float kGraceSeconds = 0.5f;
  static constexpr float kMessageSeconds = 2.5f;
  static std::string CrashMessage(int crashes);

  void Describe(Fields& f) override;
  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;

  void Crash();

 private:
  void CountCrash(const Collision& collision, std::string_view family, bool night);
  void ShowCount();
  void ShowMessage(const std::string& text);
  int messageSerial_ = 0;
};

}  // namespace trelvona
