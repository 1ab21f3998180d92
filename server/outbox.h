#pragma once
// Where the service logic sends its packets; the ENet host in production, a recorder
// in the fuzzer. Keeps the logic free of transport code.
#include <cstdint>
#include <span>

namespace trelvona {

using ClientId = uint32_t;

class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void Send(ClientId client, std::span<const uint8_t> bytes, bool reliable) = 0;
  virtual void Kick(ClientId client) = 0;
};

}  // namespace trelvona
