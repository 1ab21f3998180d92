#pragma once
// Where the service logic sends its packets; the ENet host in production, a recorder
// in the fuzzer. Keeps the logic free of transport code.
#include <cstdint>
#include <span>

namespace trelvona {

using ClientId = uint32_t;
// Where a connection comes from as the host tells addresses apart (an IPv4 address, or
// the host's number for an IPv6 one); limits per address are kept by it.
using PeerAddress = uint32_t;

class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void Send(ClientId client, std::span<const uint8_t> bytes, bool reliable) = 0;
  virtual void Kick(ClientId client) = 0;
};

}  // namespace trelvona
