/*
 * Checks that scheduled notifications and channels survive a restart, are delivered once when due,
 * and are not lost when the schedule file cannot be written or parsed. The fixture's Open() builds
 * a service on the same directory each time, so destroying one service and opening another stands
 * for quitting and restarting the game. Time moves only through the values passed to Update(), and
 * deliveries collect in delivered_ across those restarts. The last test needs no fixture, as it
 * only inspects the command line built for the desktop.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/engine/log.h"
#include "platform/notify/notification_service.h"
#include "tests/services/temp_dir.h"

namespace trelvona {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using Clock = NotificationService::Clock;

const NotificationChannel kChannel{"channel_id", "Default Channel", "Generic notifications", 3};

// Delivery goes to a list instead of the desktop.
class NotifyTest : public ::testing::Test {
 protected:
  std::unique_ptr<NotificationService> Open() {
    // The callback holds this and appends to the fixture's list, so a delivery repeated after a
    // reopen shows up as an extra entry.
    return std::make_unique<NotificationService>(
        dir_.path(), [this](const Notification& n, const NotificationChannel* c) {
          // The channel pointer may be null, which gives "on no channel" instead of a name.
          delivered_.push_back(n.title + (c ? " on " + c->name : " on no channel"));
        });
  }
  static Notification Reminder(std::string title, Clock::time_point at) {
    Notification n;
    n.title = std::move(title);
    n.text = "Your car is waiting";
    n.smallIcon = "iconID";
    n.largeIcon = "icon_0";
    n.fireTime = at;
    return n;
  }

  TempDir dir_;
  std::vector<std::string> delivered_;
  // A fixed instant, so offsets such as quit_ + 1h don't depend on when the test runs.
  Clock::time_point quit_ = Clock::time_point(std::chrono::sys_days{std::chrono::year{2024} / 5 / 6}) + 18h;
};

TEST_F(NotifyTest, ScheduleAndChannelsPersistAcrossReopen) {
  {
    auto service = Open();
    service->RegisterNotificationChannel(kChannel);
    service->RegisterNotificationChannel(kChannel);  // registering again replaces it
    service->SendNotification(Reminder("Come back", quit_ + 1h), "channel_id");
    // A second quit 20 minutes after the first: its reminder is due at 1h20, and must be stored
    // beside the first, not replace it.
    service->SendNotification(Reminder("Come back", quit_ + 20min + 1h), "channel_id");
  }
  auto service = Open();
  ASSERT_EQ(service->Channels().size(), 1u);
  const NotificationChannel& c = service->Channels().at("channel_id");
  EXPECT_EQ(c.name, "Default Channel");
  EXPECT_EQ(c.description, "Generic notifications");
  EXPECT_EQ(c.importance, 3);
  auto scheduled = service->Scheduled();
  ASSERT_EQ(scheduled.size(), 2u);  // two quits within an hour: two reminders
  EXPECT_EQ(scheduled[0].title, "Come back");
  EXPECT_EQ(scheduled[0].text, "Your car is waiting");
  EXPECT_EQ(scheduled[0].smallIcon, "iconID");
  EXPECT_EQ(scheduled[0].largeIcon, "icon_0");
  EXPECT_EQ(scheduled[0].channelId, "channel_id");
  EXPECT_EQ(scheduled[0].fireTime, quit_ + 1h);
  // Equal titles and texts don't merge entries; the id tells them apart.
  EXPECT_NE(scheduled[0].id, scheduled[1].id);
  // New ids after a reopen do not collide with stored ones.
  EXPECT_GT(service->SendNotification(Reminder("Third", quit_), "channel_id"), scheduled[1].id);
}

TEST_F(NotifyTest, DueNotificationsAreDeliveredOnceAndNotEarly) {
  auto service = Open();
  service->RegisterNotificationChannel(kChannel);
  // Scheduled out of time order on purpose: the one due at 2h goes in before the one due at 1h,
  // yet delivery must follow the fire time.
  service->SendNotification(Reminder("second", quit_ + 2h), "channel_id");
  service->SendNotification(Reminder("first", quit_ + 1h), "channel_id");
  service->Update(quit_ + 59min);
  EXPECT_TRUE(delivered_.empty());
  // The due time itself counts as due. One second later nothing is delivered again, so the list
  // still has one entry.
  service->Update(quit_ + 1h);
  service->Update(quit_ + 1h + 1s);
  EXPECT_EQ(delivered_, std::vector<std::string>{"first on Default Channel"});
  service->Update(quit_ + 3h);
  EXPECT_EQ(delivered_, (std::vector<std::string>{"first on Default Channel", "second on Default Channel"}));
  EXPECT_TRUE(service->Scheduled().empty());
}

TEST_F(NotifyTest, MissedNotificationIsDeliveredAtTheNextStartAndOnlyThere) {
  {
    auto service = Open();
    service->RegisterNotificationChannel(kChannel);
    service->SendNotification(Reminder("early", quit_ + 1h), "channel_id");
    service->SendNotification(Reminder("late", quit_ + 5h), "channel_id");
  }
  {
    auto service = Open();  // the game comes back two hours later
    // "early" was due at 1h and is overdue by an hour, so it is delivered now; "late" is due at 5h
    // and stays.
    service->Update(quit_ + 2h);
    EXPECT_EQ(delivered_, std::vector<std::string>{"early on Default Channel"});
  }
  auto service = Open();
  // The same moment again after another reopen: the count stays at 1 only if the delivery was also
  // removed from the stored schedule.
  service->Update(quit_ + 2h);
  EXPECT_EQ(delivered_.size(), 1u);
  ASSERT_EQ(service->Scheduled().size(), 1u);
  EXPECT_EQ(service->Scheduled()[0].title, "late");
}

TEST_F(NotifyTest, CancelAllEmptiesTheStoredSchedule) {
  {
    auto service = Open();
    service->SendNotification(Reminder("a", quit_ + 1h), "channel_id");
    service->CancelAllNotifications();
  }
  auto service = Open();
  // An hour past the due time, so a notification that had survived the cancel would be delivered
  // here.
  service->Update(quit_ + 2h);
  EXPECT_TRUE(service->Scheduled().empty());
  EXPECT_TRUE(delivered_.empty());
}

TEST_F(NotifyTest, AScheduleThatCannotBeWrittenLeavesTheLastGoodOneAndNoTemporaryFile) {
  {
    auto service = Open();
    service->SendNotification(Reminder("kept", quit_ + 1h), "channel_id");
  }
  std::string good = dir_.Read("notifications.json");
  // The file size limit applies to a whole process and a lowered hard limit can't normally be
  // raised again, so the failing write happens in a child.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No byte may be written: a full disk, as the file system sees it.
    ::signal(SIGXFSZ, SIG_IGN);
    // A limit of 0 bytes makes writes to files fail. The signal sent along with that would end the
    // child by default, hence it is ignored first.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
    // The child reports through its exit code: 0 if the error was logged, 1 if not. _exit skips
    // destructors, so the child does not delete the directory the parent still checks.
    LogCapture quiet;
    auto service = Open();
    service->SendNotification(Reminder("lost", quit_ + 2h), "channel_id");
    ::_exit(quiet.Contains("cannot write the notification schedule") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have exited normally with 0; death by a signal also counts as a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("notifications.json.tmp")));
  EXPECT_EQ(dir_.Read("notifications.json"), good);
}

TEST_F(NotifyTest, UnreadableScheduleIsSetAsideAndReported) {
  // JSON cut off inside the array, as an interrupted write could leave it.
  dir_.Write("notifications.json", "{\"nextId\": 3, \"scheduled\": [");
  LogCapture log;
  auto service = Open();
  EXPECT_TRUE(service->Scheduled().empty());
  EXPECT_TRUE(log.Contains(dir_.File("notifications.json") + ": unreadable notification schedule"));
  EXPECT_EQ(dir_.Read("notifications.json.bad"), "{\"nextId\": 3, \"scheduled\": [");
  // Sending writes a new schedule; the copy set aside must keep the old bytes.
  service->SendNotification(Reminder("a", quit_), "channel_id");
  EXPECT_EQ(dir_.Read("notifications.json.bad"), "{\"nextId\": 3, \"scheduled\": [");
}

TEST(NotificationServiceTest, DesktopCommandKeepsTextsOutOfOptions) {
  Notification n;
  n.title = "--help";
  n.text = "-u critical";
  auto argv = NotificationService::DesktopCommand(n, &kChannel);
  ASSERT_GE(argv.size(), 3u);
  EXPECT_EQ(argv[0], "notify-send");
  // The "--" ends option parsing, so a title of "--help" or a text starting with "-u" is shown as
  // text and not read as an option.
  EXPECT_EQ(argv[argv.size() - 3], "--");
  EXPECT_EQ(argv[argv.size() - 2], "--help");
  EXPECT_EQ(argv.back(), "-u critical");
  EXPECT_NE(std::find(argv.begin(), argv.end(), "--urgency=normal"), argv.end());
  NotificationChannel urgent = kChannel;
  // Importance 3 gave normal urgency above; 4 gives critical.
  urgent.importance = 4;
  auto loud = NotificationService::DesktopCommand(n, &urgent);
  EXPECT_NE(std::find(loud.begin(), loud.end(), "--urgency=critical"), loud.end());
}

}  // namespace
}  // namespace trelvona
