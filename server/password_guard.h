#pragma once
// Wrong room passwords, counted per address and per room across connections: after a
// few free guesses each further one waits twice as long as the one before, so neither
// reconnecting nor spreading the guesses over many addresses buys a faster search.
// While a wait runs, a guess is refused without being checked at all.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "server/outbox.h"
#include "server/server_config.h"

namespace trelvona {

class PasswordGuard {
 public:
  explicit PasswordGuard(const ServerConfig& config) : config_(config) {}

  // Seconds until the address may guess the room's password again; 0: it may now.
  double WaitFor(PeerAddress address, const std::string& room, double now) const;
  void Failed(PeerAddress address, const std::string& room, double now);
  void Refused() { ++refusedSinceSummary_; }
  // One line about the wrong guesses since the last summary, empty when there were
  // none; forgets the records that have been quiet long enough.
  std::string Summary(double now);

 private:
  struct Record {
    int failures = 0;
    double nextAllowed = 0;
    double last = 0;
    int sinceSummary = 0;
  };
  struct Tuning {
    int free;
    double firstDelay, maxDelay;
  };
  static void Fail(Record& r, const Tuning& t, double now);
  template <typename Map>
  void Forget(Map& records, double now);

  const ServerConfig& config_;
  std::unordered_map<PeerAddress, Record> byAddress_;
  std::unordered_map<std::string, Record> byRoom_;
  int refusedSinceSummary_ = 0;
};

}  // namespace trelvona
