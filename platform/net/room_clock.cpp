#include "platform/net/room_clock.h"

#include <algorithm>
#include <cmath>

namespace trelvona {

void RoomClock::Reset() { *this = RoomClock{}; }

void RoomClock::Update(double now, double roundTrip, double interval, double untilRelay) {
  if (!(interval > 0) || !(untilRelay >= 0) || !(roundTrip >= 0)) return;
  // The round trip of a ping counts its waits in the server's queues as well; the
  // shortest one seen stands for the path, rising slowly so a longer route is followed.
  if (roundTrip > 0) bestRoundTrip_ = bestRoundTrip_ < 0 ? roundTrip : std::min(roundTrip, bestRoundTrip_ + kLaterStepSeconds);
  // The relay as seen here, one downward trip late; a reply that waited after it was
  // written puts it later still, never earlier. So an earlier sighting is taken at once
  // and a later one only followed slowly, for a server that really moved.
  double sighting = now + untilRelay;
  if (!known() || std::abs(interval - interval_) > 1e-6) {
    interval_ = interval;
    relaySeen_ = sighting;
    sawRelay_ = false;
    return;
  }
  // Relay packets are the relay itself; a reply only tells where it was due.
  if (sawRelay_) return;
  double shift = std::remainder(sighting - relaySeen_, interval_);
  relaySeen_ += shift < 0 ? shift : std::min(shift, kLaterStepSeconds);
}

void RoomClock::SawRelay(double now) {
  if (!known()) return;
  double shift = std::remainder(now - relaySeen_, interval_);
  relaySeen_ += !sawRelay_ || shift < 0 ? shift : std::min(shift, kRelayLaterStepSeconds);
  sawRelay_ = true;
}

double RoomClock::NextSend(double after, double ahead) const {
  if (!known()) return after;
  // The relay seen here is a downward trip late and the record takes the upward one.
  double first = relaySeen_ - std::max(0.0, bestRoundTrip_) - ahead;
  double k = std::floor((after - first) / interval_) + 1;
  return first + k * interval_;
}

}  // namespace trelvona
