/*
 * Estimates percentiles of recent delays: Add lets Roll switch windows when the current one has
 * run out and then counts the delay, while Percentile sums both windows.
 */
#include "server/delay_histogram.h"

#include <algorithm>

namespace trelvona {

void DelayHistogram::Roll(double now) {
  if (now - windowStart_ < window_) return;
  // Two windows gone: nothing recent is left in either, the current one included.
  if (now - windowStart_ >= 2 * window_) counts_[current_].fill(0);
  current_ ^= 1;
  counts_[current_].fill(0);
  windowStart_ = now;
}

void DelayHistogram::Add(double seconds, double now) {
  Roll(now);
  auto bucket = static_cast<size_t>(std::max(0.0, seconds) / kBucketSeconds);
  ++counts_[current_][std::min(bucket, kBuckets - 1)];
  ++total_;
}

double DelayHistogram::Percentile(double q) const {
  uint64_t n = 0;
  for (const auto& window : counts_)
    for (uint32_t c : window) n += c;
  if (n == 0) return 0;
  // Ranks start at 1: for n = 10 and q = 0.5, 4.5 is cut to 4, so the 5th smallest delay is sought
  // and its bucket's upper edge returned.
  auto rank = static_cast<uint64_t>(q * static_cast<double>(n - 1)) + 1;
  uint64_t seen = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    seen += counts_[0][b] + counts_[1][b];
    if (seen >= rank) return static_cast<double>(b + 1) * kBucketSeconds;
  }
  return static_cast<double>(kBuckets) * kBucketSeconds;
}

}  // namespace trelvona
