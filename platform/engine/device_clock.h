#pragma once
// The device's local clock as the game sees it. It starts at the machine's clock and then
// advances with the frames, so headless runs see simulated time; scripts may set it.
#include <chrono>
#include <cstdint>
#include <string>

namespace trelvona {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::string Format(const std::string& pattern) const;  // yyyy MM dd HH mm ss
};

class DeviceClock {
 public:
  DeviceClock();
  // Seconds since 1970-01-01 00:00 in local wall time (no zone arithmetic in the game).
  double Seconds() const { return seconds_; }
  LocalDateTime Now() const;
  void Advance(double seconds) { SetSeconds(seconds_ + seconds); }
  // "YYYY-MM-DDTHH:MM:SS" (or with a space, or the date alone); false if not such a text.
  bool Set(const std::string& isoDateTime);
  void SetSeconds(double s);
  static bool Parse(const std::string& text, LocalDateTime& out);
  static double ToSeconds(const LocalDateTime& t);
  static LocalDateTime FromSeconds(double s);
  // The clock as a system time point for schedules. Those count nanoseconds and end in
  // 2262, so a clock set later (or earlier than 1678) is held a year inside that range:
  // such dates are all "far in the future" to a schedule, which is what they are.
  std::chrono::system_clock::time_point SystemTime() const;
  // The years the clock keeps; Advance and SetSeconds stay inside them.
  static constexpr int kFirstYear = 1, kLastYear = 9999;
  static bool InRange(double seconds);
  // A day of the calendar inside the clock's years (29 February only in leap years).
  static bool IsDate(int year, int month, int day);

 private:
  double seconds_ = 0;
};

}  // namespace trelvona
