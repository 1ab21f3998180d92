// Several nodes on loopback sharing a room directory through a redis-server the test
// starts on a free port. Skipped when redis-server is not installed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/room_messages.h"
#include "tests/net/loopback_fixture.h"
#include "tests/net/raw_peer.h"

namespace trelvona {
namespace {

// Runs server nodes that share one room directory in a redis process, and checks from real clients
// that the nodes act as one service. Helpers pick a port, spawn and reap child processes; the
// fixture starts redis first, then three nodes inside the test process, and one test adds a node
// in a process of its own. Players connect to a chosen node, and the fixture's PumpUntil services
// every client on the test's own thread until a condition holds, so nothing moves on the client
// side between pumps. Tests kill and restart redis through the shared pid and port members, which
// teardown then cleans up.
int FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Tells whether something accepts connections on a loopback port. Each call uses a fresh socket,
// so StartRedis can call it over and over while the server is still coming up.
bool TcpOpen(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A child process; `out` gets its stdout when asked for.
pid_t Spawn(std::vector<std::string> args, int* out = nullptr) {
  // Stays unused when the caller passes no `out`; a failed pipe is reported as -1, the same value
  // a failed fork gives, and Reap ignores it.
  int pipeFds[2] = {-1, -1};
  if (out && pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (out) dup2(pipeFds[1], 1);
    // The child's stderr is dropped in both cases, its stdout only when nobody reads it.
    int null = open("/dev/null", O_WRONLY);
    if (!out) dup2(null, 1);
    dup2(null, 2);
    // execvp wants mutable char pointers ended by a null one. They point into `args`, which was
    // taken by value and so lives on in the child until the exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit leaves without running the exit handlers or flushing
    // the stdio buffers the child copied from the test process.
    _exit(127);
  }
  // The parent must close its copy of the write end, or a read from `*out` would never see end of
  // file after the child exits. The caller owns the read end from here on.
  if (out) {
    close(pipeFds[1]);
    *out = pipeFds[0];
  }
  return pid;
}

// Signals a child, waits until it is gone and marks the pid as reaped. Because `pid` is set to -1,
// a test may kill a process itself and TearDown's later call does nothing. The guard matters for
// more than speed: kill with 0 or -1 addresses whole groups of processes instead of one child.
void Reap(pid_t& pid, int sig) {
  if (pid <= 0) return;
  kill(pid, sig);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Looks at the same fixed path that StartRedis executes, so a redis-server elsewhere on the PATH
// counts as not installed.
bool RedisInstalled() { return access("/usr/bin/redis-server", X_OK) == 0; }

// SetUp replaces the base fixture's and never calls StartServer, so `server_` stays null here.
// Tests must go through `nodes_` with LobbyPlayerAt and HostOf; the base class's port(),
// LobbyPlayer and TwoInRoom would dereference the null pointer.
class NodeDirectoryTest : public LoopbackFixture {
 protected:
  void SetUp() override {
    if (!RedisInstalled()) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh installs it)";
    redisPort_ = FreeTcpPort();
    // Returns once redis accepts connections, so the nodes below start with their directory
    // already reachable.
    StartRedis();
    for (int i = 0; i < 3; ++i) nodes_.push_back(StartNode());
  }
  // googletest calls this after a skipped SetUp too; then the lists are empty and both pids are
  // still -1, so each step does nothing. Otherwise the order counts: clients say goodbye while
  // their nodes run, and the nodes shut down while redis is still there.
  void TearDown() override {
    for (auto& p : players_) p->client.Disconnect();
    nodes_.clear();
    Reap(killable_, SIGKILL);
    Reap(redis_, SIGTERM);
  }
  // Also used to bring redis back in the middle of a test. It reuses `redisPort_`, so the address
  // the running nodes were configured with stays right. The append-only file is off, so a killed
  // redis has no such log to replay when it returns.
  void StartRedis() {
    redis_ = Spawn({"/usr/bin/redis-server", "--port", std::to_string(redisPort_), "--bind", "127.0.0.1", "--save", "",
                    "--appendonly", "no"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!TcpOpen(redisPort_) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked once more because the loop above ends either on success or on the deadline.
    ASSERT_TRUE(TcpOpen(redisPort_)) << "redis-server did not come up on port " << redisPort_;
  }
  std::string RedisAddress() const { return "127.0.0.1:" + std::to_string(redisPort_); }
  // Starts one node in this process with the fixture's test settings, pointed at the shared redis.
  // The caller owns it; destroying it stops that node's part in the test.
  std::unique_ptr<EmbeddedServer> StartNode() {
    ServerConfig c = TestConfig();
    c.redis = RedisAddress();
    // Kept short so that a test can wait for a reservation to run out.
    c.seatReservationSeconds = kReservationSeconds;
    auto node = std::make_unique<EmbeddedServer>(c);
    std::string error;
    EXPECT_TRUE(node->Start(&error)) << error;
    return node;
  }
  // A node in a process of its own, which the test may kill outright.
  uint16_t StartKillableNode() {
    // The port is not known beforehand, so it is read back from what the process prints.
    int out = -1;
    // The two limits repeat the 64 and 200 of TestConfig, since here too every client comes from
    // the same loopback address.
    killable_ = Spawn({TRELVONA_SERVER_EXE, "--port", "0", "--redis", RedisAddress(), "--peers-per-address", "64",
                       "--connects-per-second", "200"},
                      &out);
    FILE* f = fdopen(out, "r");
    char line[256] = {};
    unsigned port = 0;
    while (f && fgets(line, sizeof line, f))
      if (std::sscanf(std::strstr(line, "127.0.0.1:") ? std::strstr(line, "127.0.0.1:") : "", "127.0.0.1:%u", &port) ==
          1)
        break;
    if (f) fclose(f);
    return static_cast<uint16_t>(port);
  }
  // The base class's LobbyPlayer for a node of the caller's choice. It pumps all players while
  // waiting, so earlier ones may receive events meanwhile. The reference stays valid for the whole
  // test because `owned_` holds each player behind a pointer. The checks are EXPECTs since a
  // function that returns a value cannot use ASSERT.
  TestPlayer& LobbyPlayerAt(uint16_t port, const std::string& nick) {
    TestPlayer& p = NewPlayer(nick);
    EXPECT_TRUE(p.client.ConnectToAddress("127.0.0.1", port, "test"));
    EXPECT_TRUE(PumpUntil([&] { return p.client.State() == ClientState::ConnectedToMaster; })) << nick;
    p.client.JoinLobby();
    EXPECT_TRUE(PumpUntil([&] { return p.client.InLobby(); })) << nick;
    return p;
  }
  // A sorted set, as std::includes in Lists needs both ranges in order.
  static std::set<std::string> Listed(const TestPlayer& p) {
    std::set<std::string> names;
    for (const RoomInfo& r : p.client.RoomList()) names.insert(r.name);
    return names;
  }
  // True when all wanted rooms are listed; further rooms do not matter.
  static bool Lists(const TestPlayer& p, const std::set<std::string>& want) {
    std::set<std::string> have = Listed(p);
    return std::includes(have.begin(), have.end(), want.begin(), want.end());
  }
  // True when none of the given rooms is listed, which an empty list also satisfies.
  static bool ListsNone(const TestPlayer& p, const std::set<std::string>& gone) {
    for (const std::string& n : Listed(p))
      if (gone.count(n)) return false;
    return true;
  }
  // Names the player after the room: room "Bridge" is created by "Host Bridge". The chat tests
  // rely on this for their user ids.
  TestPlayer& HostOf(uint16_t port, const std::string& room) {
    TestPlayer& h = LobbyPlayerAt(port, "Host " + room);
    h.client.CreateRoom(room, RoomOptions{});
    EXPECT_TRUE(PumpUntil([&] { return h.client.InRoom(); })) << room;
    return h;
  }

  // Seconds a seat is held for a redirected player. Tests derive their waits from it, so a change
  // here carries through to them.
  static constexpr double kReservationSeconds = 2.0;
  int redisPort_ = 0;
  pid_t redis_ = -1, killable_ = -1;
  std::vector<std::unique_ptr<EmbeddedServer>> nodes_;
};

TEST_F(NodeDirectoryTest, EveryLobbyListsEveryNodesRoomsAndANameTakenOnOneNodeIsRefusedOnAnother) {
  const std::vector<std::string> rooms = {"Harbour", "Bridge", "Tunnel"};
  std::vector<TestPlayer*> watchers;
  // The watchers enter their lobbies before any room exists, so each room has to reach them as an
  // update.
  for (size_t i = 0; i < nodes_.size(); ++i)
    watchers.push_back(&LobbyPlayerAt(nodes_[i]->port(), "Watcher" + std::to_string(i)));
  for (size_t i = 0; i < nodes_.size(); ++i) HostOf(nodes_[i]->port(), rooms[i]);
  std::set<std::string> all(rooms.begin(), rooms.end());
  for (TestPlayer* w : watchers)
    EXPECT_TRUE(PumpUntil([&] { return Lists(*w, all); }, 5.0)) << "listed: " << Listed(*w).size();
  // Counts follow: a second player in Bridge shows on the node that does not hold it.
  TestPlayer& late = LobbyPlayerAt(nodes_[1]->port(), "Late");
  late.client.JoinRoom("Bridge");
  ASSERT_TRUE(PumpUntil([&] { return late.client.InRoom(); }));
  EXPECT_TRUE(PumpUntil([&] {
    for (const RoomInfo& r : watchers[0]->client.RoomList())
      if (r.name == "Bridge") return r.playerCount == 2;
    return false;
  }));

  // Harbour is held by node 0 while Thief asks node 2, which itself holds only Tunnel. The refusal
  // therefore depends on the name being claimed across nodes.
  TestPlayer& thief = LobbyPlayerAt(nodes_[2]->port(), "Thief");
  thief.client.CreateRoom("Harbour", RoomOptions{});
  EXPECT_TRUE(PumpUntil([&] { return thief.cb.Saw("create-failed"); }));
  EXPECT_EQ(thief.cb.lastCode, static_cast<int16_t>(NetError::RoomNameTaken));
  EXPECT_FALSE(thief.client.InRoom());
}

TEST_F(NodeDirectoryTest, AJoinOnOneNodeOfARoomOnAnotherLandsThereAndThePlayersSeeEachOther) {
  TestPlayer& host = HostOf(nodes_[1]->port(), "Bridge");
  TestPlayer& guest = LobbyPlayerAt(nodes_[0]->port(), "Guest");
  ASSERT_TRUE(PumpUntil([&] { return Lists(guest, {"Bridge"}); }));
  guest.client.JoinRoom("Bridge");
  ASSERT_TRUE(PumpUntil([&] { return guest.client.InRoom(); }));
  // The join moves the client from node 0 to node 1, yet the callbacks must report only the first
  // connection.
  EXPECT_EQ(std::count(guest.cb.events.begin(), guest.cb.events.end(), "connected"), 1)
      << "the node change stayed out of sight";
  // The room's creator is actor 1, so the guest enters as actor 2.
  EXPECT_TRUE(PumpUntil([&] { return host.cb.Saw("enter:2"); }));
  ASSERT_NE(guest.client.Player(1), nullptr);
  EXPECT_EQ(guest.client.Player(1)->nickName, "Host Bridge");
  // Both cars: an object of each reaches the other.
  int hostCar = host.client.Instantiate("Passat", {}, {});
  int guestCar = guest.client.Instantiate("Passat", {}, {});
  // Each id was returned on one client and is looked up on the other, so both must know the object
  // by the same view id.
  EXPECT_TRUE(PumpUntil([&] { return guest.client.Object(hostCar) && host.client.Object(guestCar); }));

  // The room's channel lives with the room: both chats reach it on the room's node.
  struct Lines : ChatListener {
    std::vector<std::string> got;
    void OnGetMessages(const std::string&, const std::vector<std::string>& senders,
                       const std::vector<std::string>& m) override {
      for (size_t i = 0; i < m.size(); ++i) got.push_back(senders[i] + ": " + m[i]);
    }
  } hostLines, guestLines;
  ChatClient hostChat(&hostLines), guestChat(&guestLines);
  // `chats_` keeps bare pointers to these locals, which die with the test body. Nothing may pump
  // after that; TearDown only disconnects the players.
  AddChat(hostChat);
  AddChat(guestChat);
  // The chats below take host, port and token from the room clients, so this also shows that the
  // guest's values already point at the new node.
  EXPECT_EQ(guest.client.ServerPort(), nodes_[1]->port());
  ASSERT_TRUE(hostChat.Connect(host.client.ServerHost(), host.client.ServerPort(), "test", host.client.ChatToken()));
  ASSERT_TRUE(
      guestChat.Connect(guest.client.ServerHost(), guest.client.ServerPort(), "test", guest.client.ChatToken()));
  ASSERT_TRUE(PumpUntil([&] { return hostChat.CanChat() && guestChat.CanChat(); }));
  hostChat.Subscribe({"Bridge"});
  guestChat.Subscribe({"Bridge"});
  // Both subscriptions must be complete before the guest publishes, so that the host is in the
  // channel when the line is sent.
  ASSERT_TRUE(PumpUntil([&] { return hostChat.TryGetChannel("Bridge") && guestChat.TryGetChannel("Bridge"); }));
  guestChat.PublishMessage("Bridge", "made it");
  EXPECT_TRUE(PumpUntil([&] { return !hostLines.got.empty(); }));
  EXPECT_EQ(hostLines.got, std::vector<std::string>{"Guest: made it"});
}

// What one chat user heard: private messages, friends' status, errors.
struct Heard : ChatListener {
  std::vector<std::string> privates, statuses, errors;
  void OnPrivateMessage(const std::string& sender, const std::string& message, const std::string&) override {
    privates.push_back(sender + ": " + message);
  }
  void OnStatusUpdate(const std::string& user, int status, bool, const std::string& message) override {
    // Joined as user, status number, message: Bob with status 2 and "Hey!" becomes "Host Bob 2
    // Hey!". An empty message leaves a trailing space, which expected lines must include.
    statuses.push_back(user + " " + std::to_string(status) + " " + message);
  }
  void DebugReturn(ChatDebugLevel level, const std::string& message) override {
    if (level == ChatDebugLevel::Error) errors.push_back(message);
  }
  // Searches everything heard so far, so a status that has since changed still matches.
  bool HeardStatus(const std::string& line) const {
    return std::find(statuses.begin(), statuses.end(), line) != statuses.end();
  }
};

TEST_F(NodeDirectoryTest, PrivateMessagesAndFriendsStatusReachUsersOnOtherNodes) {
  // Each user's chat speaks for a room connection of its own node.
  struct User {
    // Declared before `chat` so that it is destroyed after the client that was given its address.
    Heard heard;
    std::unique_ptr<ChatClient> chat;
  };
  // Held by pointer because the chat clients and `chats_` keep addresses into each User, which
  // must survive the vector growing.
  std::vector<std::unique_ptr<User>> users;
  auto chatUser = [&](size_t node, const std::string& nick) -> User& {
    TestPlayer& p = HostOf(nodes_[node]->port(), nick);
    users.push_back(std::make_unique<User>());
    User& u = *users.back();
    u.chat = std::make_unique<ChatClient>(&u.heard);
    AddChat(*u.chat);
    EXPECT_TRUE(u.chat->Connect("127.0.0.1", nodes_[node]->port(), "test", p.client.ChatToken()));
    EXPECT_TRUE(PumpUntil([&] { return u.chat->CanChat(); })) << nick;
    return u;
  };
  // HostOf names the room after the user and the player "Host <room>".
  User& alice = chatUser(0, "Alice");
  ASSERT_EQ(alice.chat->UserId(), "Host Alice");
  // Bob does not exist yet, so his status has to arrive later, when he comes online on node 2.
  alice.chat->AddFriends({"Host Bob"});
  User& bob = chatUser(2, "Bob");
  bob.chat->SetOnlineStatus(ChatClient::kOnline, "Hey!");
  EXPECT_TRUE(PumpUntil([&] { return alice.heard.HeardStatus("Host Bob 2 Hey!"); }))
      << "a friend on another node comes online";

  alice.chat->SendPrivateMessage("Host Bob", "over here");
  ASSERT_TRUE(PumpUntil([&] { return !bob.heard.privates.empty(); }));
  EXPECT_EQ(bob.heard.privates, std::vector<std::string>{"Host Alice: over here"});
  EXPECT_EQ(alice.heard.privates, std::vector<std::string>{"Host Alice: over here"})
      << "the sender sees its own line once";
  bob.chat->SendPrivateMessage("Host Alice", "coming");
  // Both lists reach two because each side sees its own line as well as the other's: "over here"
  // and "coming".
  EXPECT_TRUE(PumpUntil([&] { return bob.heard.privates.size() == 2 && alice.heard.privates.size() == 2; }));
  alice.chat->SendPrivateMessage("Host Nobody", "hello?");
  ASSERT_TRUE(PumpUntil([&] { return !alice.heard.errors.empty(); }));
  EXPECT_NE(alice.heard.errors.back().find("is not online"), std::string::npos) << alice.heard.errors.back();

  // A friend added while already online is told at once; a user id is unique across nodes.
  TestPlayer& twin = LobbyPlayerAt(nodes_[1]->port(), "Host Bob");
  // HostOf cannot be used here: to get the nick "Host Bob" it would have to create room "Bob",
  // which already exists on node 2.
  twin.client.CreateRoom("Twin", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return twin.client.InRoom(); }));
  users.push_back(std::make_unique<User>());
  User& carol = *users.back();
  carol.chat = std::make_unique<ChatClient>(&carol.heard);
  AddChat(*carol.chat);
  ASSERT_TRUE(carol.chat->Connect("127.0.0.1", nodes_[1]->port(), "test", twin.client.ChatToken()));
  ASSERT_TRUE(PumpUntil([&] { return carol.chat->CanChat(); }));
  // Here the 2 belongs to the user id, added because "Host Bob" is taken on another node. In the
  // status line awaited below, the 2 is Bob's status.
  EXPECT_EQ(carol.chat->UserId(), "Host Bob 2");
  carol.chat->AddFriends({"Host Bob"});
  EXPECT_TRUE(PumpUntil([&] { return carol.heard.HeardStatus("Host Bob 2 Hey!"); }));

  bob.chat->Disconnect();
  EXPECT_TRUE(PumpUntil([&] {
    return alice.heard.HeardStatus("Host Bob 0 ") && carol.heard.HeardStatus("Host Bob 0 ");
  })) << "a friend that goes is offline on every node";
  alice.chat->SendPrivateMessage("Host Bob", "still there?");
  // The first error came from "Host Nobody", the second from Bob, who is now offline.
  EXPECT_TRUE(PumpUntil([&] { return alice.heard.errors.size() == 2; }));
}

TEST_F(NodeDirectoryTest, JoinRandomFindsAnotherNodesOpenRoomAndFailsAsBeforeWithNone) {
  TestPlayer& seeker = LobbyPlayerAt(nodes_[0]->port(), "Seeker");
  // No room exists on any node yet, so the search has to fail across all of them.
  seeker.client.JoinRandomRoom({});
  ASSERT_TRUE(PumpUntil([&] { return seeker.cb.Saw("random-failed"); }));
  EXPECT_EQ(seeker.cb.lastCode, static_cast<int16_t>(NetError::NoMatchFound));

  RoomOptions locked;
  locked.password = "secret";
  TestPlayer& owner = LobbyPlayerAt(nodes_[1]->port(), "Owner");
  owner.client.CreateRoom("Vault", locked);
  ASSERT_TRUE(PumpUntil([&] { return owner.client.InRoom(); }));
  HostOf(nodes_[2]->port(), "Square");
  // Waits for both rooms to be listed, so that skipping Vault is a choice and not a matter of its
  // not being known yet.
  ASSERT_TRUE(PumpUntil([&] { return Lists(seeker, {"Vault", "Square"}); }));
  seeker.client.JoinRandomRoom({});
  ASSERT_TRUE(PumpUntil([&] { return seeker.client.InRoom(); }));
  EXPECT_EQ(seeker.client.CurrentRoom()->name, "Square") << "a locked room is never picked";
  EXPECT_EQ(seeker.client.ServerPort(), nodes_[2]->port());
}

TEST_F(NodeDirectoryTest, FortyJoinersAcrossTheNodesAtOnceSeatExactlyTwelve) {
  HostOf(nodes_[2]->port(), "Crowded");
  std::vector<TestPlayer*> joiners;
  std::vector<uint16_t> startedAt;
  for (int i = 0; i < 40; ++i) {
    // Players 0 to 39 spread as 14, 13 and 13 over the nodes, so 27 of them start away from the
    // node that holds the room.
    joiners.push_back(&LobbyPlayerAt(nodes_[i % 3]->port(), "J" + std::to_string(i)));
    startedAt.push_back(nodes_[i % 3]->port());
  }
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(joiners.begin(), joiners.end(), [](TestPlayer* j) { return Lists(*j, {"Crowded"}); });
  }));
  // The room's own node hears its joiners last, so redirected ones are among the twelve.
  for (size_t i = 0; i < joiners.size(); ++i)
    if (startedAt[i] != nodes_[2]->port()) {
      joiners[i]->client.JoinRoom("Crowded");
      joiners[i]->client.Service();  // on its way now
    }
  for (size_t i = 0; i < joiners.size(); ++i)
    if (startedAt[i] == nodes_[2]->port()) joiners[i]->client.JoinRoom("Crowded");
  // A joiner that is still being redirected is neither in the room nor refused, so the wait goes
  // on until each has a final answer.
  auto settled = [&] {
    return std::all_of(joiners.begin(), joiners.end(),
                       [](TestPlayer* j) { return j->client.InRoom() || j->cb.Saw("join-failed"); });
  };
  ASSERT_TRUE(PumpUntil(settled, 10.0));
  long seated = std::count_if(joiners.begin(), joiners.end(), [](TestPlayer* j) { return j->client.InRoom(); });
  // The host already holds one of the twelve seats, which leaves 11 for the 40 joiners.
  EXPECT_EQ(seated, 11) << "with the host, twelve";
  int redirectedIn = 0;
  for (size_t i = 0; i < joiners.size(); ++i) {
    TestPlayer& j = *joiners[i];
    if (j.client.InRoom()) {
      EXPECT_EQ(j.client.ServerPort(), nodes_[2]->port());
      if (startedAt[i] != nodes_[2]->port()) ++redirectedIn;
      continue;
    }
    EXPECT_EQ(j.cb.lastCode, static_cast<int16_t>(NetError::RoomFull)) << j.client.NickName();
    // A redirect comes only with a seat: the ones refused were refused where they were.
    EXPECT_EQ(j.client.ServerPort(), startedAt[i]) << j.client.NickName();
  }
  // Without this, the counts above could hold even if only the room's own node had filled the
  // seats.
  EXPECT_GT(redirectedIn, 0) << "some of the twelve came from the other nodes";
}

TEST_F(NodeDirectoryTest, ASeatReservedForARedirectThatIsNeverFollowedIsFreedWhenItRunsOut) {
  TestPlayer& host = LobbyPlayerAt(nodes_[2]->port(), "Host");
  RoomOptions pair;
  // One seat for the host and one to compete for.
  pair.maxPlayers = 2;
  host.client.CreateRoom("Pair", pair);
  ASSERT_TRUE(PumpUntil([&] { return host.client.InRoom(); }));
  TestPlayer& late = LobbyPlayerAt(nodes_[1]->port(), "Late");
  ASSERT_TRUE(PumpUntil([&] { return Lists(late, {"Pair"}); }));
  TestPlayer& watch = LobbyPlayerAt(nodes_[0]->port(), "Watch");
  ASSERT_TRUE(PumpUntil([&] { return Lists(watch, {"Pair"}); }));

  // Asked for the last seat on node A, and never goes to the room's node.
  RawPeer stray;
  ASSERT_TRUE(stray.Connect(nodes_[0]->port()));
  ASSERT_TRUE(stray.Hello("Stray"));
  // A raw peer is used because RoomClient follows a redirect by itself, while this one has to stop
  // after receiving it.
  stray.Send(msg::Encode(msg::JoinRoom{"Pair", "", {}}));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(stray.WaitFor(MsgType::Redirect, 2000, &bytes));
  WireReader in = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
  // A 32-bit field comes before the redirect's own fields and must be consumed first, or Read
  // would start in the wrong place.
  in.U32();
  msg::Redirect redirect = msg::Redirect::Read(in);
  ASSERT_TRUE(in.ok()) << in.error();
  EXPECT_EQ(redirect.room, "Pair");
  EXPECT_EQ(redirect.address, "127.0.0.1:" + std::to_string(nodes_[2]->port()));
  EXPECT_FALSE(redirect.reservation.empty()) << "the redirect carries the reservation";

  late.client.JoinRoom("Pair");
  ASSERT_TRUE(PumpUntil([&] { return late.cb.Saw("join-failed"); }));
  EXPECT_EQ(late.cb.lastCode, static_cast<int16_t>(NetError::RoomFull)) << "the reserved seat is taken";
  // Waits 2.0 + 0.5 = 2.5 seconds, a little past the reservation, while the clients stay serviced.
  PumpFor(kReservationSeconds + 0.5);
  late.client.JoinRoom("Pair");
  // Waits on InRoom alone: "join-failed" from the first try is still in the recorder and would end
  // the wait at once.
  ASSERT_TRUE(PumpUntil([&] { return late.client.InRoom(); })) << "the reservation ran out and freed the seat";
  EXPECT_EQ(late.client.ServerPort(), nodes_[2]->port());
  // Late becomes actor 2, so the reservation that was never used did not take up an actor number.
  EXPECT_TRUE(PumpUntil([&] { return host.cb.Saw("enter:2"); }));
}

TEST_F(NodeDirectoryTest, AKilledNodesRoomsLeaveTheOtherLobbiesWithinFiveSecondsAndItsPlayersReturnToALobby) {
  // A separate process can be killed with no chance to withdraw its rooms, which destroying an
  // in-process node would not show.
  uint16_t b = StartKillableNode();
  ASSERT_NE(b, 0) << "the node process did not say its port";
  TestPlayer& watchA = LobbyPlayerAt(nodes_[0]->port(), "WatchA");
  TestPlayer& watchC = LobbyPlayerAt(nodes_[2]->port(), "WatchC");
  // The player on B was given A as its second node.
  TestPlayer& doomed = NewPlayer("Doomed host");
  doomed.client.SetConnectTimeout(1.0);
  ASSERT_TRUE(doomed.client.ConnectToAddress(
      "127.0.0.1:" + std::to_string(b) + ",127.0.0.1:" + std::to_string(nodes_[0]->port()), "test"));
  ASSERT_TRUE(PumpUntil([&] { return doomed.client.State() == ClientState::ConnectedToMaster; }));
  doomed.client.CreateRoom("Doomed", RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return doomed.client.InRoom(); }));
  HostOf(nodes_[0]->port(), "Survivor");
  ASSERT_TRUE(PumpUntil([&] { return Lists(watchA, {"Doomed"}) && Lists(watchC, {"Doomed", "Survivor"}); }));

  Reap(killable_, SIGKILL);
  auto killed = std::chrono::steady_clock::now();
  // The limit of 8 seconds is longer than the 5 checked below, so a slow removal still gets
  // measured.
  EXPECT_TRUE(PumpUntil([&] { return ListsNone(watchA, {"Doomed"}) && ListsNone(watchC, {"Doomed"}); }, 8.0));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  EXPECT_LT(took, 5.0) << "the dead node's room stayed listed";
  EXPECT_TRUE(Lists(watchC, {"Survivor"}));
  // A room made after the kill shows that the remaining nodes still share new entries.
  TestPlayer& after = HostOf(nodes_[2]->port(), "AfterTheFall");
  EXPECT_TRUE(after.client.InRoom());
  EXPECT_TRUE(PumpUntil([&] { return Lists(watchA, {"AfterTheFall"}); }));

  // The dead node's player loses its room and is back in a lobby through another node,
  // which lists the rooms that are left.
  ASSERT_TRUE(PumpUntil([&] { return doomed.cb.Saw("disconnected:DisconnectByServer"); }, 10.0));
  EXPECT_TRUE(doomed.cb.Saw("left"));
  ASSERT_TRUE(doomed.client.Reconnect());
  ASSERT_TRUE(PumpUntil([&] { return doomed.client.State() == ClientState::ConnectedToMaster; }, 5.0));
  // The first address in the client's list is dead, so Reconnect has to end on the second, node 0.
  EXPECT_EQ(doomed.client.ServerPort(), nodes_[0]->port());
  // Reconnecting only reaches the master state; the room list needs the lobby to be joined again.
  doomed.client.JoinLobby();
  EXPECT_TRUE(PumpUntil([&] { return Lists(doomed, {"Survivor", "AfterTheFall"}) && ListsNone(doomed, {"Doomed"}); }));
}

TEST_F(NodeDirectoryTest, ARestartedRedisGetsEveryNodesRoomsBack) {
  TestPlayer& watchA = LobbyPlayerAt(nodes_[0]->port(), "WatchA");
  HostOf(nodes_[2]->port(), "Phoenix");
  ASSERT_TRUE(PumpUntil([&] { return Lists(watchA, {"Phoenix"}); }));
  Reap(redis_, SIGKILL);
  EXPECT_TRUE(PumpUntil([&] { return ListsNone(watchA, {"Phoenix"}); }, 10.0))
      << "a directory out of reach lists nothing stale";
  // No client acts after this, so the room can only reappear because its node enters it again.
  StartRedis();
  EXPECT_TRUE(PumpUntil([&] { return Lists(watchA, {"Phoenix"}); }, 20.0)) << "a restarted directory is filled again";
}

// After a restart the name must be claimed again before any node lists the room, and a
// node that has not yet reconnected must not grant the name on its own.
TEST_F(NodeDirectoryTest, ASeatReservedForAJoinRefusedOnTheRoomsNodeIsGivenBackAtOnce) {
  TestPlayer& host = LobbyPlayerAt(nodes_[2]->port(), "Host");
  RoomOptions vault;
  // With the host inside, only one seat is left, and the wrong guess reserves it before its
  // password is refused.
  vault.maxPlayers = 2;
  vault.password = "secret";
  host.client.CreateRoom("Vault", vault);
  ASSERT_TRUE(PumpUntil([&] { return host.client.InRoom(); }));
  TestPlayer& guesser = LobbyPlayerAt(nodes_[0]->port(), "Guesser");
  TestPlayer& friendOf = LobbyPlayerAt(nodes_[1]->port(), "Friend");
  ASSERT_TRUE(PumpUntil([&] { return Lists(guesser, {"Vault"}) && Lists(friendOf, {"Vault"}); }));
  guesser.client.JoinRoom("Vault", "guess");
  ASSERT_TRUE(PumpUntil([&] { return guesser.cb.Saw("join-failed"); }));
  EXPECT_EQ(guesser.cb.lastCode, static_cast<int16_t>(NetError::WrongPassword));
  EXPECT_EQ(guesser.client.ServerPort(), nodes_[2]->port()) << "refused on the room's node, after the redirect";
  // Well before the reservation would run out, the seat is free again.
  friendOf.client.JoinRoom("Vault", "secret");
  // Either answer ends the wait, so a refusal shows its code at once. The limit is 2.0 / 2 = 1
  // second.
  ASSERT_TRUE(
      PumpUntil([&] { return friendOf.client.InRoom() || friendOf.cb.Saw("join-failed"); }, kReservationSeconds / 2));
  EXPECT_TRUE(friendOf.client.InRoom()) << "code " << friendOf.cb.lastCode;
}

TEST_F(NodeDirectoryTest, ARestartedRedisKeepsEveryClaim) {
  TestPlayer& watchA = LobbyPlayerAt(nodes_[0]->port(), "WatchA");
  HostOf(nodes_[2]->port(), "Phoenix");
  ASSERT_TRUE(PumpUntil([&] { return Lists(watchA, {"Phoenix"}); }));
  Reap(redis_, SIGKILL);
  ASSERT_TRUE(PumpUntil([&] { return ListsNone(watchA, {"Phoenix"}); }, 10.0));
  StartRedis();
  // The room being listed again shows that its node is back in the directory before Thief tries
  // the name.
  ASSERT_TRUE(PumpUntil([&] { return Lists(watchA, {"Phoenix"}); }, 20.0));
  // Thief asks node 1 while the room lives on node 2, so the refusal rests on the claim made anew
  // in the restarted redis.
  TestPlayer& thief = LobbyPlayerAt(nodes_[1]->port(), "Thief");
  thief.client.CreateRoom("Phoenix", RoomOptions{});
  EXPECT_TRUE(PumpUntil([&] { return thief.cb.Saw("create-failed"); }));
  EXPECT_EQ(thief.cb.lastCode, static_cast<int16_t>(NetError::RoomNameTaken));
  EXPECT_FALSE(thief.client.InRoom());
}

}  // namespace
}  // namespace trelvona
