#pragma once
// A snapshot of the service's figures, and its text form for a metrics scraper (the
// Prometheus exposition format: one "name{labels} value" line per figure, with HELP
// and TYPE lines before each family).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace trelvona {

struct ServerMetrics {
  double uptimeSeconds = 0;
  bool draining = false;
  size_t rooms = 0, players = 0, keptSeats = 0, connections = 0, handshakesUnderWay = 0, chatChannels = 0;
  uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
  uint64_t recordsIn = 0, recordsRelayed = 0, streamPackets = 0;
  std::map<std::string, uint64_t> refusals, drops;  // by reason
  double relayDelayP50 = 0, relayDelayP99 = 0;      // seconds, over the last half minute or so
  uint64_t relayDelayCount = 0;

  std::string ToPrometheus() const;
};

}  // namespace trelvona
