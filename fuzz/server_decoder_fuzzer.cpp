// libFuzzer target: feeds arbitrary packets from several connections into the service,
// with a room, players and an object already in place so deep handlers are reached.
// Every packet is also decoded as a stream message both ways (off msgpack's parser and
// through the tree), and any packet they disagree on is a crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/server_core.h"
#include "server/service_log.h"
#include "tests/net/stream_packet_reference.h"

namespace {
using namespace trelvona;

class NullOutbox : public Outbox {
 public:
  void Send(ClientId to, std::span<const uint8_t> bytes, bool) override {
    sent += bytes.size();
    if (to == 1 && !bytes.empty() && bytes[0] == static_cast<uint8_t>(MsgType::RoomJoined))
      joined.assign(bytes.begin(), bytes.end());
  }
  void Kick(ClientId) override {}
  size_t sent = 0;
  std::vector<uint8_t> joined;  // the room snapshot client 1 got, with its chat token
};

// The chat token at the end of a room snapshot's fixed fields.
std::vector<uint8_t> ChatToken(const std::vector<uint8_t>& joined) {
  WireReader in = WireReader::Parse(joined.data(), joined.size(), WireReader::ClientLimits());
  in.U32();
  in.Bool();
  in.Str(NetLimits::kMaxRoomName);
  in.I32();
  in.Bool();
  in.Bool();
  in.Bool();
  in.Props(NetLimits::kMaxProperties);
  in.Strings(NetLimits::kMaxLobbyKeys, NetLimits::kMaxKey);
  in.I32();
  in.I32();
  in.I32();
  in.Bin(16);
  return in.Bin(NetLimits::kChatTokenBytes);
}

void Feed(ServerCore& core, ClientId c, const WireWriter& w, double now) {
  core.OnReceive(c, w.data(), w.size(), kReliableChannel, now);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    ServiceLog::SetSink([](ServiceLogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  ServerConfig config;
  config.violationsBeforeDisconnect = 1 << 30;
  config.messagesPerSecond = 1e9;
  config.messageBurst = 1e9;
  config.passwords.threads = 0;  // checked as they come: one input, one run
  NullOutbox out;
  ServerCore core(config, out);
  double now = 1;
  for (ClientId c = 1; c <= 3; ++c) core.OnConnect(c, now);
  WireWriter hello(MsgType::Hello);
  hello.U32(kProtocolVersion).Str("fuzz").Str("a");
  Feed(core, 1, hello, now);
  Feed(core, 2, hello, now);
  WireWriter create(MsgType::CreateRoom);
  create.Str("R").I32(12).Bool(true).Bool(true).Props({{"map", true}}).Strings({"map"}).Str("");
  Feed(core, 1, create, now);
  // The chat connection speaks for client 1, so its channel requests reach the room's channel.
  WireWriter chat(MsgType::ChatHello);
  chat.U32(kProtocolVersion).Str("fuzz").Bin(ChatToken(out.joined));
  Feed(core, 3, chat, now);
  WireWriter make(MsgType::Instantiate);
  make.U32(1001).Str("Car").Array(3).F32(0).F32(0).F32(0).Array(4).F32(0).F32(0).F32(0).F32(1).U32(0).Array(0);
  Feed(core, 1, make, now);
  WireWriter join(MsgType::JoinRoom);
  join.Str("R").Str("");
  Feed(core, 2, join, now);
  Feed(core, 2, WireWriter(MsgType::SnapshotDone), now);

  // Input: [sender byte][length byte][packet]... ; the sender's low bits pick the
  // connection and its channel, its top bit runs a tick first.
  size_t i = 0;
  while (i + 2 <= size) {
    uint8_t who = data[i];
    size_t len = data[i + 1];
    i += 2;
    if (len > size - i) len = size - i;
    ClientId c = 1 + (who & 3) % 4;  // 4 is a connection that never said hello
    if (c == 4) core.OnConnect(4, now);
    if (who & 0x80) core.Tick(now += 0.05);
    std::span<const uint8_t> packet(data + i, len);
    std::string error;
    if (StreamReference::ThroughStreamPacket(packet, &error) != StreamReference::ThroughWireReader(packet))
      __builtin_trap();
    core.OnReceive(c, data + i, len, (who & 4) ? kStreamChannel : kReliableChannel, now);
    i += len;
  }
  core.Tick(now + 0.05);
  for (ClientId c = 1; c <= 4; ++c) core.OnDisconnect(c, now + 1);
  core.Tick(now + 100);
  return 0;
}
