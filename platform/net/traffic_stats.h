#pragma once
// Counts what a client connection sent and received while counting is on.
#include <cstdint>
#include <string>

namespace trelvona {

class TrafficStats {
 public:
  void SetEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  void Reset();
  void CountOut(size_t bytes, bool reliable);
  void CountIn(size_t bytes, bool reliable);
  void CountRecordsOut(size_t n) {
    if (enabled_) recordsOut_ += n;
  }
  void CountRecordIn(bool applied);
  // One line per direction, for the debug log.
  std::string ToText(int pingMs) const;

  uint64_t packetsIn() const { return reliableIn_ + unreliableIn_; }
  uint64_t packetsOut() const { return reliableOut_ + unreliableOut_; }
  uint64_t recordsIn() const { return recordsIn_; }
  uint64_t staleDropped() const { return staleDropped_; }

 private:
  bool enabled_ = false;
  uint64_t reliableOut_ = 0, unreliableOut_ = 0, bytesOut_ = 0;
  uint64_t reliableIn_ = 0, unreliableIn_ = 0, bytesIn_ = 0;
  uint64_t recordsOut_ = 0, recordsIn_ = 0, staleDropped_ = 0;
};

}  // namespace trelvona
