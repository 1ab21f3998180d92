#pragma once
// When the room's server relays, as seen on this client's clock. The server says, in
// the join reply and in every ping reply, how long its room tick is and how long until
// the room's next relay, and a relay packet arrives a downward trip after its relay;
// sending `ahead` seconds before the relay's arrival moment gets every record of a room
// into one relay packet per client.
#include <array>

namespace trelvona {

class RoomClock {
 public:
  // How long before the room's relay a record should reach the server: one frame of the
  // game at 60 per second, since the stream is sent from the frame after the moment is due.
  static constexpr double kSendAheadSeconds = 0.02;

  // `now` is when the server's message arrived, `roundTrip` the latest measured round
  // trip (0 when unknown), `interval` and `untilRelay` the server's figures in seconds.
  void Update(double now, double roundTrip, double interval, double untilRelay);
  // A relay packet arrived at `now`. From the first one on, the phase comes from relay
  // packets only and ping replies keep just the round trip: the join reply may have
  // waited in the server's queues for longer than half a room tick, which no later reply
  // could undo. A packet that a busy moment held for more than half a room tick looks
  // early, so the first few packets are taken together (the largest group that agrees
  // wins, at its earliest), and later an earlier packet moves the clock at once only by
  // a little, by more only when the next packet agrees. A later packet (held on the
  // way) moves it by a fraction of a millisecond, enough to follow a server whose clock
  // runs slower than this one.
  void SawRelay(double now);
  void Reset();
  bool known() const { return interval_ > 0; }
  double interval() const { return interval_; }
  // The first send moment strictly after `after` that reaches the server `ahead`
  // seconds before one of its relays.
  double NextSend(double after, double ahead) const;

 private:
  static constexpr double kLaterStepSeconds = 0.002;
  static constexpr double kRelayLaterStepSeconds = 0.0002;
  static constexpr int kFirstRelays = 8;
  static constexpr double kAgreeSeconds = 0.005;
  static constexpr double kSmallMoveSeconds = 0.01;
  void SettleFirstRelays();

  double interval_ = 0;
  double relaySeen_ = 0;       // when a relay's news arrives here at the earliest
  double bestRoundTrip_ = -1;  // the path's round trip, without the queues
  std::array<double, kFirstRelays> firstRelays_{};
  int relaysSeen_ = 0;  // counts up to kFirstRelays
  double jumpTo_ = -1;  // a large earlier move waiting for the next packet, or -1
};

}  // namespace trelvona
