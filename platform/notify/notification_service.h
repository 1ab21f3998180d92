#pragma once
// Local notifications. Channels and scheduled notifications are kept in
// "notifications.json" in the data directory, rewritten on every change. Update(now),
// called once per frame with the device's local clock, delivers every notification whose
// fire time has come, including ones that fell due while the game was not running, and
// removes it from the schedule before delivering, so each is delivered at most once.
// Desktop delivery runs notify-send with an argument vector; tests pass a Deliverer.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/web/process_launcher.h"

namespace trelvona {

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;  // 3 is the default; 4 and above are urgent, 2 and below quiet
};

struct Notification {
  std::int64_t id = 0;  // given by SendNotification
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  std::chrono::system_clock::time_point fireTime;
  std::string channelId;
};

class NotificationService {
 public:
  using Clock = std::chrono::system_clock;
  // Shows one notification; `channel` is null when its channel is not registered.
  using Deliverer = std::function<void(const Notification&, const NotificationChannel* channel)>;

  // A schedule file that cannot be read is set aside as "notifications.json.bad" (and
  // reported) so that nothing in it is overwritten.
  explicit NotificationService(std::string dataDirectory, Deliverer deliver = {});

  // Registering an id again replaces the channel.
  void RegisterNotificationChannel(const NotificationChannel& channel);
  // Schedules `notification` on `channelId`; returns its id.
  std::int64_t SendNotification(Notification notification, const std::string& channelId);
  void CancelAllNotifications();
  void Update(Clock::time_point now);

  std::vector<Notification> Scheduled() const { return scheduled_; }
  const std::map<std::string, NotificationChannel>& Channels() const { return channels_; }
  const std::string& Path() const { return path_; }

  // notify-send's arguments for one notification; a title or text starting with '-' is
  // not taken for an option.
  static std::vector<std::string> DesktopCommand(const Notification& n, const NotificationChannel* channel);

 private:
  void Load();
  void Save() const;
  void DeliverToDesktop(const Notification& n, const NotificationChannel* channel);

  std::string path_;
  Deliverer deliver_;
  ProcessLauncher launcher_;
  std::map<std::string, NotificationChannel> channels_;
  std::vector<Notification> scheduled_;
  std::int64_t nextId_ = 1;
};

}  // namespace trelvona
