/*
 * Keeps totals of packets, bytes and stream records per direction and formats them as text. The
 * totals grow only while counting is enabled.
 */
#include "platform/net/traffic_stats.h"

namespace trelvona {

void TrafficStats::Reset() {
  // Assigning a fresh object clears the counters but would also switch counting off, so the flag
  // is carried across.
  bool on = enabled_;
  *this = TrafficStats{};
  enabled_ = on;
}

void TrafficStats::CountOut(size_t bytes, bool reliable) {
  if (!enabled_) return;
  (reliable ? reliableOut_ : unreliableOut_)++;
  bytesOut_ += bytes;
}

void TrafficStats::CountIn(size_t bytes, bool reliable) {
  if (!enabled_) return;
  (reliable ? reliableIn_ : unreliableIn_)++;
  bytesIn_ += bytes;
}

void TrafficStats::CountRecordIn(bool applied) {
  if (!enabled_) return;
  // The two counters are disjoint: their sum is the number of records reported here.
  if (applied)
    ++recordsIn_;
  else
    ++staleDropped_;
}

std::string TrafficStats::ToText(int pingMs) const {
  // Switching counting off hides the totals without clearing them.
  if (!enabled_) return "traffic statistics are off";
  return "out: " + std::to_string(reliableOut_) + " reliable + " + std::to_string(unreliableOut_) +
         " unreliable packets, " + std::to_string(bytesOut_) + " bytes, " + std::to_string(recordsOut_) +
         " stream records\n" + "in: " + std::to_string(reliableIn_) + " reliable + " + std::to_string(unreliableIn_) +
         " unreliable packets, " + std::to_string(bytesIn_) + " bytes, " + std::to_string(recordsIn_) +
         " stream records, " + std::to_string(staleDropped_) + " stale dropped\nping: " + std::to_string(pingMs) +
         " ms";
}

}  // namespace trelvona
