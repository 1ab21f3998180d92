#pragma once
// A hand-driven ENet connection for hostile tests: sends whatever bytes it is given,
// including ones no real client would.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/protocol/wire_writer.h"

struct _ENetHost;
struct _ENetPeer;

namespace trelvona {

class RawPeer {
 public:
  RawPeer();
  ~RawPeer();
  bool Connect(uint16_t port, int timeoutMs = 2000);
  bool Hello(const std::string& nick, uint32_t version = kProtocolVersion);
  void SendBytes(std::span<const uint8_t> bytes, bool reliable = true);
  void Send(const WireWriter& w, bool reliable = true) { SendBytes({w.data(), w.size()}, reliable); }
  // Packets received within the time, each as raw bytes.
  std::vector<std::vector<uint8_t>> Receive(int ms);
  // Waits for a packet whose first value is `type`.
  bool WaitFor(MsgType type, int ms, std::vector<uint8_t>* out = nullptr);
  bool disconnected() const { return disconnected_; }

 private:
  _ENetHost* host_ = nullptr;
  _ENetPeer* peer_ = nullptr;
  bool disconnected_ = false;
};

}  // namespace trelvona
