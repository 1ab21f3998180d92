#pragma once
// Rate limit by tokens: `rate` per second refill, at most `burst` saved up.
#include <algorithm>

namespace trelvona {

class TokenBucket {
 public:
  TokenBucket(double rate = 60, double burst = 120) : rate_(rate), burst_(burst), tokens_(burst) {}
  bool Take(double now, double cost = 1) {
    if (last_ >= 0) tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
    last_ = now;
    if (tokens_ < cost) return false;
    tokens_ -= cost;
    return true;
  }

 private:
  double rate_, burst_, tokens_;
  double last_ = -1;
};

}  // namespace trelvona
