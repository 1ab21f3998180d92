#include "platform/engine/device_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace trelvona {

namespace {
// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}
}  // namespace

DeviceClock::DeviceClock() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  LocalDateTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  seconds_ = ToSeconds(t);
}

double DeviceClock::ToSeconds(const LocalDateTime& t) {
  return static_cast<double>(DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day))) * 86400.0 +
         t.hour * 3600.0 + t.minute * 60.0 + t.second;
}

LocalDateTime DeviceClock::FromSeconds(double s) {
  long long whole = static_cast<long long>(std::floor(s));
  long long days = whole >= 0 ? whole / 86400 : -((-whole + 86399) / 86400);
  long long rest = whole - days * 86400;
  LocalDateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>((rest % 3600) / 60);
  t.second = static_cast<int>(rest % 60);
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
  if (std::isnan(s)) return;
  seconds_ = std::clamp(s, first, last);
}

std::chrono::system_clock::time_point DeviceClock::SystemTime() const {
  using namespace std::chrono;
  constexpr long long kYear = 366LL * 86400;
  const long long limit = duration_cast<seconds>(system_clock::duration::max()).count() - kYear;
  double clamped = std::clamp(seconds_, -static_cast<double>(limit), static_cast<double>(limit));
  return system_clock::time_point(duration_cast<system_clock::duration>(seconds(static_cast<long long>(clamped))));
}

LocalDateTime DeviceClock::Now() const { return FromSeconds(seconds_); }

bool DeviceClock::Parse(const std::string& text, LocalDateTime& out) {
  LocalDateTime t;
  char sep = 0;
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &t.year, &t.month, &t.day, &sep, &t.hour, &t.minute,
                      &t.second);
  if (n == 3 && text.size() == 10) {
    t.hour = t.minute = t.second = 0;
  } else if (n == 7 && (sep == 'T' || sep == ' ')) {
  } else if (n == 6 && (sep == 'T' || sep == ' ')) {
    t.second = 0;
  } else {
    return false;
  }
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
    return false;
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
    auto at = [&](const char* tok) { return pattern.compare(i, std::char_traits<char>::length(tok), tok) == 0; };
    if (at("yyyy")) { char b[8]; std::snprintf(b, sizeof b, "%04d", year); out += b; i += 4; }
    else if (at("MM")) { out += two(month); i += 2; }
    else if (at("dd")) { out += two(day); i += 2; }
    else if (at("HH")) { out += two(hour); i += 2; }
    else if (at("mm")) { out += two(minute); i += 2; }
    else if (at("ss")) { out += two(second); i += 2; }
    else out += pattern[i++];
  }
  return out;
}

}  // namespace trelvona
