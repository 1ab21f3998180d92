/*
 * Schedules a reminder notification when the game quits, with wording taken from text widgets.
 * Awake() and OnDestroy() manage the single kept instance, and only that instance schedules
 * anything.
 */
#include "game/services/mobile_notifications.h"

#include <chrono>

#include "game/core/keep_first.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"
#include "platform/notify/notification_service.h"

namespace trelvona {

namespace {
// A missing widget gives an empty string, so the notification is still sent.
std::string TextOf(const Text* t) { return t ? t->text : std::string(); }
}  // namespace

void MobileNotifications::Describe(Fields& f) {
  f.field("titleText", titleText);
  f.field("bodyText", bodyText);
  f.field("subtitleText", subtitleText);
}

void MobileNotifications::Awake() { KeepFirstAcrossLoads(*this); }

void MobileNotifications::OnDestroy() { ReleaseKept(*this); }

void MobileNotifications::OnApplicationQuit() {
  // Without this check a second copy present at quit would schedule its own reminder.
  if (engine().Instance<MobileNotifications>() != this) return;
  auto* service = engine().Service<NotificationService>();
  if (!service) return;
  NotificationChannel channel;
  channel.id = kChannelId;
  channel.name = "Default Channel";
  channel.description = "Generic notifications";
  channel.importance = 3;
  // The channel is registered before the notification that names it is sent.
  service->RegisterNotificationChannel(channel);

  Notification n;
  n.title = TextOf(titleText);
  n.text = TextOf(subtitleText);
  n.smallIcon = "iconID";
  n.largeIcon = "icon_0";
  // The device clock counts local wall time; the schedule compares with the same clock.
  auto quitAt = engine().clock().SystemTime();
  // Quitting at 14:30 sets the reminder for 15:30.
  n.fireTime = quitAt + std::chrono::hours(1);
  service->SendNotification(n, kChannelId);
}

}  // namespace trelvona
