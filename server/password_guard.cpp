/*
 * Keeps one record of wrong guesses per address and one per room, and turns their counts into
 * times before which no further guess is allowed. Failed adds to both records, WaitFor reports
 * what is left of the later of the two times, and Summary reads and resets the counts since the
 * last report, then drops old records. Times are seconds on the clock the caller passes as `now`.
 */
#include "server/password_guard.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trelvona {

double PasswordGuard::WaitFor(PeerAddress address, const std::string& room, double now) const {
  double until = 0;
  if (auto a = byAddress_.find(address); a != byAddress_.end()) until = a->second.nextAllowed;
  if (auto r = byRoom_.find(room); r != byRoom_.end()) until = std::max(until, r->second.nextAllowed);
  return std::max(0.0, until - now);
}

void PasswordGuard::Fail(Record& r, const Tuning& t, double now) {
  ++r.failures;
  ++r.sinceSummary;
  r.last = now;
  // With free 3 and firstDelay 1, failures one to three cost nothing, and the fourth, fifth and
  // sixth set waits of 1, 2 and 4 seconds, up to maxDelay. The exponent stops growing at 30.
  int over = r.failures - t.free;
  if (over <= 0) return;
  double delay = std::min(t.maxDelay, t.firstDelay * std::exp2(std::min(over - 1, 30)));
  r.nextAllowed = now + delay;
}

void PasswordGuard::Failed(PeerAddress address, const std::string& room, double now) {
  const auto& c = config_.passwords;
  Fail(byAddress_[address], {c.freePerAddress, c.firstDelaySeconds, c.maxDelayPerAddressSeconds}, now);
  Fail(byRoom_[room], {c.freePerRoom, c.firstDelaySeconds, c.maxDelayPerRoomSeconds}, now);
}

template <typename Map>
void PasswordGuard::Forget(Map& records, double now) {
  std::erase_if(records, [&](const auto& entry) {
    const Record& r = entry.second;
    return now - r.last > config_.passwords.forgetAfterSeconds && now >= r.nextAllowed;
  });
}

std::string PasswordGuard::Summary(double now) {
  int wrong = 0, busiest = 0;
  std::vector<std::pair<int, std::string>> rooms;
  for (auto& [address, r] : byAddress_) {
    // Failed adds each guess to both maps, so the total is taken from the addresses alone.
    wrong += r.sinceSummary;
    busiest = std::max(busiest, r.sinceSummary);
    r.sinceSummary = 0;
  }
  for (auto& [name, r] : byRoom_) {
    if (r.sinceSummary > 0) rooms.emplace_back(r.sinceSummary, name);
    r.sinceSummary = 0;
  }
  // Only after the counts were read, or guesses in a dropped record would go unreported.
  Forget(byAddress_, now);
  Forget(byRoom_, now);
  int refused = refusedSinceSummary_;
  refusedSinceSummary_ = 0;
  if (wrong == 0 && refused == 0) return {};
  std::sort(rooms.rbegin(), rooms.rend());
  std::string line = "room service: " + std::to_string(wrong) + " wrong passwords and " + std::to_string(refused) +
                     " guesses refused unchecked in the last " +
                     std::to_string(static_cast<int>(config_.passwords.summarySeconds)) + " s; busiest address " +
                     std::to_string(busiest);
  if (!rooms.empty()) line += "; rooms:";
  for (size_t i = 0; i < rooms.size() && i < 5; ++i)
    line += " \"" + rooms[i].second + "\" " + std::to_string(rooms[i].first);
  if (rooms.size() > 5) line += " and " + std::to_string(rooms.size() - 5) + " more";
  return line;
}

}  // namespace trelvona
