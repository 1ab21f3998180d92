/*
 * Checks the reminder that MobileNotifications schedules when the application quits. Make builds
 * the component with its three labels, the test moves the engine clock and sends quits, and the
 * results are read back from the fixture's notification service. Delivery is driven by hand
 * through Update with chosen times.
 */
#include <chrono>

#include "game/services/mobile_notifications.h"
#include "platform/engine/ui/text.h"
#include "tests/services_game/game_services_fixture.h"

namespace trelvona {
namespace {

class NotificationsTest : public GameServicesFixture {
 protected:
  MobileNotifications* Make(const char* name) {
    GameObject* o = engine.CreateObject(name);
    auto* n = o->AddComponent<MobileNotifications>();
    auto label = [&](const char* child, const char* text) {
      auto* t = engine.CreateObject(child, o)->AddComponent<Text>();
      t->text = text;
      return t;
    };
    n->titleText = label("Title", "Come back");
    // A decoy: the reminder's text is expected to come from the subtitle label, so this word must
    // not appear in it.
    n->bodyText = label("Body", "unused");
    n->subtitleText = label("Subtitle", "Your car is waiting");
    engine.Tick(0.02f);
    return n;
  }
  static std::chrono::system_clock::time_point At(double seconds) {
    // The cast drops fractions of a second.
    return std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<long long>(seconds)));
  }
};

TEST_F(NotificationsTest, EachQuitSchedulesOneReminderAnHourAheadOnTheDefaultChannel) {
  Make("MobileNotifications");
  Make("MobileNotifications (copy)");  // removes itself and schedules nothing
  engine.Tick(0.02f);
  ASSERT_TRUE(engine.clock().Set("2024-03-10T20:15:00"));
  double first = engine.clock().Seconds();
  engine.SendApplicationQuit();
  // The second quit comes ten minutes later, so its reminder is due at first + 4200 while the
  // first stays at first + 3600.
  engine.clock().Advance(600);
  engine.SendApplicationQuit();

  auto scheduled = notify->Scheduled();
  ASSERT_EQ(scheduled.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Notification& n = scheduled[i];
    EXPECT_EQ(n.title, "Come back");
    EXPECT_EQ(n.text, "Your car is waiting");
    EXPECT_EQ(n.smallIcon, "iconID");
    EXPECT_EQ(n.largeIcon, "icon_0");
    EXPECT_EQ(n.channelId, "channel_id");
    EXPECT_EQ(n.fireTime, At(first + 3600 + 600.0 * static_cast<double>(i)));
  }
  ASSERT_EQ(notify->Channels().size(), 1u);
  const NotificationChannel& channel = notify->Channels().at("channel_id");
  EXPECT_EQ(channel.name, "Default Channel");
  EXPECT_EQ(channel.description, "Generic notifications");
  EXPECT_EQ(channel.importance, 3);

  notify->Update(At(first + 3599));
  EXPECT_TRUE(delivered.empty());
  // Exactly on the due time the first reminder goes out; the second still has 600 seconds to wait.
  notify->Update(At(first + 3600));
  EXPECT_EQ(delivered.size(), 1u);
}

}  // namespace
}  // namespace trelvona
