// Real server on loopback, several real clients in one process.
#include <atomic>
#include <cstdio>
#include <regex>

#include "platform/engine/log.h"
#include "platform/net/protocol/protocol.h"
#include "tests/net/loopback_fixture.h"

namespace trelvona {
namespace {

// A locked room for twelve. Three tests use it and differ only in the password they pass.
RoomOptions NightRoom(const std::string& password) {
  RoomOptions o;
  o.maxPlayers = 12;
  o.customRoomProperties.Set("map", true);
  // Setting a property and publishing it are separate steps: this names the key whose value the
  // lobby list may show.
  o.customRoomPropertiesForLobby = {"map"};
  o.password = password;
  return o;
}

// Finds a room by name in the client's current list, or gives null. The result points into storage
// that the next call on the same thread overwrites, whichever client it asks about, so it has to
// be read before then.
const RoomInfo* Listed(const RoomClient& c, const std::string& name) {
  // Static, so that the returned pointer outlives the call.
  static thread_local std::vector<RoomInfo> list;
  list = c.RoomList();
  for (const auto& r : list)
    if (r.name == name) return &r;
  return nullptr;
}

using RoomClientTest = LoopbackFixture;

TEST_F(RoomClientTest, LockedRoomIsListedWithItsLockAndJoinsOnlyWithTheRightPassword) {
  TestPlayer& host = LobbyPlayer("Host1");
  TestPlayer& guest = LobbyPlayer("Guest");
  ASSERT_TRUE(host.client.CreateRoom("Night Drive", NightRoom("s3cret")));
  ASSERT_TRUE(PumpUntil([&] { return host.client.InRoom(); }));
  EXPECT_TRUE(host.cb.Saw("created"));
  EXPECT_TRUE(host.client.IsMasterClient());

  // The listing reaches the guest on its own connection, in no fixed order with the host's answer,
  // so it is waited for separately.
  ASSERT_TRUE(PumpUntil([&] { return Listed(guest.client, "Night Drive") != nullptr; }));
  const RoomInfo* info = Listed(guest.client, "Night Drive");
  EXPECT_TRUE(info->isLocked);
  EXPECT_EQ(info->playerCount, 1);
  EXPECT_EQ(info->maxPlayers, 12);
  EXPECT_EQ(info->customProperties.Get("map"), NetValue(true));
  // Nothing in the listing may carry the password itself.
  EXPECT_FALSE(info->customProperties.Has("password"));
  // The count catches a leak under any other key, which the check by name above would miss.
  EXPECT_EQ(info->customProperties.size(), 1u);

  // Returns true even with the wrong password: the verdict comes later from the server, as a
  // "join-failed" event.
  ASSERT_TRUE(guest.client.JoinRoom("Night Drive", "wrong"));
  ASSERT_TRUE(PumpUntil([&] { return guest.cb.Saw("join-failed"); }));
  EXPECT_EQ(guest.cb.lastCode, static_cast<int16_t>(NetError::WrongPassword));
  EXPECT_EQ(guest.cb.lastMessage, "wrong password");
  EXPECT_FALSE(guest.client.InRoom());
  EXPECT_EQ(guest.client.State(), ClientState::InLobby);
  // Gives a wrongly seated guest time to show up in the host's list; read at once, the count could
  // look right too early.
  PumpFor(0.1);
  EXPECT_EQ(host.client.PlayerList().size(), 1u) << "the wrong password seated nobody";

  ASSERT_TRUE(guest.client.JoinRoom("Night Drive", "s3cret"));
  // The two clients learn of the join from separate packets, so both sides are waited for.
  ASSERT_TRUE(PumpUntil([&] { return guest.client.InRoom() && host.client.PlayerList().size() == 2; }));
  EXPECT_EQ(guest.client.CurrentRoom()->customProperties.Get("map"), NetValue(true));
  // The guest enters as actor 2, so the refused attempt used up no actor number.
  EXPECT_TRUE(host.cb.Saw("enter:2"));
}

TEST_F(RoomClientTest, WrongPasswordsAreLimitedPerAddressAcrossConnectionsAndLoggedAsASummary) {
  ServerConfig c = TestConfig();
  // The first wait is 0.3 s and the next 0.6 s. The pumps of 0.35 and 0.65 s below each outlast
  // theirs by 0.05 s, so a change here has to be carried through to them.
  c.passwords.firstDelaySeconds = 0.3;
  c.passwords.summarySeconds = 0.5;
  // Comes before the players are made, so that they connect to the server with these limits.
  StartServer(c);
  TestPlayer& host = LobbyPlayer("Host1");
  host.client.CreateRoom("Locked", NightRoom("right"));
  ASSERT_TRUE(PumpUntil([&] { return host.client.InRoom(); }));
  LogCapture capture;
  // Makes one guess and returns the refusal's code, or 0 when the player got in. The player must
  // not be in a room already, or the wait ends at once with 0.
  auto attempt = [&](TestPlayer& p, const std::string& password) -> int16_t {
    // Without this, the "join-failed" of the guess before would end the wait and its old code
    // would be returned.
    p.cb.events.clear();
    p.client.JoinRoom("Locked", password);
    EXPECT_TRUE(PumpUntil([&] { return p.cb.Saw("join-failed") || p.client.InRoom(); }));
    return p.client.InRoom() ? 0 : p.cb.lastCode;
  };
  auto wrong = static_cast<int16_t>(NetError::WrongPassword);
  auto wait = static_cast<int16_t>(NetError::TooManyAttempts);
  TestPlayer& guest = LobbyPlayer("Guest");
  std::vector<int16_t> codes;
  // The fourth guess is still checked and answered as wrong; the wait it starts applies to the
  // guesses after it.
  for (int i = 0; i < 4; ++i) codes.push_back(attempt(guest, "nope"));
  EXPECT_EQ(codes, (std::vector<int16_t>{wrong, wrong, wrong, wrong}))
      << "three free guesses, the fourth starts a wait";
  // While the wait runs nothing is checked, not even the right password, and a new
  // connection from the same address waits as well.
  EXPECT_EQ(attempt(guest, "right"), wait);
  // This client has made no guess of its own, so a refusal can only come from a count kept outside
  // its connection.
  TestPlayer& again = LobbyPlayer("Again");
  EXPECT_EQ(attempt(again, "right"), wait);
  PumpFor(0.35);
  // The end of a wait does not give back the free guesses: this single wrong one starts the 0.6 s
  // wait.
  EXPECT_EQ(attempt(again, "nope"), wrong);
  EXPECT_EQ(attempt(again, "right"), wait) << "the next wait is twice as long";
  PumpFor(0.65);
  EXPECT_EQ(attempt(again, "right"), 0);
  // Longer than the 0.5 s summary interval, so the last counts are written before the log is read.
  PumpFor(0.6);
  EXPECT_EQ(capture.CountContaining("gave a wrong password"), 0) << "no line per guess";
  // The summaries (one per interval with guesses) add up to every guess.
  int wrongSeen = 0, waitSeen = 0;
  for (const LogLine& line : capture.Lines()) {
    int w = 0, r = 0;
    // The result is 2 only when both numbers were read, so other log lines add nothing to the
    // sums.
    if (std::sscanf(line.text.c_str(), "room service: %d wrong passwords and %d guesses refused unchecked", &w, &r) ==
        2) {
      wrongSeen += w;
      waitSeen += r;
    }
  }
  // Four wrong guesses by the first guest and one by the second.
  EXPECT_EQ(wrongSeen, 5);
  // The right password given during a wait: once by the first guest, twice by the second. The
  // guess that got in counts in neither sum.
  EXPECT_EQ(waitSeen, 3);
}

TEST_F(RoomClientTest, NickNamesFollowTheRoomNameRules) {
  // A name that would forge a line in every player list ends the connection, saying why.
  TestPlayer& forger = NewPlayer("Host\nGuest: hi");
  // The address is well formed, so the call succeeds; the name is turned down later, by the
  // server.
  ASSERT_TRUE(forger.client.ConnectToAddress("127.0.0.1", port(), "test"));
  EXPECT_TRUE(PumpUntil([&] { return forger.cb.Saw("disconnected:ServerRefused"); }));
  // An empty one gets a made-up name, as an empty room name does.
  TestPlayer& nameless = LobbyPlayer("");
  nameless.client.CreateRoom("Names", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return nameless.client.InRoom(); }));
  EXPECT_TRUE(std::regex_match(nameless.client.LocalPlayer()->nickName, std::regex("Player[0-9]{3,5}")))
      << nameless.client.LocalPlayer()->nickName;
  // A rename to such a name is refused and changes nothing; a long name in letters of
  // two bytes is cut between letters, not inside one.
  nameless.client.SetNickName("Two\r\nLines");
  // Unlike the refusal at connecting, this one leaves the client in its room, where it sees the
  // next player join.
  EXPECT_TRUE(PumpUntil([&] { return nameless.cb.Saw("refused:SetNickName"); }));
  EXPECT_EQ(nameless.cb.lastCode, static_cast<int16_t>(NetError::InvalidArgument));
  // 31 letters of one byte and one of two make 33 bytes. Keeping 32 would leave half of the last
  // letter, so all of it goes and 31 bytes remain.
  TestPlayer& accented = LobbyPlayer(std::string(31, 'a') + "\xc3\xa7");
  accented.client.JoinRoom("Names");
  ASSERT_TRUE(PumpUntil([&] { return accented.client.InRoom() && nameless.client.Player(2); }));
  EXPECT_EQ(nameless.client.Player(2)->nickName, std::string(31, 'a'));
}

TEST_F(RoomClientTest, PlayerPropertiesAndNickNamesReachTheOtherPlayer) {
  // The first name given becomes actor 1 and the second actor 2; the events and lookups below rely
  // on that.
  auto [pa, pb] = TwoInRoom("Props", "Alpha", "Bravo");
  ASSERT_TRUE(pb->client.InRoom());
  TestPlayer& a = *pa;
  TestPlayer& b = *pb;
  // Mixes integers, a float, a colour and a string, with keys out of alphabetical order, so that
  // sorting them on the way would show.
  PropertyTable look{{"Spoiler", int32_t{3}},
                     {"isSpoiler", int32_t{1}},
                     {"R", 0.25f},
                     {"Tint", NetColour{1, 0.5f, 0, 1}},
                     {"Name", "Passat"}};
  ASSERT_TRUE(a.client.SetLocalPlayerProperties(look));
  ASSERT_TRUE(PumpUntil([&] { return b.cb.Saw("props:1"); }));
  const NetPlayer* seen = b.client.Player(1);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->customProperties, look) << "values, types and key order survive the trip";
  EXPECT_EQ(seen->nickName, "Alpha");
  // A nil value removes the key for everyone.
  a.client.SetLocalPlayerProperties({{"R", NetValue{}}});
  // Looks the player up afresh on each pass, so nothing depends on the earlier pointer staying
  // valid while updates are handled.
  ASSERT_TRUE(PumpUntil([&] { return !b.client.Player(1)->customProperties.Has("R"); }));
  a.client.SetNickName("Alpha2");
  EXPECT_TRUE(PumpUntil([&] { return b.client.Player(1)->nickName == "Alpha2"; }));
}

TEST_F(RoomClientTest, InstantiatedObjectAppearsOnTheOtherClientAndItsStreamArrivesInOrder) {
  auto [po, pc] = TwoInRoom("Cars", "Owner", "Copy1");
  ASSERT_TRUE(pc->client.InRoom());
  TestPlayer& owner = *po;
  TestPlayer& copy = *pc;

  int view = owner.client.Instantiate("Passat", {1, 2, 3}, {0, 0, 0, 1}, 0, {NetValue("red"), NetValue(int32_t{7})});
  ASSERT_GT(view, 0);
  ASSERT_TRUE(PumpUntil([&] { return copy.client.Object(view) != nullptr; }));
  const NetObject* o = copy.client.Object(view);
  EXPECT_EQ(o->ownerActor, 1);
  EXPECT_EQ(o->templateName, "Passat");
  EXPECT_FLOAT_EQ(o->position.z, 3);
  EXPECT_EQ(o->data, (std::vector<NetValue>{NetValue("red"), NetValue(int32_t{7})}));
  EXPECT_FALSE(o->isMine);

  // The lights record: nine flags and the brake value.
  int written = 0;
  // The last of the ten values is the number of the write itself, which lets the receiver tell
  // which write a record came from.
  owner.client.SetStreamHandler(view, [&](SerializationStream& s) {
    ++written;
    for (int i = 0; i < 9; ++i) s.SendNext(NetValue(i % 2 == 0));
    s.SendNext(NetValue(static_cast<float>(written)));
  });
  std::vector<uint32_t> seqs;
  std::vector<float> brakes;
  // Takes the values in the order they were sent. A failed ASSERT in here returns from this
  // handler call only, and the record is then missing from the lists.
  copy.client.SetStreamHandler(view, [&](SerializationStream& s) {
    ASSERT_TRUE(s.IsReading());
    ASSERT_EQ(s.Count(), 10u);
    // Index 0 is even, so the first flag was sent as true.
    EXPECT_TRUE(s.ReceiveNext().AsBool());
    seqs.push_back(s.seq());
    for (int i = 1; i < 9; ++i) s.ReceiveNext();
    brakes.push_back(s.ReceiveNext().AsFloat());
  });
  ASSERT_TRUE(PumpUntil([&] { return seqs.size() >= 5; }));
  // Equal neighbours still count as sorted, so the next check is needed too; together they demand
  // strictly rising numbers.
  EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
  EXPECT_EQ(std::adjacent_find(seqs.begin(), seqs.end()), seqs.end()) << "no record applied twice";
  // The write count and the sequence number rise together: the seventh write carries 7.0 and has
  // number 7. Old values under a new number would fail here.
  EXPECT_FLOAT_EQ(brakes.back(), static_cast<float>(seqs.back())) << "the record is the owner's latest write";

  owner.client.Destroy(view);
  ASSERT_TRUE(PumpUntil([&] { return copy.client.Object(view) == nullptr; }));
  EXPECT_EQ(copy.cb.destroyed, std::vector<int>{view});
}

TEST_F(RoomClientTest, ThirteenthJoinIsRefusedAlsoWhenManyArriveAtOnce) {
  TestPlayer& host = LobbyPlayer("Host1");
  host.client.CreateRoom("Full", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return host.client.InRoom(); }));
  // These pointers are kept while more players are made, so the fixture must not move a player
  // once it exists.
  std::vector<TestPlayer*> crowd;
  for (int i = 0; i < 14; ++i) {
    TestPlayer& p = NewPlayer("P" + std::to_string(i));
    p.client.ConnectToAddress("127.0.0.1", port(), "test");
    crowd.push_back(&p);
  }
  // Everyone is connected before the first request goes out. Joining inside the loop above would
  // spread the requests out and lose the rush.
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(crowd.begin(), crowd.end(),
                       [](TestPlayer* p) { return p->client.State() == ClientState::ConnectedToMaster; });
  }));
  for (TestPlayer* p : crowd) p->client.JoinRoom("Full");  // all requests in the same moment
  auto settled = [&] {
    return std::all_of(crowd.begin(), crowd.end(),
                       [](TestPlayer* p) { return p->client.InRoom() || p->cb.Saw("join-failed"); });
  };
  ASSERT_TRUE(PumpUntil(settled));
  int in = 0, full = 0;
  for (TestPlayer* p : crowd) {
    if (p->client.InRoom())
      ++in;
    else if (p->cb.lastCode == static_cast<int16_t>(NetError::RoomFull))
      ++full;
  }
  // Twelve seats less the host's leave 11, and 14 - 11 = 3 are refused. As the two counts add up
  // to 14, nobody failed for another reason.
  EXPECT_EQ(in, 11);
  EXPECT_EQ(full, 3);
  ASSERT_TRUE(PumpUntil([&] { return host.client.PlayerList().size() == 12; }));
  PumpFor(0.1);
  EXPECT_EQ(host.client.CurrentRoom()->playerCount, 12);
}

TEST_F(RoomClientTest, MasterPassesToTheLowestActorNumberAndTheRoomListFollows) {
  TestPlayer& a = LobbyPlayer("Actor1");
  a.client.CreateRoom("Hand", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  std::vector<TestPlayer*> others;
  // Each player joins only after the one before is in, so i is also the actor number, and
  // others[0] to others[2] are actors 2 to 4.
  for (int i = 2; i <= 4; ++i) {
    TestPlayer& p = LobbyPlayer("Actor" + std::to_string(i));
    p.client.JoinRoom("Hand");
    ASSERT_TRUE(PumpUntil([&] { return p.client.InRoom(); }));
    others.push_back(&p);
  }
  // Actor 2 leaves first, then the master (1): 3 is the lowest one left.
  others[0]->client.LeaveRoom();
  // Actor 2 has to be gone before the master leaves; still seated, it would be the lowest number
  // and take over.
  ASSERT_TRUE(PumpUntil(
      [&] { return others[0]->cb.Saw("left") && others[0]->client.State() == ClientState::ConnectedToMaster; }));
  a.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return others[1]->client.IsMasterClient(); }));
  EXPECT_TRUE(others[2]->cb.Saw("master:3"));
  EXPECT_EQ(others[2]->client.CurrentRoom()->masterActor, 3);
  EXPECT_TRUE(a.cb.Saw("disconnected:ClientLogic"));

  // The one who left went back to the master server and can list rooms again.
  others[0]->client.JoinLobby();
  ASSERT_TRUE(PumpUntil([&] { return Listed(others[0]->client, "Hand") != nullptr; }));
}

TEST_F(RoomClientTest, LateJoinerGetsTheSnapshotFirstAndIsBroughtToTheMastersScene) {
  TestPlayer& master = LobbyPlayer("Master");
  master.client.CreateRoom("Late", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return master.client.InRoom(); }));
  master.client.SetRoomProperties({{"map", true}});
  master.client.SetLocalPlayerProperties({{"R", 0.5f}});
  ASSERT_TRUE(master.client.LoadLevel(2));
  int view = master.client.Instantiate("Car", {}, {});
  int ticks = 0;
  // Counts from 1, so a real record is above 0 and the -1 below can stand for "none yet".
  master.client.SetStreamHandler(view, [&](SerializationStream& s) { s.SendNext(NetValue(int32_t{++ticks})); });
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  PumpFor(0.15);  // let the server hold a latest record

  TestPlayer& late = LobbyPlayer("Late1");
  std::vector<std::string> orderSeen;
  int firstValue = -1;
  late.client.JoinRoom("Late");
  // The last pumping in this test: the checks below see what had arrived by the moment of joining.
  ASSERT_TRUE(PumpUntil([&] { return late.client.InRoom(); }));
  // By the time the room is joined, everything from before is already there.
  EXPECT_EQ(late.client.CurrentRoom()->customProperties.Get("map"), NetValue(true));
  ASSERT_NE(late.client.Player(1), nullptr);
  EXPECT_EQ(late.client.Player(1)->customProperties.Get("R"), NetValue(0.5f));
  ASSERT_NE(late.client.Object(view), nullptr);
  // The iterators point into one event list that is not pumped again, so comparing them compares
  // the order of arrival.
  auto joined = std::find(late.cb.events.begin(), late.cb.events.end(), "joined");
  auto object = std::find(late.cb.events.begin(), late.cb.events.end(), "object:" + std::to_string(view));
  auto scene = std::find(late.cb.events.begin(), late.cb.events.end(), "scene:2");
  ASSERT_NE(joined, late.cb.events.end());
  ASSERT_NE(object, late.cb.events.end());
  ASSERT_NE(scene, late.cb.events.end());
  EXPECT_LT(joined, object);
  EXPECT_LT(object, scene);
  // The snapshot's latest record is handed over as soon as a handler is set.
  late.client.SetStreamHandler(view, [&](SerializationStream& s) {
    if (firstValue < 0) firstValue = s.ReceiveNext().AsInt();
  });
  // Nothing is pumped after the handler is set, so the value must have been handed over inside
  // SetStreamHandler.
  EXPECT_GT(firstValue, 0);
  EXPECT_EQ(late.cb.scenes, std::vector<int>{2});
}

TEST_F(RoomClientTest, JoinRandomPicksAnOpenUnlockedRoomAndFailsWithNoMatch) {
  TestPlayer& a = LobbyPlayer("Alpha");
  TestPlayer& b = LobbyPlayer("Bravo");
  b.client.JoinRandomRoom();
  ASSERT_TRUE(PumpUntil([&] { return b.cb.Saw("random-failed"); }));
  EXPECT_EQ(b.cb.lastCode, static_cast<int16_t>(NetError::NoMatchFound));
  a.client.CreateRoom("Locked", NightRoom("pw"));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  // The first "random-failed" would otherwise end the next wait before the locked room was even
  // considered.
  b.cb.events.clear();
  b.client.JoinRandomRoom();
  ASSERT_TRUE(PumpUntil([&] { return b.cb.Saw("random-failed"); })) << "a locked room is never picked at random";
  TestPlayer& c = LobbyPlayer("Charl");
  c.client.CreateRoom("", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return c.client.InRoom(); }));
  EXPECT_EQ(c.client.CurrentRoom()->name.rfind("Room ", 0), 0u) << "an empty name gets a generated one";
  // Now one locked and one open room exist, so the open one is the only possible match.
  b.client.JoinRandomRoom();
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.CurrentRoom()->name, c.client.CurrentRoom()->name);
}

TEST_F(RoomClientTest, LeftPlayerStaysInactiveBrieflyAndCanRejoinItsSeat) {
  TestPlayer& a = LobbyPlayer("Alpha");
  TestPlayer& b = LobbyPlayer("Bravo");
  a.client.CreateRoom("Seat", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  b.client.JoinRoom("Seat");
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
  // Drops the connection without leaving the room, so the host sees a leave while the seat stays,
  // marked inactive.
  b.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.cb.Saw("leave:2"); }));
  EXPECT_TRUE(a.client.Player(2)->isInactive);
  ASSERT_TRUE(b.client.ReconnectAndRejoin());
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.LocalActor(), 2) << "the same seat, not a new actor";
  EXPECT_TRUE(PumpUntil([&] { return a.client.PlayerList().size() == 2; }));
  // After the grace time a departed player is gone for good.
  b.client.LeaveRoom();
  // The player disappears only when the grace time has run out, hence a time limit of its own.
  ASSERT_TRUE(PumpUntil([&] { return a.client.Player(2) == nullptr; }, 3.0));
}

TEST_F(RoomClientTest, StatisticsPingAndBadAddresses) {
  TestPlayer& a = LobbyPlayer("Alpha");
  EXPECT_EQ(a.client.TrafficStatsToText(), "traffic statistics are off");
  a.client.SetTrafficStatsEnabled(true);
  a.client.CreateRoom("Stats", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  PumpFor(1.2);
  EXPECT_GE(a.client.GetPing(), 0);
  std::string text = a.client.TrafficStatsToText();
  EXPECT_NE(text.find("reliable"), std::string::npos) << text;
  a.client.ResetTrafficStats();
  // Nothing is pumped between the reset and this read, so the count is exactly 0.
  EXPECT_NE(a.client.TrafficStatsToText().find("out: 0 reliable"), std::string::npos);

  LogCapture capture;
  RoomClient c;
  // No port, an empty port, no host, a port over 65535, letters after the digits, nothing at all,
  // and two lists with an empty entry. The lists hold good entries as well: one bad entry refuses
  // the whole list.
  const std::vector<std::string> bad = {"localhost", "host:", ":7780",      "host:99999",
                                        "host:12ab", "",      "host:7780,", "host:7780, ,b:1"};
  for (const std::string& address : bad) EXPECT_FALSE(c.ConnectToAddress(address, "test")) << address;
  EXPECT_EQ(capture.CountContaining("is not HOST:PORT"), static_cast<int>(bad.size()));
  EXPECT_EQ(c.State(), ClientState::Disconnected);
}

TEST_F(RoomClientTest, UnreachableServerEndsInConnectFailed) {
  SilentPort dead;
  ASSERT_NE(dead.port(), 0);
  TestPlayer& p = NewPlayer("Lonely");
  p.client.SetConnectTimeout(1.0);
  // A well-formed address is accepted at once; that nobody answers is known only when the timeout
  // has passed.
  ASSERT_TRUE(p.client.ConnectToAddress("127.0.0.1", dead.port(), "test"));
  EXPECT_TRUE(PumpUntil([&] { return p.cb.Saw("disconnected:ConnectFailed"); }, 5.0));
  EXPECT_EQ(p.client.State(), ClientState::Disconnected);
}

TEST_F(RoomClientTest, SeveralNodesAreTriedInTurnUntilOneCanBeReached) {
  std::string live = "127.0.0.1:" + std::to_string(port());
  SilentPort silent[2];
  std::vector<std::string> dead;
  for (const SilentPort& s : silent) {
    ASSERT_NE(s.port(), 0);
    dead.push_back(s.address());
  }
  TestPlayer& roamer = NewPlayer("Roamer");
  roamer.client.SetConnectTimeout(0.5);
  // Written once with a space after the comma and once without; both must be accepted.
  ASSERT_TRUE(roamer.client.ConnectToAddress(dead[0] + ", " + dead[1] + "," + live, "test"));
  ASSERT_TRUE(PumpUntil([&] { return roamer.client.State() == ClientState::ConnectedToMaster; }, 5.0));
  EXPECT_EQ(roamer.client.ServerPort(), port());
  // Compares the whole event list, so a "disconnected" event for a dead node would fail the test.
  EXPECT_EQ(roamer.cb.events, std::vector<std::string>{"connected"}) << "the nodes passed over stay out of sight";

  // The game's settings carry the same list.
  AppSettings settings;
  settings.host = "127.0.0.1";
  settings.port = static_cast<uint16_t>(std::stoi(dead[0].substr(dead[0].rfind(':') + 1)));
  // Host and port form the first node and the fallbacks follow it. The dereference needs an
  // address that parses, which the live one does.
  settings.fallbacks = {*ParseServerAddress(live)};
  settings.appVersion = "test";
  settings.connectTimeoutSeconds = 0.5;
  TestPlayer& player = NewPlayer("Player");
  ASSERT_TRUE(player.client.ConnectUsingSettings(settings));
  EXPECT_TRUE(PumpUntil([&] { return player.client.State() == ClientState::ConnectedToMaster; }, 5.0));

  // None reachable: one failure, once the last was tried.
  TestPlayer& stranded = NewPlayer("Stranded");
  stranded.client.SetConnectTimeout(0.5);
  ASSERT_TRUE(stranded.client.ConnectToAddress(dead[0] + "," + dead[1], "test"));
  ASSERT_TRUE(PumpUntil([&] { return stranded.cb.Saw("disconnected:ConnectFailed"); }, 5.0));
  // Longer than the 0.5 s timeout, so a second failure would have time to appear in the events.
  PumpFor(0.7);
  EXPECT_EQ(stranded.cb.events, std::vector<std::string>{"disconnected:ConnectFailed"});
  EXPECT_EQ(stranded.client.State(), ClientState::Disconnected);
}

}  // namespace
}  // namespace trelvona
