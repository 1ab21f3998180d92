#pragma once
// What the service refused and dropped, by reason, and how long records waited for
// their relay: the figures an operator reads from the metrics endpoint.
#include <cstdint>
#include <map>
#include <string>

#include "platform/net/protocol/protocol.h"
#include "server/delay_histogram.h"

namespace trelvona {

struct ServerCounters {
  std::map<std::string, uint64_t> refusals;  // requests answered with a failure code
  std::map<std::string, uint64_t> drops;     // packets and connections let go unanswered
  DelayHistogram relayDelay;                 // from a record's arrival to its relay

  void Refused(NetError code) { ++refusals[Reason(code)]; }
  void Dropped(const char* reason) { ++drops[reason]; }
  // The code as a metric label ("wrong_password").
  static const char* Reason(NetError code);
};

}  // namespace trelvona
