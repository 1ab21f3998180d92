// Every message of the room connection through its struct: the exact bytes clients and
// servers of this protocol put on the wire (the fixture was taken once from the writers
// these structs replaced, and the Python test clients speak it too), the struct read
// back from them, and damaged packets refused with the reason.
#include "platform/net/protocol/room_messages.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/room_client.h"
#include "server/game_log/service_log_to_game_log.h"
#include "server/server_core.h"

namespace trelvona {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns two hex digits into one byte, so "0cc2" gives 12 and 194. An odd digit at the end is
// dropped, and an empty string gives no bytes.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The reverse of FromHex. The digits must be lower case, because the result is compared as text
// with the fixture strings.
std::string ToHex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The high half of the byte comes first: 0xa5 becomes "a5".
  for (uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// Client requests are read with the server's limits, the rest with the client's.
WireReader::Limits LimitsFor(MsgType kind) {
  auto k = static_cast<uint8_t>(kind);
  // Kinds 0 to 63 and 128 to 159 go to the server. Hello is 1 and ChatHello 128, so both get the
  // server's limits; Welcome is 64 and gets the client's. A new kind outside these ranges is read
  // with the client's limits.
  bool toServer = k < 64 || (k >= 128 && k < 160);
  return toServer ? WireReader::ServerLimits() : WireReader::ClientLimits();
}

// One message with its expected bytes and its written bytes. The message type is hidden inside the
// read function, so the tests can loop over messages of different types in one table.
struct Row {
  std::string name;
  // The expected packet in hex. It is fixed data: a difference from what is written now means that
  // the protocol has changed.
  std::string oldHex;
  MsgType kind;
  // The bytes the struct writes now. The tests that damage packets start from these.
  Bytes encoded;
  // Reads a packet of this kind back: whether it was read whole, equal to the row's
  // message, and the bytes of what was read, written again.
  std::function<bool(const Bytes&, std::string* error, Bytes* again, bool* equal)> read;
};

template <typename M>
Row MakeRow(std::string name, std::string oldHex, M m) {
  // The reader is left empty here and set below, as it needs the message type M, which Row itself
  // does not know.
  Row r{std::move(name), std::move(oldHex), M::kType, msg::Encode(m).Bytes(), {}};
  // Holds its own copy of the message, so the row can be used after MakeRow has returned. When
  // reading fails, only the error is set; the other two results keep what the caller put in them.
  r.read = [m](const Bytes& bytes, std::string* error, Bytes* again, bool* equal) {
    WireReader in = WireReader::Parse(bytes.data(), bytes.size(), LimitsFor(M::kType));
    // Takes the message number off the front, since M::Read starts at the first field.
    in.U32();
    M back = M::Read(in);
    *error = in.error();
    if (!in.ok()) return false;
    *equal = back == m;
    *again = msg::Encode(back).Bytes();
    // Bytes left over after the last field also count as not read whole, even though the fields
    // themselves were fine.
    return in.AtEnd();
  };
  return r;
}

// One property of each kind the tests send: integer, colour, string, boolean, float, a negative
// number too large for 16 bits, and nil.
PropertyTable Props() {
  return {{"map", NetValue(2)},
          {"look", NetValue(NetColour{1, 0.5f, 0.25f, 1})},
          {"name", NetValue("Night city")},
          {"fast", NetValue(true)},
          {"grip", NetValue(0.75f)},
          {"lap", NetValue(-70000)},
          {"gone", NetValue()}};
}

// Gives n bytes counting up from the first: Seq(0xa0, 16) runs from a0 to af. Past 255 it starts
// again at 0.
Bytes Seq(uint8_t from, size_t n) {
  Bytes v;
  for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(from + i));
  return v;
}

// Two ready-made stream payloads, built on first use and kept, so the returned reference stays
// valid. Any number but 0 gives the second.
const Bytes& Payload(int which) {
  static const Bytes first = [] {
    // Writes bare values with no message number in front, since a payload travels inside a record.
    WireWriter p;
    p.Value(NetValue(true)).Value(NetValue(0.25f)).Value(NetValue("indicator"));
    return p.Bytes();
  }();
  static const Bytes second = [] {
    WireWriter p;
    p.Value(NetValue(NetColour{1, 0, 0, 1})).Value(NetValue(-70000)).Value(NetValue());
    return p.Bytes();
  }();
  return which == 0 ? first : second;
}

// The first record has the view, tick, sequence number and payload that Created() also uses; the
// second differs in view, sequence number and payload.
std::vector<msg::StreamRecord> Records() { return {{2001, 600, 41, Payload(0)}, {2002, 600, 42, Payload(1)}}; }

NetPlayer Player(int actor, std::string nick, PropertyTable props, bool inactive) {
  NetPlayer p;
  p.actorNumber = actor;
  p.nickName = std::move(nick);
  p.customProperties = std::move(props);
  p.isInactive = inactive;
  return p;
}

// Fills the largest answer of the protocol by hand. Its bytes are fixed in the RoomJoined row, so
// changing a value here means changing that row too.
msg::RoomJoined Joined() {
  msg::RoomJoined m;
  m.created = true;
  m.room.name = "Harbour";
  m.room.maxPlayers = 12;
  m.room.isVisible = true;
  // Differs from the flags set before and after it, so exchanging it with either would change the
  // bytes.
  m.room.isOpen = false;
  m.room.isLocked = true;
  m.room.customProperties = Props();
  m.room.lobbyKeys = {"map"};
  m.localActor = 2;
  m.room.masterActor = 1;
  m.room.scene = 1;
  // The two tokens have the same length but different contents, so a swap between them would show.
  m.rejoinToken = Seq(0xa0, 16);
  m.chatToken = Seq(0x30, 16);
  // The name is split in two literals because a hex escape takes in all hex digits that follow:
  // joined, the "da" would become part of the escape.
  m.players = {Player(1,
                      "\xc3\x8f"
                      "da",
                      {{"car", NetValue("coupe")}}, false),
               Player(2, "Noor", {}, true)};
  // The clock is the optional end of this message: a tick of 100 ms, with the next relay 42 ms
  // away.
  m.hasClock = true;
  m.tickMicros = 100000;
  m.untilRelayMicros = 42000;
  return m;
}

msg::ObjectCreated Created() {
  msg::ObjectCreated m;
  m.object.viewId = 2001;
  m.object.ownerActor = 2;
  m.object.templateName = "Car";
  m.object.position = {1.5f, -2, 1e6f};
  m.object.rotation = {0, 0.7071f, 0, 0.7071f};
  m.object.group = 5;
  m.object.data = {NetValue(7), NetValue("blue")};
  // Announces the record that follows, so the row also covers an object that already has a latest
  // stream record.
  m.hasRecord = true;
  m.tick = 600;
  m.seq = 41;
  m.record = Payload(0);
  return m;
}

// The table the tests share, built once on first use. A row needs the hex and the struct to
// describe the same message, so a new message needs both.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    RoomOptions locked;
    locked.maxPlayers = 8;
    locked.isVisible = true;
    locked.isOpen = false;
    locked.customRoomProperties = Props();
    locked.customRoomPropertiesForLobby = {"map", "look"};
    locked.password = "secret";
    // Has the visible and open flags the other way round from the locked room, so mixing up the
    // two flags cannot pass in both rows.
    RoomOptions plain;
    plain.maxPlayers = 0;
    plain.isVisible = false;
    plain.isOpen = true;
    // The two rooms differ in flags, and only the first has properties, so the row also checks
    // where one room ends and the next begins.
    RoomInfo listed{"Harbour", 3, 12, true, false, false, {{"map", NetValue(2)}}};
    RoomInfo gone{"Old town", 0, 0, true, false, true, {}};
    // JoinRoom, Pong and Redirect have two rows each, one with their optional last part and one
    // without it.
    return std::vector<Row>{
        MakeRow("Hello", "0103a5312e342e32a4c38f6461",
                msg::Hello{kProtocolVersion, "1.4.2",
                           "\xc3\x8f"
                           "da"}),
        MakeRow("ChatHello", "cc8003a5312e342e32c410101112131415161718191a1b1c1d1e1f",
                msg::ChatHello{kProtocolVersion, "1.4.2", Seq(0x10, 16)}),
        MakeRow("SetNick", "0200a55269646572", msg::SetNick{0, "Rider"}),
        MakeRow("JoinLobby", "03", msg::JoinLobby{}),
        MakeRow("LeaveLobby", "04", msg::LeaveLobby{}),
        MakeRow("CreateRoom",
                "05d9284120726f6f6d206e616d65206f6620666f72747920636861726163746572732c206e6561726c792108c3"
                "c287a36d617002a46c6f6f6b94ca3f800000ca3f000000ca3e800000ca3f800000a46e616d65aa4e6967687420"
                "63697479a466617374c3a467726970ca3f400000a36c6170d2fffeee90a4676f6e65c092a36d6170a46c6f6f6b"
                "a6736563726574",
                msg::CreateRoom{"A room name of forty characters, nearly!", locked}),
        MakeRow("JoinOrCreate", "08a7486172626f757200c2c38090a0", msg::JoinOrCreate{"Harbour", plain}),
        MakeRow("JoinRoom", "06a7486172626f7572a27077", msg::JoinRoom{"Harbour", "pw", {}}),
        MakeRow("JoinRoom with its seat", "06a7486172626f7572a27077a27231", msg::JoinRoom{"Harbour", "pw", "r1"}),
        MakeRow("JoinRandom", "0781a36d617002", msg::JoinRandom{{{"map", NetValue(2)}}}),
        MakeRow("RejoinRoom", "09a7486172626f7572c410a0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
                msg::RejoinRoom{"Harbour", Seq(0xa0, 16)}),
        MakeRow("LeaveRoom", "0a", msg::LeaveRoom{}),
        MakeRow("SetRoomProps",
                "0b87a36d617002a46c6f6f6b94ca3f800000ca3f000000ca3e800000ca3f800000a46e616d65aa4e6967687420"
                "63697479a466617374c3a467726970ca3f400000a36c6170d2fffeee90a4676f6e65c0",
                msg::SetRoomProps{Props()}),
        MakeRow("SetRoomFlags", "0cc2c3", msg::SetRoomFlags{false, true}),
        MakeRow(
            "SetPlayerProps", "0d0382a3636172a5636f757065a6636f6c6f757294ca3dcccccdca3e4ccccdca3e99999aca3f800000",
            msg::SetPlayerProps{3, {{"car", NetValue("coupe")}, {"colour", NetValue(NetColour{0.1f, 0.2f, 0.3f, 1})}}}),
        MakeRow("Instantiate",
                "0ecd0bb9a343617293ca3fc00000cac0000000ca4974240094ca00000000ca3f350481ca00000000ca3f350481"
                "059207a4626c7565",
                msg::Instantiate{
                    3001, "Car", {1.5f, -2, 1e6f}, {0, 0.7071f, 0, 0.7071f}, 5, {NetValue(7), NetValue("blue")}}),
        MakeRow("Destroy", "0fcd0bb9", msg::Destroy{3001}),
        MakeRow("Stream",
                "1094cd07d1cd025829c410c3ca3e800000a9696e64696361746f7294cd07d2cd02582ac41b94ca3f800000ca00"
                "000000ca00000000ca3f800000d2fffeee90c0",
                msg::Stream{Records()}),
        MakeRow("LoadScene", "1102", msg::LoadScene{2}),
        MakeRow("Ping", "12cedeadbeef", msg::Ping{0xdeadbeef}),
        MakeRow("SnapshotDone", "13", msg::SnapshotDone{}),
        MakeRow("SetInterest", "14930005ccff", msg::SetInterest{{0, 5, 255}}),
        MakeRow("Welcome", "404d", msg::Welcome{77}),
        MakeRow("Refused", "4105d92770726f746f636f6c2076657273696f6e20322c207468652073657276657220737065616b732033",
                msg::Refused{5, "protocol version 2, the server speaks 3"}),
        MakeRow("LobbyJoined", "42", msg::LobbyJoined{}),
        MakeRow("LobbyLeft", "43", msg::LobbyLeft{}),
        MakeRow("RoomList", "4497a7486172626f7572030cc3c2c281a36d61700297a84f6c6420746f776e0000c3c2c380",
                msg::RoomList{{listed, gone}}),
        MakeRow("RoomJoined",
                "45c3a7486172626f75720cc3c2c387a36d617002a46c6f6f6b94ca3f800000ca3f000000ca3e800000ca3f8000"
                "00a46e616d65aa4e696768742063697479a466617374c3a467726970ca3f400000a36c6170d2fffeee90a4676f"
                "6e65c091a36d6170020101c410a0a1a2a3a4a5a6a7a8a9aaabacadaeafc410303132333435363738393a3b3c3d"
                "3e3f929401a4c38f646181a3636172a5636f757065c39402a44e6f6f7280c2ce000186a0cda410",
                Joined()),
        MakeRow("RoomLeft", "46", msg::RoomLeft{}),
        MakeRow("JoinFailed", "47010dbc6120726f6f6d20776974682074686973206e616d6520657869737473",
                msg::JoinFailed{1, 13, "a room with this name exists"}),
        MakeRow("PlayerJoined", "489404a44e6f6f7281a3636172a376616ec3",
                msg::PlayerJoined{Player(4, "Noor", {{"car", NetValue("van")}}, false)}),
        MakeRow("PlayerLeft", "4904c3", msg::PlayerLeft{4, true}),
        MakeRow("MasterChanged", "4a02", msg::MasterChanged{2}),
        MakeRow("PlayerProps", "4b0482a57265616479c3a3636172c0",
                msg::PlayerProps{4, {{"ready", NetValue(true)}, {"car", NetValue()}}}),
        MakeRow("NickChanged", "4c04a54e6f6f7232", msg::NickChanged{4, "Noor2"}),
        MakeRow("RoomProps",
                "4d87a36d617002a46c6f6f6b94ca3f800000ca3f000000ca3e800000ca3f800000a46e616d65aa4e6967687420"
                "63697479a466617374c3a467726970ca3f400000a36c6170d2fffeee90a4676f6e65c0",
                msg::RoomProps{Props()}),
        MakeRow("RoomFlags", "4ec3c2", msg::RoomFlags{true, false}),
        MakeRow("ObjectCreated",
                "4f9bcd07d102a343617293ca3fc00000cac0000000ca4974240094ca00000000ca3f350481ca00000000ca3f35"
                "0481059207a4626c7565c3cd025829c410c3ca3e800000a9696e64696361746f72",
                Created()),
        MakeRow("ObjectDestroyed", "50cd07d1", msg::ObjectDestroyed{2001}),
        MakeRow("StreamBatch",
                "5194cd07d1cd025829c410c3ca3e800000a9696e64696361746f7294cd07d2cd02582ac41b94ca3f800000ca00"
                "000000ca00000000ca3f800000d2fffeee90c0",
                msg::StreamBatch{Records()}),
        MakeRow("LateStreamBatch",
                "5694cd07d1cd025829c410c3ca3e800000a9696e64696361746f7294cd07d2cd02582ac41b94ca3f800000ca00"
                "000000ca00000000ca3f800000d2fffeee90c0",
                msg::LateStreamBatch{Records()}),
        MakeRow("SceneLoad", "5201", msg::SceneLoad{1}),
        MakeRow("Pong", "53cedeadbeefce000186a0cda410", msg::Pong{0xdeadbeef, true, 100000, 42000}),
        MakeRow("Pong outside a room", "530c", msg::Pong{12}),
        MakeRow("OpRefused",
                "540b04d92e6f6e6c7920746865206d617374657220636c69656e74206368616e67657320726f6f6d2070726f70"
                "657274696573",
                msg::OpRefused{11, 4, "only the master client changes room properties"}),
        MakeRow("SnapshotEnd", "55", msg::SnapshotEnd{}),
        MakeRow("ServerDraining", "571e", msg::ServerDraining{30}),
        MakeRow("Redirect", "58a7486172626f7572ad31302e302e302e373a35303536",
                msg::Redirect{"Harbour", "10.0.0.7:5056", {}}),
        MakeRow("Redirect with a seat", "58a7486172626f7572ad31302e302e302e373a35303536a27231",
                msg::Redirect{"Harbour", "10.0.0.7:5056", "r1"}),
    };
  }();
  return rows;
}

// Checks writing and reading separately against the fixture. A mistake made the same way in both
// would survive a plain round trip, but not this.
TEST(RoomMessagesTest, EachMessageWritesTheBytesOfTheProtocolAndReadsBackEqual) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ToHex(row.encoded), row.oldHex);
    std::string error;
    Bytes again;
    bool equal = false;
    // Reads the fixture's bytes rather than those just written, so reading is tested even when
    // writing went wrong.
    EXPECT_TRUE(row.read(FromHex(row.oldHex), &error, &again, &equal)) << error;
    EXPECT_TRUE(equal);
  }
}

// Offsets where a top-level value of the packet ends: a prefix up to one decodes.
std::vector<size_t> ValueEnds(const Bytes& packet) {
  std::vector<size_t> ends;
  // Tries each length and keeps those that decode without an error. For SetRoomFlags, 0cc2c3, that
  // is 1, 2 and 3; the first end comes after the message number.
  for (size_t cut = 1; cut <= packet.size(); ++cut)
    if (WireReader::Parse(packet.data(), cut, WireReader::ClientLimits()).ok()) ends.push_back(cut);
  return ends;
}

TEST(RoomMessagesTest, ACutPacketIsRefusedWithTheReasonUnlessItEndsWhereAnOptionalTailBegins) {
  for (const Row& row : Rows()) {
    // Stops one byte short of the whole packet, so messages that are a lone number have nothing to
    // cut and are passed over.
    for (size_t cut = 1; cut < row.encoded.size(); ++cut) {
      SCOPED_TRACE(row.name + " cut at " + std::to_string(cut));
      Bytes prefix(row.encoded.begin(), row.encoded.begin() + static_cast<long>(cut));
      std::string error;
      Bytes again;
      bool equal = false;
      // JoinRoom with its seat, cut just before the seat, is byte for byte the JoinRoom row
      // without one, so reading it whole is correct.
      if (row.read(prefix, &error, &again, &equal)) {
        // Lists of rooms or records, and the room clock, may end early; then what was
        // read is the prefix itself.
        EXPECT_EQ(ToHex(again), ToHex(prefix));
        // Something was cut off, so a prefix that still equals the full message would mean a field
        // was lost unnoticed.
        EXPECT_FALSE(equal);
      } else {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

TEST(RoomMessagesTest, AFieldOfTheWrongTypeFailsTheMessageWithTheTypeItExpected) {
  for (const Row& row : Rows()) {
    std::vector<size_t> ends = ValueEnds(row.encoded);
    // Field i + 1 lies between end i and end i + 1, as end 0 closes the message number. A message
    // without fields gives no rounds.
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
      SCOPED_TRACE(row.name + " field " + std::to_string(i + 1));
      // The field between two value ends becomes a nil, which no field of any message takes.
      Bytes damaged(row.encoded.begin(), row.encoded.begin() + static_cast<long>(ends[i]));
      damaged.push_back(0xc0);
      damaged.insert(damaged.end(), row.encoded.begin() + static_cast<long>(ends[i + 1]), row.encoded.end());
      std::string error;
      Bytes again;
      bool equal = false;
      EXPECT_FALSE(row.read(damaged, &error, &again, &equal));
      // Asks for the type error in particular: a complaint about missing data would mean the
      // packet was put together wrongly.
      EXPECT_TRUE(error.rfind("expected ", 0) == 0) << error;
    }
  }
}

TEST(RoomMessagesTest, ValuesOverTheirLimitsAreRefused) {
  struct Case {
    const char* what;
    std::function<Bytes()> packet;
    std::function<bool(const Bytes&, std::string*)> read;
    const char* error;
  };
  // Makes a reader for the type of its argument; the value itself is not used. This lets the table
  // below hold readers of different message types.
  auto reads = [](auto message) {
    using M = decltype(message);
    return [](const Bytes& b, std::string* error) {
      // The limits depend on the direction, so a request is measured as the server would measure
      // it.
      WireReader in = WireReader::Parse(b.data(), b.size(), LimitsFor(M::kType));
      in.U32();
      M::Read(in);
      *error = in.error();
      return in.ok();
    };
  };
  // Most cases go just one over the limit: 33 bytes for 32, group 256 for 255, 17 for 16 and 257
  // for 256. The packets built with Encode show that writing does not enforce these limits;
  // reading does.
  const std::vector<Case> cases = {
      {"a nick of 33 bytes",
       [] {
         return msg::Encode(msg::SetNick{0, std::string(33, 'n')}).Bytes();
       },
       reads(msg::SetNick{}), "string longer than 32 bytes"},
      {"an interest group of 256", [] { return FromHex("1491cd0100"); }, reads(msg::SetInterest{}),
       "interest group over 255"},
      {"a rejoin token of 17 bytes",
       [] {
         return msg::Encode(msg::RejoinRoom{"R", Seq(0, 17)}).Bytes();
       },
       reads(msg::RejoinRoom{}), "payload longer than 16 bytes"},
      {"a record payload of 257 bytes",
       [] {
         return msg::Encode(msg::StreamBatch{{{1, 2, 3, Bytes(257, 0xc0)}}}).Bytes();
       },
       reads(msg::StreamBatch{}), "payload longer than 256 bytes"},
      {"a colour of three channels", [] { return FromHex("0b81a16193ca3f800000ca3f800000ca3f800000"); },
       reads(msg::SetRoomProps{}), "a colour has four channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(c.read(c.packet(), &error));
    // Compares the full text, because the limit's number is part of the message and a changed
    // limit should show here.
    EXPECT_EQ(error, c.error);
  }
}

// The service names the message it drops, so a log line says which request was broken.
TEST(RoomMessagesTest, TheServerNamesTheMalformedRequestItDrops) {
  // Throws away whatever the server wants to send; this test looks only at the log. It is declared
  // before the core and so outlives it.
  struct NullOutbox : Outbox {
    void Send(ClientId, std::span<const uint8_t>, bool) override {}
    void Kick(ClientId) override {}
  } out;
  ServerConfig config;
  config.passwords.threads = 0;
  ServerCore core(config, out);
  // Joins the service's log to the game log, where LogCapture looks for the lines.
  SendServiceLogToGameLog();
  LogCapture capture;
  core.OnConnect(1, 1);
  // A proper hello comes first, so that the broken requests arrive from a client that has
  // introduced itself.
  WireWriter hello = msg::Encode(msg::Hello{kProtocolVersion, "test", "Ada"});
  core.OnReceive(1, hello.data(), hello.size(), kReliableChannel, 1);
  // A SetNick with a number where the nickname belongs.
  const Bytes nickAsNumber = FromHex("020005");
  core.OnReceive(1, nickAsNumber.data(), nickAsNumber.size(), kReliableChannel, 1);
  EXPECT_TRUE(capture.Contains("malformed SetNick (2) dropped: expected a string"));
  // A SetRoomFlags that ends after the first of its two flags. It comes from the same client, so
  // it also shows that the earlier bad request did not stop its requests from being read.
  const Bytes flagsCut = FromHex("0cc2");
  core.OnReceive(1, flagsCut.data(), flagsCut.size(), kReliableChannel, 1);
  EXPECT_TRUE(capture.Contains("malformed SetRoomFlags (12) dropped: missing boolean"));
}

// A server of raw ENet on loopback that says whatever the test gives it.
class RawServer {
 public:
  RawServer() {
    // ENet has to be started before any of its other calls.
    EnetRuntime::Ensure();
    // The zeroed address leaves the port at 0, which lets the system pick a free one.
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    // Room for one client, with no bandwidth limit in either direction.
    host_ = enet_host_create(&a, 1, kChannelCount, 0, 0);
    // Asks the socket for the port it really got, as the address passed in still says 0.
    enet_socket_get_address(host_->socket, &a);
    port_ = a.port;
  }
  ~RawServer() { enet_host_destroy(host_); }
  uint16_t port() const { return port_; }
  // Serves until `done`, answering the hello with a welcome; false on a timeout.
  bool PumpUntil(RoomClient& client, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Client and server share this thread, so the client has to be served here too or neither
      // side would get on.
      client.Service();
      ENetEvent ev;
      // Waits up to a millisecond for an event and takes all that are ready before looking at the
      // condition again.
      while (enet_host_service(host_, &ev, 1) > 0) {
        // Remembers whom to send to; Send needs this, so a connection must have been pumped in
        // first.
        if (ev.type == ENET_EVENT_TYPE_CONNECT) peer_ = ev.peer;
        if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
        // The length is checked first, because an empty packet has no first byte to compare.
        if (ev.packet->dataLength > 0 && ev.packet->data[0] == static_cast<uint8_t>(MsgType::Hello))
          Send(msg::Encode(msg::Welcome{1}).Bytes());
        // A received packet belongs to the receiver, who has to free it.
        enet_packet_destroy(ev.packet);
      }
    }
    return true;
  }
  void Send(const Bytes& bytes) {
    // ENet copies the bytes into the packet, so the caller's buffer may go away right after the
    // call.
    enet_peer_send(peer_, kReliableChannel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    // Sends at once instead of waiting for the next round of serving.
    enet_host_flush(host_);
  }

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  uint16_t port_ = 0;
};

// A broken message from the server is dropped with its name and the reason; the
// connection goes on and the next good message is handled.
TEST(RoomMessagesTest, TheClientDropsAMalformedMessageByNameAndGoesOn) {
  RawServer server;
  RoomClient client;
  client.SetConnectTimeout(3);
  ASSERT_TRUE(client.ConnectToAddress("127.0.0.1", server.port(), "test"));
  ASSERT_TRUE(server.PumpUntil(client, [&] { return client.State() == ClientState::ConnectedToMaster; }));
  struct Case {
    const char* hex;
    const char* logged;
  };
  // One of these does not decode at all, so its log line cannot name the message; the others
  // decode and then fail on a field.
  const std::vector<Case> cases = {
      {"49a14104c3", "malformed PlayerLeft dropped: expected a 32-bit integer"},
      {"4496a7486172626f7572030cc3c2c2", "malformed RoomList dropped: missing properties"},
      {"45c3a7486172626f7572", "malformed RoomJoined dropped: missing integer"},
      {"50a178", "malformed ObjectDestroyed dropped: expected an unsigned 32-bit integer"},
      {"4f9bcd07d102a3436172", "undecodable packet from the server dropped"},
      {"53cedeadbeefce000186a0", "malformed Pong dropped: missing integer"},
      {"4701", "malformed JoinFailed dropped: missing integer"},
  };
  LogCapture capture;
  // All go out reliably on one channel and so arrive in order. Once the good message behind them
  // has put the client in the lobby, the broken ones have been dealt with.
  for (const Case& c : cases) server.Send(FromHex(c.hex));
  server.Send(msg::Encode(msg::LobbyJoined{}).Bytes());
  ASSERT_TRUE(server.PumpUntil(client, [&] { return client.InLobby(); }));
  for (const Case& c : cases) EXPECT_TRUE(capture.Contains(c.logged)) << c.logged;
  // The broken room list had begun with a room; none of it may be kept.
  EXPECT_EQ(client.RoomList().size(), 0u);
}

}  // namespace
}  // namespace trelvona
