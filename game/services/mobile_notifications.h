#pragma once
// Reminds the player to come back: each quit schedules one local notification an hour
// ahead. Lives for the whole run; a copy in a later scene removes itself.
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class MobileNotifications : public Component {
  TRELVONA_COMPONENT(MobileNotifications)
 public:
  static MobileNotifications* obje(Engine& engine) { return engine.Instance<MobileNotifications>(); }
  static constexpr const char* kChannelId = "channel_id";

  Ref<Text> titleText;
  Ref<Text> bodyText;  // kept for the scene's wording; the notification has no body
  Ref<Text> subtitleText;

  void Describe(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
};

}  // namespace trelvona
