// The service's relay tick and connection upkeep, driven without a transport: every
// packet the service sends is recorded and decoded here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/net/protocol/room_messages.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/server_core.h"
#include "tests/net/loopback_fixture.h"
#include "tests/net/raw_peer.h"

namespace trelvona {
namespace {

struct RecordingOutbox : Outbox {
  std::vector<std::pair<ClientId, std::vector<uint8_t>>> sent;
  std::vector<ClientId> kicked;
  void Send(ClientId client, std::span<const uint8_t> bytes, bool) override {
    sent.emplace_back(client, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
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
  // Runs one room tick's worth of service ticks and decodes every stream batch they
  // sent, per client.
  std::map<ClientId, Received> Tick() {
    out_.sent.clear();
    for (int i = 0; i < config_.tickRate / config_.roomTickRate; ++i) core_->Tick(now_ += 1.0 / config_.tickRate);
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
  config_.roomTickRate = config_.tickRate;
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

// The room clock a join reply or a ping reply ends with: tick length and time to the
// room's next relay, both in microseconds.
std::pair<uint32_t, uint32_t> ClockAtEnd(WireReader& in) {
  uint32_t interval = in.U32();
  uint32_t until = in.U32();
  EXPECT_TRUE(in.ok()) << in.error();
  EXPECT_TRUE(in.AtEnd());
  return {interval, until};
}

std::pair<uint32_t, uint32_t> JoinReplyClock(const std::vector<uint8_t>& bytes) {
  WireReader in = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
  in.U32();
  msg::RoomJoined reply = msg::RoomJoined::Read(in);
  EXPECT_TRUE(in.ok()) << in.error();
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(reply.hasClock);
  return {reply.tickMicros, reply.untilRelayMicros};
}

TEST_F(RelayTest, RelayingEveryTickARoundGoesOutWhenItsOwnersHaveAllWritten) {
  config_.roomTickRate = config_.tickRate;
  core_ = std::make_unique<ServerCore>(config_, out_);
  SeatPlayers(3);
  const double tick = 1.0 / config_.tickRate;
  // Stream packets per client since the last look, and the records they held.
  auto relayed = [&] {
    std::map<ClientId, std::pair<int, int>> got;
    for (const auto& [to, bytes] : out_.sent) {
      WireReader in = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
      if (in.U32() != static_cast<uint32_t>(MsgType::StreamBatch)) continue;
      ++got[to].first;
      while (in.ok() && !in.AtEnd()) {
        in.Array(4);
        ++got[to].second;
      }
    }
    out_.sent.clear();
    return got;
  };
  using Got = std::map<ClientId, std::pair<int, int>>;
  // The first round has no last one to compare with: it goes once it waited.
  for (ClientId c : {1u, 2u, 3u}) Stream(c, {1}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_), 0u);
  core_->Tick(now_ += tick);
  EXPECT_EQ(relayed(), (Got{{1, {1, 2}}, {2, {1, 2}}, {3, {1, 2}}}));

  // The next goes the moment its last owner's record is read, even between ticks, in
  // one packet per client however the tick fell between the sends.
  now_ += tick / 4;
  Stream(1, {2}, 1);
  Stream(2, {2}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_), 0u);
  core_->Tick(now_ += tick / 4);
  EXPECT_TRUE(relayed().empty()) << "a tick alone does not cut the round";
  Stream(3, {2}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_ += tick / 8), 3u);
  EXPECT_EQ(relayed(), (Got{{1, {1, 2}}, {2, {1, 2}}, {3, {1, 2}}}));

  // An owner who stopped writing holds a round up only for the relay wait; the round
  // after that is complete without it.
  const double wait = config_.relayWaitMs / 1000.0;
  Stream(1, {3}, 1);
  Stream(2, {3}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_ += wait / 2), 0u);
  EXPECT_EQ(core_->RelayBetweenTicks(now_ += wait / 2), 3u);
  EXPECT_EQ(relayed(), (Got{{1, {1, 1}}, {2, {1, 1}}, {3, {1, 2}}}));
  Stream(1, {4}, 1);
  Stream(2, {4}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_ += tick / 8), 3u);

  // An owner who leaves the room while the round waits for it holds it up no longer.
  Stream(2, {5}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_ += tick / 8), 0u);
  Feed(*core_, 1, WireWriter(MsgType::LeaveRoom), now_);
  out_.sent.clear();
  EXPECT_EQ(core_->RelayBetweenTicks(now_ += tick / 16), 1u) << "player 3 gets player 2's record at once";
  EXPECT_EQ(relayed(), (Got{{3, {1, 1}}}));
}

TEST_F(RelayTest, EachRoomRelaysOncePerRoomTickAtTheMomentItsPlayersAreTold) {
  config_.roomTickRate = 10;
  core_ = std::make_unique<ServerCore>(config_, out_);
  const double tick = 1.0 / config_.tickRate;
  now_ += tick / 3;  // joins fall between ticks
  struct Joined {
    ClientId client;
    int actor;
    double at;
    uint32_t interval, until;
  };
  std::vector<Joined> joined;
  // Four rooms of two: the first three take one slot each, the fourth shares the first's.
  for (int room = 0; room < 4; ++room) {
    for (int actor = 1; actor <= 2; ++actor) {
      auto c = static_cast<ClientId>(room * 10 + actor);
      out_.sent.clear();
      core_->OnConnect(c, now_);
      SayHello(*core_, c, now_);
      WireWriter join(MsgType::JoinOrCreate);
      join.Str("R" + std::to_string(room)).I32(12).Bool(true).Bool(true).Props({}).Strings({}).Str("");
      Feed(*core_, c, join, now_);
      for (const auto& [to, bytes] : out_.sent)
        if (bytes.size() > 1 && bytes[0] == static_cast<uint8_t>(MsgType::RoomJoined)) {
          auto [interval, until] = JoinReplyClock(bytes);
          joined.push_back({c, actor, now_, interval, until});
        }
      Feed(*core_, c, WireWriter(MsgType::SnapshotDone), now_);
      WireWriter make(MsgType::Instantiate);
      make.U32(static_cast<uint32_t>(actor) * NetLimits::kViewsPerActor + 1).Str("Car").Array(3).F32(0).F32(0).F32(0);
      make.Array(4).F32(0).F32(0).F32(0).F32(1).U32(0).Array(0);
      Feed(*core_, c, make, now_);
    }
  }
  ASSERT_EQ(joined.size(), 8u);
  std::set<uint32_t> untils;
  for (const Joined& j : joined) {
    EXPECT_EQ(j.interval, 100000u) << "client " << j.client;
    untils.insert(j.until);
  }
  EXPECT_EQ(untils.size(), 3u) << "three rooms on three ticks, the fourth beside the first";
  EXPECT_EQ(joined[0].until, joined[6].until);

  // Every owner writes once, just before the relay it was told of (as a client on the
  // room clock does); each player's one packet must leave on that tick.
  std::map<ClientId, std::vector<double>> batchesAt;
  double due = std::ceil(now_ / tick) * tick;
  for (int i = 0; i < 6; ++i, due += tick) {
    for (const Joined& j : joined) {
      if (std::abs(j.at + j.until / 1e6 - due) > 1e-5) continue;
      WireWriter w(MsgType::Stream);
      w.Array(4).U32(static_cast<uint32_t>(j.actor) * NetLimits::kViewsPerActor + 1).U32(1).U32(1).Bin({});
      Feed(*core_, j.client, w, due - tick / 10, kStreamChannel);
    }
    out_.sent.clear();
    core_->Tick(due);
    for (const auto& [to, bytes] : out_.sent)
      if (bytes.size() > 1 && bytes[0] == static_cast<uint8_t>(MsgType::StreamBatch)) batchesAt[to].push_back(due);
  }
  for (const Joined& j : joined) {
    ASSERT_EQ(batchesAt[j.client].size(), 1u) << "client " << j.client;
    EXPECT_NEAR(batchesAt[j.client][0], j.at + j.until / 1e6, 1e-5) << "client " << j.client;
  }

  // A ping reply keeps the clock: the same relay moment, one room tick on.
  out_.sent.clear();
  double pingAt = due + tick / 2;
  WireWriter ping(MsgType::Ping);
  ping.U32(7);
  Feed(*core_, joined[0].client, ping, pingAt);
  ASSERT_EQ(out_.sent.size(), 1u);
  WireReader pong =
      WireReader::Parse(out_.sent[0].second.data(), out_.sent[0].second.size(), WireReader::ClientLimits());
  EXPECT_EQ(pong.U32(), static_cast<uint32_t>(MsgType::Pong));
  EXPECT_EQ(pong.U32(), 7u);
  auto [interval, until] = ClockAtEnd(pong);
  EXPECT_EQ(interval, 100000u);
  double relayAt = pingAt + until / 1e6;
  double roomTicks = (relayAt - batchesAt[joined[0].client][0]) / 0.1;
  EXPECT_NEAR(roomTicks, std::round(roomTicks), 1e-4);
  EXPECT_GT(until, 0u);
  EXPECT_LE(until, 100000u);
}

TEST_F(RelayTest, RecordsALittleLateForTheirRoomsRelayGoOutBeforeItsNextOne) {
  config_.roomTickRate = 10;  // three service ticks per room tick
  core_ = std::make_unique<ServerCore>(config_, out_);
  SeatPlayers(2);
  // Relay packets for the second player: on time, and late (clients time their sends
  // by the first kind only).
  auto batchesToSecond = [&] {
    std::pair<int, int> n{0, 0};
    for (const auto& [to, bytes] : out_.sent) {
      if (to != 2) continue;
      n.first += bytes[0] == static_cast<uint8_t>(MsgType::StreamBatch);
      n.second += bytes[0] == static_cast<uint8_t>(MsgType::LateStreamBatch);
    }
    out_.sent.clear();
    return n;
  };
  using Count = std::pair<int, int>;
  auto tickAt = [&](long number) {
    now_ = static_cast<double>(number) / config_.tickRate;
    core_->Tick(now_);
  };
  const double tick = 1.0 / config_.tickRate;
  // The only room has the first slot: it relays on the ticks whose number is a multiple
  // of three. A record that comes before the relay goes out with it.
  const long relay = 3 * (std::lround(now_ * config_.tickRate) / 3 + 1);
  tickAt(relay - 1);
  now_ += tick / 2;
  Stream(1, {1}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_), 0u);
  tickAt(relay);
  ASSERT_EQ(batchesToSecond(), Count(1, 0));

  // Just after the relay, between ticks: out at the first read after it waited a
  // moment for others as late, not a room tick later.
  now_ += tick / 8;
  Stream(1, {2}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_), 0u);
  EXPECT_NEAR(core_->rooms().NextRoundDue(), now_ + config_.lateGatherMs / 1000.0, 0.001);
  now_ += config_.lateGatherMs / 1000.0;
  core_->RelayBetweenTicks(now_);
  EXPECT_EQ(batchesToSecond(), Count(0, 1));
  // Arrived after the relay and before the next tick: that tick takes it.
  Stream(1, {3}, 1);
  tickAt(relay + 1);
  EXPECT_EQ(batchesToSecond(), Count(0, 1));
  // Later than that, yet far ahead of the room's next relay (a sender that stalled or
  // keeps a clock of its own), it does not wait for the relay either.
  const double gather = config_.lateGatherMs / 1000.0;
  now_ += tick / 4;
  Stream(1, {4}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_), 0u);
  EXPECT_EQ(core_->RelayBetweenTicks(now_ += gather), 1u);
  EXPECT_EQ(batchesToSecond(), Count(0, 1));
  // Just ahead of the relay, as senders on the room's clock come, it waits for it.
  tickAt(relay + 2);
  now_ += tick - config_.earlyHoldMs / 1000.0 + 0.002;
  Stream(1, {5}, 1);
  EXPECT_EQ(core_->RelayBetweenTicks(now_ += gather), 0u);
  EXPECT_EQ(batchesToSecond(), Count(0, 0));
  tickAt(relay + 3);
  EXPECT_EQ(batchesToSecond(), Count(1, 0));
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

// A server that keeps a gap between reads of its socket, as it does with many players.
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
  owner.client.SetStreamHandler(view,
                                [&](SerializationStream& s) { s.SendNext(NetValue(static_cast<float>(++written))); });
  std::vector<float> seen;
  copy.client.SetStreamHandler(view, [&](SerializationStream& s) { seen.push_back(s.ReceiveNext().AsFloat()); });
  ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 5; }));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "no record applied twice";
  if (TestConfig().fastPath) {
    EXPECT_GT(server_->StreamDatagramsInSoFar(), 0u) << "the stream was taken as the socket was read";
    EXPECT_GT(server_->StreamDatagramsOutSoFar(), 0u) << "the stream was written by the server itself";
    EXPECT_GT(server_->SocketCallsSoFar(), 0u) << "the socket was read and written in batches";
  } else {
    EXPECT_EQ(server_->StreamDatagramsInSoFar() + server_->StreamDatagramsOutSoFar() + server_->SocketCallsSoFar(), 0u)
        << "the plain path leaves every datagram to ENet";
  }

  owner.client.SetLocalPlayerProperties({{"R", 0.25f}});
  EXPECT_TRUE(PumpUntil([&] { return copy.client.Player(1)->customProperties.Has("R"); }));
}

TEST_F(TickBatchingServerTest, AStreamRecordReadWithTheMessageBeforeItIsHandledAfterIt) {
  // The object's creation goes through ENet and the record right behind it past ENet's
  // queues; read together, the record must still find its object.
  TestPlayer& watcher = LobbyPlayer("Watch");
  watcher.client.CreateRoom("Order", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return watcher.client.InRoom(); }));
  RawPeer raw;
  ASSERT_TRUE(raw.Connect(port()));
  ASSERT_TRUE(raw.Hello("Sender"));
  WireWriter join(MsgType::JoinRoom);
  join.Str("Order").Str("");
  raw.Send(join);
  ASSERT_TRUE(raw.WaitFor(MsgType::SnapshotEnd, 2000));
  raw.Send(WireWriter(MsgType::SnapshotDone));
  const uint32_t view = 2 * NetLimits::kViewsPerActor + 1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    WireWriter make(MsgType::Instantiate);
    make.U32(view + attempt)
        .Str("Car")
        .Array(3)
        .F32(0)
        .F32(0)
        .F32(0)
        .Array(4)
        .F32(0)
        .F32(0)
        .F32(0)
        .F32(1)
        .U32(0)
        .Array(0);
    WireWriter record(MsgType::Stream);
    WireWriter payload;
    payload.I32(attempt);
    record.Array(4).U32(view + attempt).U32(1).U32(1).Bin({payload.data(), payload.size()});
    raw.Send(make);
    raw.Send(record, false);
    int applied = -1;
    ASSERT_TRUE(PumpUntil([&] { return watcher.client.Object(static_cast<int>(view) + attempt) != nullptr; }));
    watcher.client.SetStreamHandler(static_cast<int>(view) + attempt,
                                    [&](SerializationStream& s) { applied = s.ReceiveNext().AsInt(); });
    EXPECT_TRUE(PumpUntil([&] { return applied == attempt; }, 2.0)) << "object " << attempt;
  }
}

}  // namespace
}  // namespace trelvona
