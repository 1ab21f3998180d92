// The device clock's calendar: seconds to dates and back, and which texts are dates.
#include "platform/engine/device_clock.h"

#include <gtest/gtest.h>

#include <string>

namespace trelvona {
namespace {

std::string Text(const LocalDateTime& t) { return t.Format("yyyy-MM-dd HH:mm:ss"); }

TEST(DeviceClock, SecondsAndDatesMeetAtTheCalendarsEdges) {
  struct Case {
    double seconds;
    const char* date;
  };
  // Neighbouring rows pin down leap years: -2203891200 less -2203977600 is 86400, one day from 28
  // February to 1 March 1900, while in 2000 the same 86400 leads from 29 February to 1 March.
  const Case cases[] = {
      {0, "1970-01-01 00:00:00"},
      {-1, "1969-12-31 23:59:59"},
      {-86400, "1969-12-31 00:00:00"},
      {-2203977600, "1900-02-28 00:00:00"},  // 1900 has no 29 February
      {-2203891200, "1900-03-01 00:00:00"},
      {951782400, "2000-02-29 00:00:00"},
      {951868800, "2000-03-01 00:00:00"},
      {1704067199, "2023-12-31 23:59:59"},
      {1704067200, "2024-01-01 00:00:00"},
      {1709251199, "2024-02-29 23:59:59"},
      {1714521599, "2024-04-30 23:59:59"},
      {-62135596800, "0001-01-01 00:00:00"},
      {253402300799, "9999-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(DeviceClock::FromSeconds(c.seconds)), c.date) << c.seconds;
    LocalDateTime t;
    ASSERT_TRUE(DeviceClock::Parse(c.date, t)) << c.date;
    // Exact comparison holds because whole seconds of this size fit a double without rounding.
    EXPECT_EQ(DeviceClock::ToSeconds(t), c.seconds) << c.date;
  }
  // A fraction belongs to the second it falls in, before 1970 as after.
  EXPECT_EQ(Text(DeviceClock::FromSeconds(-0.25)), "1969-12-31 23:59:59");
  // Rounding to nearest would give 00:01:00 here, and cutting -0.25 towards zero would have given
  // 1970 above.
  EXPECT_EQ(Text(DeviceClock::FromSeconds(59.75)), "1970-01-01 00:00:59");
}

TEST(DeviceClock, OnlyDaysOfTheCalendarInsideTheClocksYearsParse) {
  struct Case {
    const char* text;
    bool parses;
  };
  // Either a space or a T may part date from time, but not an X. Hour 24 is refused rather than
  // read as the next midnight, and year 0001 is the first one accepted.
  const Case cases[] = {
      {"2024-02-29", true},           {"2000-02-29T12:00", true},     {"2023-02-29", false},
      {"1900-02-29", false},          {"2023-04-31", false},          {"2023-04-30 23:59:59", true},
      {"2023-12-31T23:59:59", true},  {"2023-13-01", false},          {"2023-00-10", false},
      {"2023-01-00", false},          {"0000-06-01", false},          {"0001-01-01", true},
      {"2023-01-01T24:00:00", false}, {"2023-01-01T23:60:00", false}, {"2023-01-01X10:00:00", false},
  };
  for (const Case& c : cases) {
    LocalDateTime t;
    EXPECT_EQ(DeviceClock::Parse(c.text, t), c.parses) << c.text;
  }
}

TEST(DeviceClock, ADateAfter2262GivesAScheduleTimeInsteadOfOverflowing) {
  DeviceClock clock;
  ASSERT_TRUE(clock.Set("2300-01-01T00:00:00"));
  // A signed 64-bit count of nanoseconds from 1970 runs out in 2262. A wrapped value for 2300
  // would compare lower than the one for 2200, and a value pinned to the very maximum would leave
  // no room for the extra hour.
  auto far = clock.SystemTime();
  ASSERT_TRUE(clock.Set("2200-01-01T00:00:00"));
  EXPECT_GT(far, clock.SystemTime());
  EXPECT_LT(far, far + std::chrono::hours(1)) << "an hour later is still representable";
  // Far more seconds than the calendar holds: the clock must stop in its last year.
  clock.Advance(1e300);
  EXPECT_EQ(clock.Now().year, DeviceClock::kLastYear);
}

}  // namespace
}  // namespace trelvona
