#include "platform/net/room_clock.h"

#include <algorithm>
#include <cmath>

namespace trelvona {

void RoomClock::Reset() { *this = RoomClock{}; }

void RoomClock::Update(double now, double roundTrip, double interval, double untilRelay) {
  if (!(interval > 0) || !(untilRelay >= 0) || !(roundTrip >= 0)) return;
  // The round trip of a ping counts its waits in the server's queues as well; the
  // shortest one seen stands for the path, rising slowly so a longer route is followed.
  if (roundTrip > 0)
    bestRoundTrip_ = bestRoundTrip_ < 0 ? roundTrip : std::min(roundTrip, bestRoundTrip_ + kLaterStepSeconds);
  // The relay as seen here, one downward trip late; a reply that waited after it was
  // written puts it later still, never earlier. So an earlier sighting is taken at once
  // and a later one only followed slowly, for a server that really moved.
  double sighting = now + untilRelay;
  if (!known() || std::abs(interval - interval_) > 1e-6) {
    interval_ = interval;
    relaySeen_ = sighting;
    relaysSeen_ = 0;
    return;
  }
  // Relay packets are the relay itself; a reply only tells where it was due.
  if (relaysSeen_ > 0) return;
  double shift = std::remainder(sighting - relaySeen_, interval_);
  relaySeen_ += shift < 0 ? shift : std::min(shift, kLaterStepSeconds);
}

void RoomClock::SawRelay(double now) {
  if (!known()) return;
  if (relaysSeen_ < kFirstRelays) {
    if (relaysSeen_ == 0) relaySeen_ = now;
    firstRelays_[static_cast<size_t>(relaysSeen_++)] = now;
    if (relaysSeen_ == kFirstRelays) SettleFirstRelays();
    return;
  }
  double shift = std::remainder(now - relaySeen_, interval_);
  if (shift >= -kSmallMoveSeconds) {
    relaySeen_ += shift < 0 ? shift : std::min(shift, kRelayLaterStepSeconds);
    jumpTo_ = -1;
    return;
  }
  double target = relaySeen_ + shift;
  if (jumpTo_ >= 0 && std::abs(std::remainder(target - jumpTo_, interval_)) <= kAgreeSeconds) {
    relaySeen_ = target;
    jumpTo_ = -1;
  } else {
    jumpTo_ = target;
  }
}

void RoomClock::SettleFirstRelays() {
  // The packet with the most others within kAgreeSeconds of it, the earliest of its group.
  int bestCount = 0;
  for (double a : firstRelays_) {
    int count = 0;
    double earliest = 0;
    for (double b : firstRelays_) {
      double d = std::remainder(b - a, interval_);
      if (std::abs(d) > kAgreeSeconds) continue;
      ++count;
      earliest = std::min(earliest, d);
    }
    if (count > bestCount) {
      bestCount = count;
      relaySeen_ = a + earliest;
    }
  }
}

double RoomClock::NextSend(double after, double ahead) const {
  if (!known()) return after;
  // The relay seen here is a downward trip late and the record takes the upward one.
  double first = relaySeen_ - std::max(0.0, bestRoundTrip_) - ahead;
  double k = std::floor((after - first) / interval_) + 1;
  return first + k * interval_;
}

}  // namespace trelvona
