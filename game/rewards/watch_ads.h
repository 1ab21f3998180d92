#pragma once
// A button that pays money for a watched rewarded video, then rests for three minutes
// (measured on the device clock from the stored time) showing a countdown.
#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Text;

class WatchAds : public Component {
  TRELVONA_COMPONENT(WatchAds)
 public:
  static constexpr float WaitTime = 180.0f;
  static constexpr int kReward = 4000;

  Ref<Button> watchAdsButton;
  Ref<Text> timeText;
  Ref<Text> watchAdText;
  Ref<Text> moneyText;
  int time = 0;
  // Device-clock seconds of the last paid video; empty until known.
  std::optional<double> lastWatchAdsDate;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  void OnClickButton();
  void UpdateWatchAdsButtonStatus();
  void CustomUpdate();

  // "MM:SS" of the rest still to wait.
  static std::string Countdown(double remaining);

 private:
  double Elapsed() const;
};

}  // namespace trelvona
