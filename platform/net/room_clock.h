#pragma once
// When the room's server relays, as seen on this client's clock. The server says, in
// the join reply and in every ping reply, how long its room tick is and how long until
// the room's next relay, and a relay packet arrives a downward trip after its relay;
// sending `ahead` seconds before the relay's arrival moment gets every record of a room
// into one relay packet per client.
namespace trelvona {

class RoomClock {
 public:
  // `now` is when the server's message arrived, `roundTrip` the latest measured round
  // trip (0 when unknown), `interval` and `untilRelay` the server's figures in seconds.
  void Update(double now, double roundTrip, double interval, double untilRelay);
  // A relay packet arrived at `now`. The first one replaces what the join reply said,
  // which may have waited in the server's queues for longer than half a room tick and
  // so could not be told from an early sighting; from then on the phase comes from relay
  // packets only and ping replies keep just the round trip. An earlier packet moves the
  // clock at once, a later one (held on the way) by a fraction of a millisecond, enough
  // to follow a server whose clock runs slower than this one.
  void SawRelay(double now);
  void Reset();
  bool known() const { return interval_ > 0; }
  double interval() const { return interval_; }
  // The first send moment strictly after `after` that reaches the server `ahead`
  // seconds before one of its relays.
  double NextSend(double after, double ahead) const;

 private:
  static constexpr double kLaterStepSeconds = 0.002;
  double interval_ = 0;
  double relaySeen_ = 0;      // when a relay's news arrives here at the earliest
  double bestRoundTrip_ = -1; // the path's round trip, without the queues
  bool sawRelay_ = false;
  static constexpr double kRelayLaterStepSeconds = 0.0002;
};

}  // namespace trelvona
