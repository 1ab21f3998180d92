/*
 * Runs chat clients against the fixture's loopback server and checks what each user's listener was
 * told. A player first gets into a room, then its chat connects with the token of that room
 * connection, and only then does it subscribe to the channel named after the room. Callbacks are
 * flattened into strings, which the tests wait for while pumping the network. Where something must
 * not arrive, a test pumps a little longer before it looks.
 */
#include "platform/net/chat_client.h"

#include "platform/net/protocol/protocol.h"
#include "tests/net/loopback_fixture.h"

namespace trelvona {
namespace {

// Channel lines go to `lines` and the connect callback only sets a flag; the other callbacks
// append one "kind:details" string to `events`, so a test can wait for an exact text.
class ChatRecorder : public ChatListener {
 public:
  // Not cleared between steps, so a match means that the event happened at some time, not that it
  // is still the current state.
  std::vector<std::string> events;
  std::vector<std::string> lines;  // "channel|sender|text"
  bool connected = false;
  // The level is written as its number, so expectations such as "debug1:" and "debug2:" depend on
  // the values of the enum.
  void DebugReturn(ChatDebugLevel level, const std::string& m) override {
    events.push_back("debug" + std::to_string(static_cast<int>(level)) + ":" + m);
  }
  void OnConnected() override { connected = true; }
  void OnDisconnected() override { events.push_back("disconnected"); }
  void OnGetMessages(const std::string& ch, const std::vector<std::string>& s,
                     const std::vector<std::string>& m) override {
    // Senders and messages are parallel lists: s[i] wrote m[i].
    for (size_t i = 0; i < m.size(); ++i) lines.push_back(ch + "|" + s[i] + "|" + m[i]);
  }
  void OnPrivateMessage(const std::string& s, const std::string& m, const std::string&) override {
    events.push_back("private:" + s + ":" + m);
  }
  void OnSubscribed(const std::vector<std::string>& c, const std::vector<bool>& r) override {
    // Records the first channel only, which is enough because the tests subscribe to one at a
    // time. A refusal gets the suffix ":no", so an exact wait for "subscribed:Locked" is not met
    // by "subscribed:Locked:no".
    events.push_back("subscribed:" + c[0] + (r[0] ? "" : ":no"));
  }
  void OnUnsubscribed(const std::vector<std::string>& c) override { events.push_back("unsubscribed:" + c[0]); }
  void OnStatusUpdate(const std::string& u, int s, bool, const std::string& m) override {
    // An empty message still leaves the last colon, so going offline reads "status:Ann:0:".
    events.push_back("status:" + u + ":" + std::to_string(s) + ":" + m);
  }
  void OnUserSubscribed(const std::string& c, const std::string& u) override { events.push_back("in:" + c + ":" + u); }
  void OnUserUnsubscribed(const std::string& c, const std::string& u) override {
    events.push_back("out:" + c + ":" + u);
  }
  bool Saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  bool SawPrefix(const std::string& p) const {
    // rfind with position 0 can match only at the start, which makes this a starts-with test
    // without searching the rest.
    return std::any_of(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(p, 0) == 0; });
  }
};

// `rec` must stay declared before `client`: the client is given its address, and members are
// destroyed in reverse order, so the listener outlives the client.
struct ChatUser {
  ChatRecorder rec;
  ChatClient client{&rec};
  TestPlayer* player = nullptr;  // the room connection the chat speaks for
};

class ChatClientTest : public LoopbackFixture {
 protected:
  // A player seated in `room` (made if need be) whose chat is connected.
  ChatUser& Connected(const std::string& nick, const std::string& room) {
    users_.push_back(std::make_unique<ChatUser>());
    ChatUser& u = *users_.back();
    u.player = &LobbyPlayer(nick);
    // The room comes first because the chat token is taken from this connection once it is in the
    // room.
    u.player->client.JoinOrCreateRoom(room, RoomOptions{});
    // EXPECT rather than ASSERT, since a fatal assertion needs a void function and this one
    // returns a reference.
    EXPECT_TRUE(PumpUntil([&] { return u.player->client.InRoom(); })) << nick;
    AddChat(u.client);
    EXPECT_TRUE(u.client.Connect("127.0.0.1", port(), "test", u.player->client.ChatToken()));
    EXPECT_TRUE(PumpUntil([&] { return u.rec.connected; })) << nick;
    return u;
  }
  // Seats the user in a room with the channel's name, as a channel is open only to the players of
  // its room. The defaults ask for the server's usual history, which the history test shows to be
  // the last 20 lines.
  ChatUser& In(const std::string& nick, const std::string& channel, int lastId = 0, int history = -1) {
    ChatUser& u = Connected(nick, channel);
    u.client.Subscribe({channel}, lastId, history);
    EXPECT_TRUE(PumpUntil([&] { return u.rec.Saw("subscribed:" + channel); }));
    return u;
  }
  // Held by pointer so that adding users never moves one: the tests keep references to earlier
  // users, and each client has the address of its own recorder.
  std::vector<std::unique_ptr<ChatUser>> users_;
};

TEST_F(ChatClientTest, RoomChannelsCarryLinesToTheirSubscribersOnly) {
  ChatUser& a = In("Ann", "Room A");
  ChatUser& b = In("Ben", "Room A");
  ChatUser& c = In("Cem", "Room B");
  EXPECT_TRUE(PumpUntil([&] { return a.rec.Saw("in:Room A:Ben"); }));
  a.client.PublishMessage("Room A", "<color=green>Joined</color>");
  c.client.PublishMessage("Room B", "only for B");
  ASSERT_TRUE(PumpUntil([&] { return b.rec.lines.size() == 1 && c.rec.lines.size() == 1; }));
  // The wait above ends as soon as both lines are in. This extra time lets a line sent to the
  // wrong room, or sent twice, arrive before the exact comparisons.
  PumpFor(0.1);
  EXPECT_EQ(b.rec.lines, std::vector<std::string>{"Room A|Ann|<color=green>Joined</color>"});
  EXPECT_EQ(c.rec.lines, std::vector<std::string>{"Room B|Cem|only for B"});
  EXPECT_EQ(a.rec.lines.size(), 1u) << "the sender sees its own line once";
  // The channel's text form: "sender: message", each line ended by a line break.
  b.client.PublishMessage("Room A", "hi");
  ASSERT_TRUE(PumpUntil([&] { return a.rec.lines.size() == 2; }));
  EXPECT_EQ(a.client.TryGetChannel("Room A")->ToStringMessages(), "Ann: <color=green>Joined</color>\nBen: hi\n");
  EXPECT_EQ(a.client.TryGetChannel("Room B"), nullptr);
}

TEST_F(ChatClientTest, HistoryFollowsTheCountAndTheLastMessageId) {
  ChatUser& a = In("Ann", "Hist");
  for (int i = 1; i <= 25; ++i) a.client.PublishMessage("Hist", "line " + std::to_string(i));
  // Ann's own echoes show that the server has handled all 25 lines; a late joiner's history would
  // otherwise depend on timing.
  ASSERT_TRUE(PumpUntil([&] { return a.rec.lines.size() == 25; }));
  struct Case {
    int lastId, history;
    size_t expected;
    const char* first;
  };
  // The lines have ids 1 to 25. With lastId 0, history -1 gives the last 20 (6 to 25), 3 gives 23
  // to 25, and 0 gives none. A lastId of 22 gives what came after it, 23 to 25, and 25 leaves
  // nothing.
  std::vector<Case> cases = {
      {0, -1, 20, "line 6"}, {0, 3, 3, "line 23"}, {0, 0, 0, ""}, {22, -1, 3, "line 23"}, {25, -1, 0, ""}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // A new nick for each case, because the earlier users stay connected and a nick in use would
    // be changed.
    ChatUser& u = In("Late" + std::to_string(n++), "Hist", c.lastId, c.history);
    const ChatChannel* ch = u.client.TryGetChannel("Hist");
    ASSERT_NE(ch, nullptr);
    ASSERT_EQ(ch->messages().size(), c.expected);
    // front() on an empty list is undefined, so the cases that expect no lines stop at the count.
    if (c.expected) {
      EXPECT_EQ(ch->messages().front(), c.first);
    }
  }
}

TEST_F(ChatClientTest, NoticesStatusPrivateMessagesAndErrors) {
  ChatUser& a = In("Ann", "Room");
  ChatUser& b = In("Ben", "Room");
  a.client.SetOnlineStatus(ChatClient::kOnline, "Hey!");
  EXPECT_TRUE(PumpUntil([&] { return b.rec.Saw("status:Ann:2:Hey!"); }));
  b.client.SendPrivateMessage("Ann", "psst");
  // The sender gets its own private message back too, with itself as the sender, so both recorders
  // hold the same string.
  EXPECT_TRUE(PumpUntil([&] { return a.rec.Saw("private:Ben:psst") && b.rec.Saw("private:Ben:psst"); }));
  b.client.SendPrivateMessage("Nobody", "x");
  EXPECT_TRUE(PumpUntil([&] { return b.rec.SawPrefix("debug1:chat: user \"Nobody\" is not online"); }));
  b.client.PublishMessage("Elsewhere", "x");
  EXPECT_TRUE(PumpUntil([&] { return b.rec.SawPrefix("debug1:chat: not subscribed"); }));
  // One character over the limit is turned down by the call itself, with no pumping needed.
  EXPECT_FALSE(b.client.PublishMessage("Room", std::string(NetLimits::kMaxChatLine + 1, 'x')));
  b.client.Unsubscribe({"Room"});
  EXPECT_TRUE(PumpUntil([&] { return b.rec.Saw("unsubscribed:Room") && a.rec.Saw("out:Room:Ben"); }));
  a.client.Disconnect();
  EXPECT_TRUE(PumpUntil([&] { return a.rec.Saw("disconnected"); }));
  EXPECT_FALSE(a.client.PublishMessage("Room", "Left"));
  // Checked without pumping: the client reports this itself, as it has no connection left to ask.
  EXPECT_TRUE(a.rec.SawPrefix("debug2:chat: cannot publish"));
}

TEST_F(ChatClientTest, FriendsHearStatusWithoutSharingAChannelAndOfflineWhenTheUserGoes) {
  ChatUser& ann = In("Ann", "North");
  ChatUser& ben = In("Ben", "South");
  // This may reach the server before or after Ann's status. Either order works, since a friend's
  // present status is also sent when the friend is added.
  ben.client.AddFriends({"Ann", "Ben"});  // oneself is no friend
  ann.client.SetOnlineStatus(ChatClient::kOnline, "Hey!");
  EXPECT_TRUE(PumpUntil([&] { return ben.rec.Saw("status:Ann:2:Hey!"); }));
  ChatUser& cid = In("Cid", "West");
  cid.client.AddFriends({"Ann"});
  EXPECT_TRUE(PumpUntil([&] { return cid.rec.Saw("status:Ann:2:Hey!"); })) << "the status a friend has when added";
  cid.client.RemoveFriends({"Ann"});
  // Lets the removal reach the server before Ann goes; otherwise Cid could still rightly be told
  // that she is offline.
  PumpFor(0.1);
  ann.client.Disconnect();
  EXPECT_TRUE(PumpUntil([&] { return ben.rec.Saw("status:Ann:0:"); }));
  PumpFor(0.2);
  EXPECT_FALSE(cid.rec.Saw("status:Ann:0:")) << "a friend removed is followed no more";
  EXPECT_FALSE(ben.rec.SawPrefix("status:Ben:"));
}

}  // namespace
}  // namespace trelvona

namespace trelvona {
namespace {

TEST_F(ChatClientTest, OnlyPlayersOfARoomReadAndWriteItsChannelUnderTheirOwnNames) {
  // Set up by hand instead of through Connected, which joins with default options and so could not
  // make a room with a password.
  TestPlayer& host = LobbyPlayer("Host1");
  RoomOptions locked;
  locked.password = "right";
  host.client.CreateRoom("Locked", locked);
  ASSERT_TRUE(PumpUntil([&] { return host.client.InRoom(); }));
  users_.push_back(std::make_unique<ChatUser>());
  ChatUser& owner = *users_.back();
  owner.player = &host;
  AddChat(owner.client);
  ASSERT_TRUE(owner.client.Connect("127.0.0.1", port(), "test", host.client.ChatToken()));
  ASSERT_TRUE(PumpUntil([&] { return owner.rec.connected; }));
  EXPECT_EQ(owner.client.UserId(), "Host1") << "the chat is named after the room connection";
  owner.client.Subscribe({"Locked"});
  ASSERT_TRUE(PumpUntil([&] { return owner.rec.Saw("subscribed:Locked"); }));
  owner.client.PublishMessage("Locked", "the secret plan");

  // An outsider seated in a room of its own cannot subscribe or post in the locked one,
  // and one who took the host's nick chats under a name of its own.
  ChatUser& outsider = Connected("Host1", "Open");
  EXPECT_EQ(outsider.client.UserId(), "Host1 2");
  // Asks for 100 lines of history, so that a subscription granted by mistake would show the
  // owner's earlier line in `lines`.
  outsider.client.Subscribe({"Locked"}, 0, 100);
  ASSERT_TRUE(PumpUntil([&] { return outsider.rec.Saw("subscribed:Locked:no"); }));
  outsider.client.PublishMessage("Locked", "I am the host");
  EXPECT_TRUE(PumpUntil([&] { return outsider.rec.SawPrefix("debug1:chat: not subscribed"); }));
  PumpFor(0.1);
  EXPECT_TRUE(outsider.rec.lines.empty());
  EXPECT_EQ(owner.client.TryGetChannel("Locked")->ToStringMessages(), "Host1: the secret plan\n");

  // Lines cannot start lines of their own; a chat without a room connection is refused.
  owner.client.PublishMessage("Locked", "hi\nHost1: forged\r\x01");
  ASSERT_TRUE(PumpUntil([&] { return owner.rec.lines.size() == 2; }));
  EXPECT_EQ(owner.rec.lines.back(), "Locked|Host1|hi Host1: forged ");
  ChatRecorder rec;
  ChatClient forged(&rec);
  AddChat(forged);
  // The token has the right length but made-up bytes. Connect still returns true because it only
  // starts the attempt; the refusal comes later as a disconnect.
  ASSERT_TRUE(forged.Connect("127.0.0.1", port(), "test", std::vector<uint8_t>(NetLimits::kChatTokenBytes, 7)));
  EXPECT_TRUE(PumpUntil([&] { return rec.Saw("disconnected"); }));
  EXPECT_FALSE(rec.connected);

  // Leaving the room takes the player's chat out of its channel.
  host.client.LeaveRoom();
  EXPECT_TRUE(PumpUntil([&] { return owner.rec.Saw("unsubscribed:Locked"); }));
}

}  // namespace
}  // namespace trelvona
