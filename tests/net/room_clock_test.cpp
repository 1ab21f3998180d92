// When a client sends its stream, from what the server says about its room's relays.
#include "platform/net/room_clock.h"

#include <gtest/gtest.h>

namespace trelvona {
namespace {

TEST(RoomClockTest, SendsAheadOfTheRelayAllowingForTheTrip) {
  struct Case {
    const char* name;
    double roundTrip, after, ahead, expected;
  };
  // Told at t=10 that the room relays in 30 ms and every 100 ms after.
  const Case cases[] = {
      {"no trip: the relay moment less the margin", 0, 10.0, 0.01, 10.02},
      {"a 40 ms round trip leaves that much earlier", 0.04, 9.9, 0.01, 9.98},
      {"strictly after: the moment itself gives the next one", 0, 10.02, 0.01, 10.12},
      {"many ticks on, still on the room's beat", 0, 15.0, 0.01, 15.02},
      {"a margin wider than the gap to the relay", 0, 10.0, 0.05, 10.08},
  };
  for (const Case& c : cases) {
    RoomClock clock;
    clock.Update(10.0, c.roundTrip, 0.1, 0.03);
    EXPECT_NEAR(clock.NextSend(c.after, c.ahead), c.expected, 1e-9) << c.name;
  }
}

TEST(RoomClockTest, KeepsToTheShortestTripAndIgnoresNonsense) {
  RoomClock clock;
  EXPECT_FALSE(clock.known());
  EXPECT_DOUBLE_EQ(clock.NextSend(3.0, 0.01), 3.0) << "without a clock the stream goes at once";

  // 10 ms each way: the relay is at 10.04 on this clock, so the record leaves at 10.03.
  clock.Update(10.0, 0.02, 0.1, 0.05);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.03, 1e-9);
  // A ping that waited 60 ms at the server before its reply (written at 10.17, 70 ms
  // before the relay at 10.24) measures an 80 ms trip; taking that trip would move the
  // clock 60 ms early.
  clock.Update(10.18, 0.08, 0.1, 0.07);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.03, 0.003);

  // Replies that were held after they were written put the relay late: one such reply
  // moves the clock by only a step, a server that really moved is followed over a few.
  clock.Update(10.3, 0.02, 0.1, 0.05 + 0.03);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.03, 0.005);
  for (int i = 0; i < 20; ++i) clock.Update(10.3 + i * 0.1, 0.02, 0.1, 0.05 + 0.03);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.06, 1e-6);
  // An earlier one is believed at once.
  clock.Update(13.0, 0.02, 0.1, 0.05);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.03, 1e-6);

  for (double bad : {-1.0, 0.0}) clock.Update(11.0, 0.02, bad, 0.01);
  clock.Update(11.0, 0.02, 0.1, -0.5);
  EXPECT_DOUBLE_EQ(clock.interval(), 0.1);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.03, 0.003);

  clock.Reset();
  EXPECT_FALSE(clock.known());
}

TEST(RoomClockTest, RelayPacketsSetThePhaseAndHeldOnesDoNotPullItEarly) {
  RoomClock clock;
  clock.SawRelay(5.0);
  EXPECT_FALSE(clock.known()) << "a relay packet alone gives no room tick";

  // The join reply waited 70 ms in the server's queues: the relay it names (10.03 + 0.07
  // late) reads as 30 ms early on a 100 ms tick, which no later reply could undo.
  clock.Update(10.07, 0, 0.1, 0.03);
  EXPECT_NEAR(clock.NextSend(9.95, 0), 10.0, 1e-6);
  // The first relay packet, at the true relay, replaces it.
  clock.SawRelay(10.23);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.03, 1e-6);
  // The first eight are taken together: one held for 70 ms (looking 30 ms early) is
  // outvoted, and the group's earliest wins.
  for (double t : {10.331, 10.43, 10.60, 10.632, 10.73, 10.83, 10.929}) clock.SawRelay(t);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.029, 1e-6);

  // A packet held on the way moves it later by a fifth of a millisecond.
  clock.SawRelay(11.03);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.0292, 1e-6);
  // One held past half a room tick looks 29 ms early; the next, on time, undoes it.
  clock.SawRelay(11.20);
  clock.SawRelay(11.2294);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.0294, 1e-6);
  // A relay that really moved 20 ms earlier is followed once two packets agree.
  clock.SawRelay(11.3094);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.0294, 1e-6);
  clock.SawRelay(11.4094);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.0094, 1e-6);
  // A few milliseconds earlier is believed at once.
  clock.SawRelay(11.5064);
  EXPECT_NEAR(clock.NextSend(10.0, 0), 10.0064, 1e-6);
  // Ping replies give the round trip only: a 20 ms one leaves that much earlier, and
  // the reply's own idea of the relay moves nothing.
  clock.Update(12.0, 0.02, 0.1, 0.09);
  EXPECT_NEAR(clock.NextSend(9.9, 0), 9.9864, 1e-6);
}

}  // namespace
}  // namespace trelvona
