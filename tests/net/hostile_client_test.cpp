// Clients that break the rules on purpose, speaking raw ENet.
#include <random>

#include "platform/engine/log.h"
#include "platform/net/protocol/wire_reader.h"
#include "tests/net/loopback_fixture.h"
#include "tests/net/raw_peer.h"

namespace trelvona {
namespace {

// Real clients play the owner and the watcher, while a raw peer writes its messages by hand and
// can therefore send what the real client would not. The tests judge the server by three things:
// the refusal the raw peer gets, the log, and what the real clients still see.
class HostileClientTest : public LoopbackFixture {
 protected:
  // Owner (actor 1, master) with one streaming car, a watcher (actor 2) and the
  // hostile raw peer seated as actor 3.
  void SetUpRoom() {
    // The order of joining fixes the actor numbers that the cases rely on, so each player must be
    // in the room before the next one joins.
    owner_ = &LobbyPlayer("Owner");
    owner_->client.CreateRoom("Arena", RoomOptions{});
    ASSERT_TRUE(PumpUntil([&] { return owner_->client.InRoom(); }));
    view_ = owner_->client.Instantiate("Car", {}, {});
    owner_->client.SetLocalPlayerProperties({{"R", 0.5f}});
    // Writes one bool per record, which keeps the car streaming; tests count these records to see
    // that the owner is still served.
    owner_->client.SetStreamHandler(view_, [](SerializationStream& s) { s.SendNext(NetValue(true)); });
    watcher_ = &LobbyPlayer("Watch");
    watcher_->client.JoinRoom("Arena");
    ASSERT_TRUE(PumpUntil([&] { return watcher_->client.InRoom() && watcher_->client.Object(view_); }));
    SeatRaw("Hostile", "Arena");
    // The raw peer has its snapshot by now, but the watcher may not have heard of it yet. Waiting
    // for three players makes sure that the room is complete for everybody.
    ASSERT_TRUE(PumpUntil([&] { return watcher_->client.PlayerList().size() == 3; }));
  }
  // The raw peer says hello, joins the room and takes the snapshot, like a real client.
  void SeatRaw(const std::string& nick, const std::string& room) {
    ASSERT_TRUE(raw_.Connect(port()));
    ASSERT_TRUE(raw_.Hello(nick));
    WireWriter join(MsgType::JoinRoom);
    join.Str(room).Str("");
    raw_.Send(join);
    ASSERT_TRUE(raw_.WaitFor(MsgType::SnapshotEnd, 2000));
    raw_.Send(WireWriter(MsgType::SnapshotDone));
  }
  // Pumps the real clients while the raw peer waits for its refusal.
  bool RawRefused(NetError expected) {
    bool got = false;
    PumpUntil(
        [&] {
          for (auto& bytes : raw_.Receive(2)) {
            WireReader r = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
            if (r.U32() != static_cast<uint8_t>(MsgType::OpRefused)) continue;
            // Skips the field between the message kind and the error code.
            r.U32();
            got = r.I32() == static_cast<int16_t>(expected);
          }
          return got;
        },
        2.0);
    return got;
  }
  TestPlayer* owner_ = nullptr;
  TestPlayer* watcher_ = nullptr;
  int view_ = 0;
  RawPeer raw_;
};

TEST_F(HostileClientTest, ActionsOnAnotherPlayersThingsAreRefusedAndLogged) {
  SetUpRoom();
  // The same single bool that the owner's handler writes, so the record is well formed and only
  // its sender is wrong.
  auto payload = [] {
    WireWriter p;
    p.Bool(false);
    return p.Bytes();
  };
  struct Case {
    const char* name;
    std::function<WireWriter()> message;
    bool reliable;
    const char* logged;
    std::function<bool()> unchanged;  // what the watcher must still see
  };
  auto& w = watcher_->client;
  std::vector<Case> cases = {
      {"write another's stream",
       [&] {
         WireWriter m(MsgType::Stream);
         auto b = payload();
         m.Array(4).U32(static_cast<uint32_t>(view_)).U32(1).U32(1000000).Bin(b);
         return m;
       },
       false, "refused Stream", [&] { return w.Object(view_) != nullptr; }},
      {"destroy another's object",
       [&] {
         WireWriter m(MsgType::Destroy);
         m.U32(static_cast<uint32_t>(view_));
         return m;
       },
       true, "refused Destroy", [&] { return w.Object(view_) != nullptr; }},
      {"set another's properties",
       [&] {
         WireWriter m(MsgType::SetPlayerProps);
         m.I32(1).Props({{"R", 9.0f}});
         return m;
       },
       true, "refused SetPlayerProps", [&] { return w.Player(1)->customProperties.Get("R") == NetValue(0.5f); }},
      {"rename another player",
       [&] {
         WireWriter m(MsgType::SetNick);
         m.I32(1).Str("Pwned");
         return m;
       },
       true, "refused SetNick", [&] { return w.Player(1)->nickName == "Owner"; }},
      {"load a scene without being master",
       [&] {
         WireWriter m(MsgType::LoadScene);
         m.I32(2);
         return m;
       },
       true, "refused LoadScene", [&] { return watcher_->cb.scenes.empty(); }},
      {"change room properties without being master",
       [&] {
         WireWriter m(MsgType::SetRoomProps);
         m.Props({{"map", false}});
         return m;
       },
       true, "refused SetRoomProps", [&] { return !w.CurrentRoom()->customProperties.Has("map"); }},
      {"instantiate in another's id range",
       [&] {
         // 1005 lies in the thousand of actor 1, just as actor 2 uses 2001 in a later test, while
         // the sender here is actor 3. The rest is an ordinary object at the origin with no
         // rotation, so the id is the only ground for refusal.
         WireWriter m(MsgType::Instantiate);
         m.U32(1005).Str("Car").Array(3).F32(0).F32(0).F32(0).Array(4).F32(0).F32(0).F32(0).F32(1).U32(0).Array(0);
         return m;
       },
       true, "refused Instantiate", [&] { return w.Object(1005) == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so a line logged for an earlier case cannot satisfy this one.
    LogCapture capture;
    raw_.Send(c.message(), c.reliable);
    EXPECT_TRUE(RawRefused(NetError::NotAllowed));
    // Gives a change that was wrongly passed on the time to reach the watcher; without it
    // `unchanged` could hold merely because nothing had arrived yet.
    PumpFor(0.15);
    EXPECT_TRUE(c.unchanged());
    EXPECT_GE(capture.CountContaining(c.logged), 1);
  }
  // The hostile stream record carried seq 1000000; the watcher never applied it, so
  // the owner's own records still arrive.
  int seen = 0;
  // Set only after all the cases, so what it counts are records that arrive once the hostile ones
  // have been dealt with.
  w.SetStreamHandler(view_, [&](SerializationStream&) { ++seen; });
  EXPECT_TRUE(PumpUntil([&] { return seen >= 2; }));
}

TEST_F(HostileClientTest, MasterCanOnlyLoadTheGamesCitiesForTheRoom) {
  // The raw peer makes a room of its own, so it is the master a real client follows.
  ASSERT_TRUE(raw_.Connect(port()));
  ASSERT_TRUE(raw_.Hello("Master"));
  WireWriter create(MsgType::CreateRoom);
  create.Str("Cities").I32(12).Bool(true).Bool(true).Props({}).Strings({}).Str("");
  raw_.Send(create);
  ASSERT_TRUE(raw_.WaitFor(MsgType::SnapshotEnd, 2000));
  raw_.Send(WireWriter(MsgType::SnapshotDone));
  watcher_ = &LobbyPlayer("Watch");
  watcher_->client.JoinRoom("Cities");
  ASSERT_TRUE(PumpUntil([&] { return watcher_->client.InRoom(); }));
  auto load = [](int32_t scene) {
    WireWriter m(MsgType::LoadScene);
    m.I32(scene);
    return m;
  };
  // The menu, indices past the cities and nonsense would leave the room nowhere to drive.
  for (int32_t scene : {-1, 0, 3, 63, 1000}) {
    SCOPED_TRACE(scene);
    raw_.Send(load(scene));
    EXPECT_TRUE(RawRefused(NetError::InvalidArgument));
  }
  PumpFor(0.15);
  EXPECT_TRUE(watcher_->cb.scenes.empty());
  EXPECT_EQ(watcher_->client.CurrentRoom()->scene, -1);
  // The same sender and the same message with a valid index goes through, which shows that the
  // refusals above were about the index and not about the sender's rights.
  raw_.Send(load(2));
  ASSERT_TRUE(PumpUntil([&] { return !watcher_->cb.scenes.empty(); }));
  EXPECT_EQ(watcher_->cb.scenes, std::vector<int>{2});
}

TEST_F(HostileClientTest, StaleAndReplayedRecordsNeverReachCopies) {
  owner_ = &LobbyPlayer("Watch");
  owner_->client.CreateRoom("Order", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return owner_->client.InRoom(); }));
  SeatRaw("Sender", "Order");
  WireWriter make(MsgType::Instantiate);
  make.U32(2001).Str("Car").Array(3).F32(0).F32(0).F32(0).Array(4).F32(0).F32(0).F32(0).F32(1).U32(0).Array(0);
  raw_.Send(make);
  ASSERT_TRUE(PumpUntil([&] { return owner_->client.Object(2001) != nullptr; }));
  std::vector<uint32_t> applied;
  // The raw peer owns this object, so its records are accepted by ownership and only their
  // sequence decides which ones get here.
  owner_->client.SetStreamHandler(2001, [&](SerializationStream& s) { applied.push_back(s.seq()); });
  // Sent one per tick in this order; 3 and 5 again are older than what came before.
  for (uint32_t seq : {1u, 2u, 4u, 3u, 6u, 5u, 6u, 7u}) {
    WireWriter m(MsgType::Stream);
    WireWriter p;
    p.I32(static_cast<int32_t>(seq));
    m.Array(4).U32(2001).U32(seq).U32(seq).Bin({p.data(), p.size()});
    raw_.Send(m, false);
    PumpFor(0.06);
  }
  ASSERT_TRUE(PumpUntil([&] { return !applied.empty() && applied.back() == 7; }));
  // The records travel unreliably and one may be lost, so the checks are on order and absence and
  // not on an exact list.
  EXPECT_TRUE(std::is_sorted(applied.begin(), applied.end()));
  EXPECT_EQ(std::find(applied.begin(), applied.end(), 3u), applied.end());
  EXPECT_EQ(std::find(applied.begin(), applied.end(), 5u), applied.end());
}

TEST_F(HostileClientTest, MalformedTruncatedAndOversizedPacketsLeaveOtherRoomsServed) {
  SetUpRoom();
  int seen = 0;
  watcher_->client.SetStreamHandler(view_, [&](SerializationStream&) { ++seen; });
  // The stream has to be running before the junk is sent, or the later count could not tell a
  // stalled room from one that never started.
  ASSERT_TRUE(PumpUntil([&] { return seen > 0; }));

  // Actor 3 is the raw peer itself, so this message would be allowed as a whole; in the copy cut
  // short below, the missing end is all that is wrong.
  WireWriter valid(MsgType::SetPlayerProps);
  valid.I32(3).Props({{"Name", "a fairly long value"}});
  std::vector<std::vector<uint8_t>> junk = {
      {},                                                                   // empty
      {0xc1},                                                               // a byte msgpack never uses
      {0xdd, 0xff, 0xff, 0xff, 0xff},                                       // an array claiming 4 billion entries
      {0xdf, 0x7f, 0xff, 0xff, 0xff},                                       // a map claiming 2 billion entries
      {0xdb, 0xff, 0xff, 0xff, 0xf0, 'a'},                                  // a string longer than the packet
      {0x05, 0x91, 0x91, 0x91, 0x91, 0x91, 0x91, 0x91, 0x90},               // nesting deeper than allowed
      {0xcc, 0xff},                                                         // an unknown message kind
      {0x0e, 0xa3, 'C', 'a', 'r'},                                          // instantiate cut short
      std::vector<uint8_t>(valid.data(), valid.data() + valid.size() - 3),  // truncated
      std::vector<uint8_t>(6000, 0x90),                                     // over the size limit
  };
  // The fixed seed gives the same 30 packets of 1 to 200 bytes on each run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 30; ++i) {
    std::vector<uint8_t> r(1 + rng() % 200);
    for (auto& b : r) b = static_cast<uint8_t>(rng());
    junk.push_back(r);
  }
  LogCapture capture;
  for (const auto& j : junk) {
    // Each packet goes out both reliably and unreliably: 10 written by hand and 30 random ones
    // make 80 sends.
    raw_.SendBytes(j, true);
    raw_.SendBytes(j, false);
  }
  raw_.Receive(50);
  // The watcher keeps receiving the owner's stream, and a fresh client still gets a room.
  int before = seen;
  EXPECT_TRUE(PumpUntil([&] { return seen >= before + 3; }));
  TestPlayer& fresh = LobbyPlayer("Fresh");
  fresh.client.CreateRoom("Other", RoomOptions{});
  EXPECT_TRUE(PumpUntil([&] { return fresh.client.InRoom(); }));
  // A lower bound, because random bytes may happen to parse and a peer that sends too much junk
  // can be cut off before the rest is read.
  EXPECT_GE(capture.CountContaining("dropped"), 10);
  EXPECT_GE(capture.CountContaining("over the 4096-byte limit"), 1);
}

TEST_F(HostileClientTest, FloodsEndInDisconnectAndOldProtocolsAreRefused) {
  RawPeer old;
  ASSERT_TRUE(old.Connect(port()));
  LogCapture capture;
  // Sends a version one above the current one, despite the test's name; what counts is that it
  // differs from the server's.
  EXPECT_FALSE(old.Hello("Ancient", kProtocolVersion + 1));
  old.Receive(300);
  EXPECT_TRUE(old.disconnected());
  EXPECT_EQ(capture.CountContaining("protocol version"), 1);

  ASSERT_TRUE(raw_.Connect(port()));
  ASSERT_TRUE(raw_.Hello("Flood"));
  std::vector<uint8_t> bad{0xc1};
  // 400 is only an upper bound: the loop ends as soon as the raw peer learns that it was cut off.
  for (int i = 0; i < 400 && !raw_.disconnected(); ++i) {
    raw_.SendBytes(bad, true);
    // Reads at every 50th packet, starting with the first, so that the peer can notice the
    // disconnect while it is still sending.
    if (i % 50 == 0) raw_.Receive(5);
  }
  raw_.Receive(500);
  EXPECT_TRUE(raw_.disconnected());
  // Exactly one entry although many bad packets were sent: the cut is logged once, and the peer
  // refused for its version does not add another.
  EXPECT_EQ(capture.CountContaining("disconnected after"), 1);
}

}  // namespace
}  // namespace trelvona
