#pragma once
// Delays counted in quarter-millisecond buckets over two alternating windows, so the
// percentiles cover the last one to two windows rather than the whole run. Adding is
// one increment; nothing allocates after construction.
#include <array>
#include <cstddef>
#include <cstdint>

namespace trelvona {

class DelayHistogram {
 public:
  static constexpr double kBucketSeconds = 0.00025;
  static constexpr size_t kBuckets = 2000;  // half a second; later delays count in the last

  explicit DelayHistogram(double windowSeconds = 30) : window_(windowSeconds) {}
  void Add(double seconds, double now);
  // The delay below which the fraction q (0 to 1) of the recent ones fell; 0 when none.
  double Percentile(double q) const;
  uint64_t Total() const { return total_; }

 private:
  void Roll(double now);

  double window_;
  double windowStart_ = 0;
  std::array<std::array<uint32_t, kBuckets>, 2> counts_{};
  size_t current_ = 0;
  uint64_t total_ = 0;
};

}  // namespace trelvona
