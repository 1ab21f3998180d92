// The service's relay tick and connection upkeep, driven without a transport: every
// packet the service sends is recorded and decoded here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/server_core.h"
#include "tests/net/loopback_fixture.h"

namespace trelvona {
namespace {

struct RecordingOutbox : Outbox {
  std::vector<std::pair<ClientId, std::vector<uint8_t>>> sent;
  std::vector<ClientId> kicked;
  void Send(ClientId client, std::span<const uint8_t> bytes, bool) override { sent.emplace_back(client, std::vector<uint8_t>(bytes.begin(), bytes.end())); }
  void Kick(ClientId client) override { kicked.push_back(client); }
};

void Feed(ServerCore& core, ClientId c, const WireWriter& w, double now, uint8_t channel = kReliableChannel) {
  core.OnReceive(c, w.data(), w.size(), channel, now);
}

void SayHello(ServerCore& core, ClientId c, double now) {
  WireWriter hello(MsgType::Hello);
  hello.U32(kProtocolVersion).Str("test").Str("p" + std::to_string(c));
  Feed(core, c, hello, now);
}

// Players 1..n seated in one room in order (client c is actor c), each with car c*1000+1.
class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEcho(false, false); }

  void SeatPlayers(int n) {
    for (ClientId c = 1; c <= static_cast<ClientId>(n); ++c) {
      core_->OnConnect(c, now_);
      SayHello(*core_, c, now_);
      if (c == 1) {
        WireWriter create(MsgType::CreateRoom);
        create.Str("R").I32(12).Bool(true).Bool(true).Props({}).Strings({}).Str("");
        Feed(*core_, c, create, now_);
      } else {
        WireWriter join(MsgType::JoinRoom);
        join.Str("R").Str("");
        Feed(*core_, c, join, now_);
      }
      Feed(*core_, c, WireWriter(MsgType::SnapshotDone), now_);
      WireWriter make(MsgType::Instantiate);
      make.U32(View(c)).Str("Car").Array(3).F32(0).F32(0).F32(0).Array(4).F32(0).F32(0).F32(0).F32(1).U32(0).Array(0);
      Feed(*core_, c, make, now_);
    }
    core_->Tick(now_);
    out_.sent.clear();
  }
  static uint32_t View(ClientId c) { return c * NetLimits::kViewsPerActor + 1; }

  // One stream packet from client c holding `seqs.size()` records of `values` floats.
  void Stream(ClientId c, const std::vector<uint32_t>& seqs, int values) {
    WireWriter w(MsgType::Stream);
    for (uint32_t seq : seqs) {
      WireWriter payload;
      for (int i = 0; i < values; ++i) payload.F32(static_cast<float>(seq) + static_cast<float>(i));
      w.Array(4).U32(View(c)).U32(seq).U32(seq).Bin({payload.data(), payload.size()});
    }
    Feed(*core_, c, w, now_, kStreamChannel);
  }

  struct Received {
    int packets = 0;
    size_t largest = 0;
    std::multiset<std::pair<uint32_t, uint32_t>> records;  // view, seq
    bool payloadsIntact = true;
  };
  // Runs a tick and decodes every stream batch it sent, per client.
  std::map<ClientId, Received> Tick() {
    out_.sent.clear();
    core_->Tick(now_ += 0.05);
    std::map<ClientId, Received> got;
    for (const auto& [to, bytes] : out_.sent) {
      WireReader in = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
      if (in.U32() != static_cast<uint8_t>(MsgType::StreamBatch)) continue;
      Received& r = got[to];
      ++r.packets;
      r.largest = std::max(r.largest, bytes.size());
      while (in.ok() && !in.AtEnd()) {
        WireReader rec = in.Array(4);
        uint32_t view = rec.U32();
        rec.U32();
        uint32_t seq = rec.U32();
        std::vector<uint8_t> payload = rec.Bin(NetLimits::kMaxRecordBytes);
        WireReader values = WireReader::Parse(payload.data(), payload.size(), WireReader::PayloadLimits());
        for (float expected = static_cast<float>(seq); !values.AtEnd(); expected += 1)
          r.payloadsIntact = r.payloadsIntact && values.F32() == expected;
        r.records.insert({view, seq});
      }
      EXPECT_TRUE(in.ok()) << in.error();
    }
    return got;
  }

  ServerConfig config_;
  RecordingOutbox out_;
  std::unique_ptr<ServerCore> core_ = std::make_unique<ServerCore>(config_, out_);
  double now_ = 1;
};

TEST_F(RelayTest, EachPlayerGetsEveryOtherRecordOnceInPacketsUnderTheBudget) {
  struct Case {
    const char* name;
    int players, values, recordsPerOwner, packetsEach;
  };
  // 11 records of 30 floats (~165 bytes each) do not fit one 1200-byte packet.
  const Case cases[] = {
      {"two players, small records", 2, 10, 1, 1},
      {"full room, small records", 12, 10, 1, 1},
      {"two records per owner in one tick", 4, 10, 2, 1},
      {"full room, large records", 12, 30, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_ = std::make_unique<ServerCore>(config_, out_);
    SeatPlayers(c.players);
    // Three rounds: buffers reused from one tick must carry nothing into the next.
    for (uint32_t round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::multiset<std::pair<uint32_t, uint32_t>> all;
      for (ClientId p = 1; p <= static_cast<ClientId>(c.players); ++p) {
        std::vector<uint32_t> seqs;
        for (int k = 0; k < c.recordsPerOwner; ++k) seqs.push_back(round * 10 + static_cast<uint32_t>(k) + 1);
        Stream(p, seqs, c.values);
        for (uint32_t s : seqs) all.insert({View(p), s});
      }
      auto got = Tick();
      ASSERT_EQ(got.size(), static_cast<size_t>(c.players));
      for (auto& [client, r] : got) {
        auto expected = all;
        for (uint32_t s = round * 10 + 1; s <= round * 10 + static_cast<uint32_t>(c.recordsPerOwner); ++s)
          expected.erase(expected.find({View(client), s}));
        EXPECT_EQ(r.records, expected) << "client " << client;
        EXPECT_EQ(r.packets, c.packetsEach) << "client " << client;
        EXPECT_LE(r.largest, NetLimits::kStreamPacketBudget) << "client " << client;
        EXPECT_TRUE(r.payloadsIntact) << "client " << client;
      }
      EXPECT_TRUE(Tick().empty()) << "a tick without new records sends no stream";
    }
  }
}

TEST_F(RelayTest, OnlyConnectionsSilentPastTheHelloTimeoutAreDropped) {
  config_.helloTimeoutSeconds = 5;
  core_ = std::make_unique<ServerCore>(config_, out_);
  const double t0 = now_;
  core_->OnConnect(1, t0);  // never says hello
  core_->OnConnect(2, t0);
  SayHello(*core_, 2, t0);
  core_->OnConnect(3, t0 + 3);  // never says hello, came later
  core_->OnConnect(4, t0);      // leaves, and the same id comes back later
  core_->OnDisconnect(4, t0 + 1);
  core_->OnConnect(4, t0 + 4);

  struct Step {
    double at;
    std::vector<ClientId> kickedSoFar;
  };
  const Step steps[] = {{4.9, {}}, {5.5, {1}}, {8.5, {1, 3}}, {9.5, {1, 3, 4}}, {30, {1, 3, 4}}};
  for (const Step& s : steps) {
    core_->Tick(t0 + s.at);
    EXPECT_EQ(out_.kicked, s.kickedSoFar) << "at " << s.at << " s";
  }
}

// A server that reads its socket only twice per tick, as it does with many players.
class TickBatchingServerTest : public LoopbackFixture {
 protected:
  void SetUp() override {
    ServerConfig c = TestConfig();
    c.tickBatchingPeers = 1;
    StartServer(c);
  }
};

TEST_F(TickBatchingServerTest, RoomsFormAndStreamsArriveInOrder) {
  auto [po, pc] = TwoInRoom("Batched", "Owner", "Copy1");
  ASSERT_TRUE(pc->client.InRoom());
  TestPlayer& owner = *po;
  TestPlayer& copy = *pc;
  int view = owner.client.Instantiate("Passat", {}, {});
  ASSERT_TRUE(PumpUntil([&] { return copy.client.Object(view) != nullptr; }));

  int written = 0;
  owner.client.SetStreamHandler(view, [&](SerializationStream& s) { s.SendNext(NetValue(static_cast<float>(++written))); });
  std::vector<float> seen;
  copy.client.SetStreamHandler(view, [&](SerializationStream& s) { seen.push_back(s.ReceiveNext().AsFloat()); });
  ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 5; }));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "no record applied twice";

  owner.client.SetLocalPlayerProperties({{"R", 0.25f}});
  EXPECT_TRUE(PumpUntil([&] { return copy.client.Player(1)->customProperties.Has("R"); }));
}

}  // namespace
}  // namespace trelvona
