/*
 * Keeps a schedule of local notifications on disk and hands over those that are due. The
 * constructor loads channels and schedule from a JSON file; registering, sending and cancelling
 * change the members in memory and then rewrite the whole file through Save. Update splits off the
 * due entries, saves what remains, then delivers in order of fire time, through the given
 * deliverer or else a desktop command.
 */
#include "platform/notify/notification_service.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/log.h"

namespace trelvona {
namespace {

using nlohmann::json;

// Fire times are stored as whole milliseconds since the epoch, so a finer part is lost over a save
// and load.
std::int64_t ToMs(NotificationService::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

NotificationService::Clock::time_point FromMs(std::int64_t ms) {
  return NotificationService::Clock::time_point(
      std::chrono::duration_cast<NotificationService::Clock::duration>(std::chrono::milliseconds(ms)));
}

}  // namespace

NotificationService::NotificationService(std::string dataDirectory, Deliverer deliver)
    : path_((std::filesystem::path(dataDirectory) / "notifications.json").string()), deliver_(std::move(deliver)) {
  // A failure does not throw here: without the directory Load finds no file, and Save reports that
  // it cannot write.
  std::error_code ec;
  std::filesystem::create_directories(dataDirectory, ec);
  Load();
}

void NotificationService::Load() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;  // no schedule yet
  try {
    json doc = json::parse(in);
    nextId_ = doc.at("nextId").get<std::int64_t>();
    for (const json& c : doc.at("channels")) {
      NotificationChannel channel{c.at("id").get<std::string>(), c.at("name").get<std::string>(),
                                  c.at("description").get<std::string>(), c.at("importance").get<int>()};
      channels_[channel.id] = channel;
    }
    for (const json& s : doc.at("scheduled")) {
      Notification n;
      n.id = s.at("id").get<std::int64_t>();
      n.title = s.at("title").get<std::string>();
      n.text = s.at("text").get<std::string>();
      n.smallIcon = s.at("smallIcon").get<std::string>();
      n.largeIcon = s.at("largeIcon").get<std::string>();
      n.fireTime = FromMs(s.at("fireTimeMs").get<std::int64_t>());
      n.channelId = s.at("channelId").get<std::string>();
      scheduled_.push_back(std::move(n));
      // Keeps new ids clear of loaded ones even if the stored counter lags: nextId 3 with a
      // scheduled id 7 becomes 8.
      nextId_ = std::max(nextId_, scheduled_.back().id + 1);
    }
  } catch (const json::exception& e) {
    // Missing or mistyped fields land here as well as broken JSON, possibly after some entries
    // were already taken in, so the partial state is dropped.
    channels_.clear();
    scheduled_.clear();
    nextId_ = 1;
    // Closed before the rename because some platforms refuse to rename an open file.
    in.close();
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".bad", ec);
    Log::Error(path_ + ": unreadable notification schedule (" + e.what() + "); kept as " + path_ +
               ".bad, starting with an empty schedule");
  }
}

void NotificationService::Save() const {
  json channels = json::array();
  for (const auto& [id, c] : channels_) {
    channels.push_back({{"id", c.id}, {"name", c.name}, {"description", c.description}, {"importance", c.importance}});
  }
  json scheduled = json::array();
  for (const Notification& n : scheduled_) {
    scheduled.push_back({{"id", n.id},
                         {"title", n.title},
                         {"text", n.text},
                         {"smallIcon", n.smallIcon},
                         {"largeIcon", n.largeIcon},
                         {"fireTimeMs", ToMs(n.fireTime)},
                         {"channelId", n.channelId}});
  }
  json doc{{"nextId", nextId_}, {"channels", channels}, {"scheduled", scheduled}};
  // Written beside and renamed over, so a crash mid-write never leaves half a schedule.
  std::string tmp = path_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // With the replace handler, invalid UTF-8 in a title or text is written as a replacement
    // character; the default handler would throw out of Save.
    out << doc.dump(2, ' ', false, json::error_handler_t::replace);
    // Closing flushes the buffer, so a write that fails only at that point is still caught by the
    // check below.
    out.close();
    if (!out) {
      // A full disk leaves a short or empty file; the schedule in place stays the last good one.
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      Log::Error(tmp + ": cannot write the notification schedule; " + path_ + " keeps the previous one");
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path_, ec);
  if (ec) {
    // Logged before the cleanup, because remove overwrites ec.
    Log::Error(path_ + ": cannot replace the notification schedule: " + ec.message());
    std::filesystem::remove(tmp, ec);
  }
}

void NotificationService::RegisterNotificationChannel(const NotificationChannel& channel) {
  channels_[channel.id] = channel;
  Save();
}

std::int64_t NotificationService::SendNotification(Notification notification, const std::string& channelId) {
  // An id set by the caller is overwritten. The counter is saved along with the schedule, so ids
  // keep rising across restarts.
  notification.id = nextId_++;
  notification.channelId = channelId;
  scheduled_.push_back(std::move(notification));
  Save();
  return scheduled_.back().id;
}

void NotificationService::CancelAllNotifications() {
  scheduled_.clear();
  Save();
}

void NotificationService::Update(Clock::time_point now) {
  launcher_.Reap();
  std::vector<Notification> due;
  // Entries still waiting move to the front in their old order, due ones to the back. A fire time
  // equal to now counts as due.
  auto firstDue = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                        [now](const Notification& n) { return n.fireTime > now; });
  if (firstDue == scheduled_.end()) return;
  due.assign(std::make_move_iterator(firstDue), std::make_move_iterator(scheduled_.end()));
  scheduled_.erase(firstDue, scheduled_.end());
  Save();
  // Equal fire times go by id, which is the order of sending: ids 1, 2, 3 firing at 5, 3, 3 are
  // delivered as 2, 3, 1.
  std::sort(due.begin(), due.end(), [](const Notification& a, const Notification& b) {
    return a.fireTime != b.fireTime ? a.fireTime < b.fireTime : a.id < b.id;
  });
  // The loop walks its own vector, so a deliverer that schedules or cancels notifications does not
  // disturb it.
  for (const Notification& n : due) {
    auto it = channels_.find(n.channelId);
    const NotificationChannel* channel = it == channels_.end() ? nullptr : &it->second;
    if (deliver_) {
      deliver_(n, channel);
    } else {
      DeliverToDesktop(n, channel);
    }
  }
}

std::vector<std::string> NotificationService::DesktopCommand(const Notification& n,
                                                             const NotificationChannel* channel) {
  // An unregistered channel counts as importance 3 and gives "normal".
  int importance = channel ? channel->importance : 3;
  std::string urgency = importance >= 4 ? "critical" : importance <= 2 ? "low" : "normal";
  std::vector<std::string> argv{"notify-send", "--app-name=Trelvona", "--urgency=" + urgency};
  if (channel) argv.push_back("--category=" + channel->id);
  argv.push_back("--");
  argv.push_back(n.title);
  argv.push_back(n.text);
  return argv;
}

void NotificationService::DeliverToDesktop(const Notification& n, const NotificationChannel* channel) {
  // The entry has already left the schedule, so a failed launch is logged and not tried again.
  if (!launcher_.Launch(DesktopCommand(n, channel))) {
    Log::Warning("notification could not be shown on the desktop");
  }
}

}  // namespace trelvona
