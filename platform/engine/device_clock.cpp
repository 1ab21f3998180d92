/*
 * Keeps local wall time as one count of seconds since 1970 and converts it to calendar fields and
 * back. Advancing goes through SetSeconds, which holds the count inside the clock's years, while
 * text goes through Parse, which checks it against the calendar before Set stores it. The time
 * zone matters once, in the constructor, where the machine's local time is read.
 */
#include "platform/engine/device_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace trelvona {

namespace {
using SysSeconds = std::chrono::sys_time<std::chrono::seconds>;

std::chrono::year_month_day CivilDate(const LocalDateTime& t) {
  return std::chrono::year{t.year} / static_cast<unsigned>(t.month) / static_cast<unsigned>(t.day);
}
}  // namespace

// The plain bounds come first because CivilDate casts to unsigned; ok() then settles the month's
// length, so 2024-02-29 passes and 2023-02-29 does not.
bool DeviceClock::IsDate(int year, int month, int day) {
  return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         CivilDate({year, month, day}).ok();
}

DeviceClock::DeviceClock() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  LocalDateTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  seconds_ = ToSeconds(t);
}

double DeviceClock::ToSeconds(const LocalDateTime& t) {
  // A day past the month's end counts on into the next month, as the calendar types do.
  const std::chrono::sys_days day{CivilDate(t)};
  // For 1970-01-02 01:00:00 this is 1 * 86400 + 3600 = 90000.
  return static_cast<double>(day.time_since_epoch().count()) * 86400.0 + t.hour * 3600.0 + t.minute * 60.0 + t.second;
}

LocalDateTime DeviceClock::FromSeconds(double s) {
  using namespace std::chrono;
  // Rounding down rather than towards zero keeps times before 1970 right: -0.5 becomes -1, which
  // is 1969-12-31 23:59:59.
  const SysSeconds at{seconds{static_cast<long long>(std::floor(s))}};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  LocalDateTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(time.hours().count());
  t.minute = static_cast<int>(time.minutes().count());
  t.second = static_cast<int>(time.seconds().count());
  return t;
}

bool DeviceClock::InRange(double seconds) {
  static const double first = ToSeconds({kFirstYear, 1, 1, 0, 0, 0});
  static const double last = ToSeconds({kLastYear, 12, 31, 23, 59, 59});
  return std::isfinite(seconds) && seconds >= first && seconds <= last;
}

void DeviceClock::SetSeconds(double s) {
  static const double first = ToSeconds({kFirstYear, 1, 1, 0, 0, 0});
  static const double last = ToSeconds({kLastYear, 12, 31, 23, 59, 59});
  // Every comparison with NaN is false, so clamp could not hold it; the clock keeps its old time
  // instead. Infinities do end up at the limits.
  if (std::isnan(s)) return;
  seconds_ = std::clamp(s, first, last);
}

std::chrono::system_clock::time_point DeviceClock::SystemTime() const {
  using namespace std::chrono;
  constexpr long long kYear = 366LL * 86400;
  // The limit comes from the clock's own tick, so the conversion back to that tick cannot
  // overflow.
  const long long limit = duration_cast<seconds>(system_clock::duration::max()).count() - kYear;
  double clamped = std::clamp(seconds_, -static_cast<double>(limit), static_cast<double>(limit));
  return system_clock::time_point(duration_cast<system_clock::duration>(seconds(static_cast<long long>(clamped))));
}

LocalDateTime DeviceClock::Now() const { return FromSeconds(seconds_); }

bool DeviceClock::Parse(const std::string& text, LocalDateTime& out) {
  LocalDateTime t;
  char sep = 0;
  // The number of items read tells the forms apart: 3 is a date alone, 6 lacks the seconds and 7
  // is complete.
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &t.year, &t.month, &t.day, &sep, &t.hour, &t.minute,
                      &t.second);
  // The length test turns down 2024-5-1, which also reads as three items.
  if (n == 3 && text.size() == 10) {
    t.hour = t.minute = t.second = 0;
  } else if (n == 7 && (sep == 'T' || sep == ' ')) {
  } else if (n == 6 && (sep == 'T' || sep == ' ')) {
    t.second = 0;
  } else {
    return false;
  }
  if (!IsDate(t.year, t.month, t.day) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 ||
      t.second > 59)
    return false;
  // Written only after the checks, so a false return leaves the caller's value as it was.
  out = t;
  return true;
}

bool DeviceClock::Set(const std::string& isoDateTime) {
  LocalDateTime t;
  if (!Parse(isoDateTime, t)) return false;
  seconds_ = ToSeconds(t);
  return true;
}

std::string LocalDateTime::Format(const std::string& pattern) const {
  std::string out;
  auto two = [](int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return std::string(b);
  };
  for (size_t i = 0; i < pattern.size();) {
    // Tokens are case-sensitive, MM for months and mm for minutes, and other characters are
    // copied: dd.MM.yyyy gives 05.03.2024 for 5 March 2024.
    auto at = [&](const char* tok) { return pattern.compare(i, std::char_traits<char>::length(tok), tok) == 0; };
    if (at("yyyy")) {
      char b[8];
      std::snprintf(b, sizeof b, "%04d", year);
      out += b;
      i += 4;
    } else if (at("MM")) {
      out += two(month);
      i += 2;
    } else if (at("dd")) {
      out += two(day);
      i += 2;
    } else if (at("HH")) {
      out += two(hour);
      i += 2;
    } else if (at("mm")) {
      out += two(minute);
      i += 2;
    } else if (at("ss")) {
      out += two(second);
      i += 2;
    } else
      out += pattern[i++];
  }
  return out;
}

}  // namespace trelvona
