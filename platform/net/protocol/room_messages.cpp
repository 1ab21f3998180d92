/*
 * Turns each room message into packet fields and back, with every Write paired with a Read that
 * takes the same fields in the same order. Most messages lay their fields flat after the kind;
 * poses, players, records, room lines and created objects are nested arrays with a fixed item
 * count. Size limits are passed only on the reading side. A Read carries on after a failure and
 * still returns a struct, so its content counts only once the caller has seen ok() on the reader.
 * Optional fields sit at the end of a message, where reaching the end of the packet means they
 * were not sent.
 */
#include "platform/net/protocol/room_messages.h"

#include <algorithm>

namespace trelvona::msg {
namespace {

// The one place that sets the property limit for options, player entries, change sets, room lines
// and join filters alike.
PropertyTable ReadProps(WireReader& in) { return in.Props(NetLimits::kMaxProperties); }

// Writes the six options straight into the message with no array around them, so a NewRoom is
// seven flat fields: the name and these six. ReadOptions has to change in step, since a field out
// of place shifts all that follow.
void WriteOptions(WireWriter& w, const RoomOptions& o) {
  w.I32(o.maxPlayers).Bool(o.isVisible).Bool(o.isOpen).Props(o.customRoomProperties);
  w.Strings(o.customRoomPropertiesForLobby).Str(o.password);
}

RoomOptions ReadOptions(WireReader& in) {
  RoomOptions o;
  o.maxPlayers = in.I32();
  o.isVisible = in.Bool();
  o.isOpen = in.Bool();
  o.customRoomProperties = ReadProps(in);
  o.customRoomPropertiesForLobby = in.Strings(NetLimits::kMaxLobbyKeys, NetLimits::kMaxKey);
  o.password = in.Str(NetLimits::kMaxPassword);
  return o;
}

void WriteValues(WireWriter& w, const std::vector<NetValue>& values) {
  w.Array(static_cast<uint32_t>(values.size()));
  for (const auto& v : values) w.Value(v);
}

// A failure leaves the vector partly filled, so callers may use the result only while in.ok()
// holds.
std::vector<NetValue> ReadValues(WireReader& in) {
  std::vector<NetValue> out;
  // The limit is a ceiling, not an exact size: the loop takes items until the list ends. Testing
  // in.ok() as well stops it at the first bad value.
  WireReader list = in.Array(NetLimits::kMaxInstantiateData);
  while (in.ok() && !list.AtEnd()) out.push_back(list.Value());
  return out;
}

// The pose takes two slots in whatever holds it, one array of three and one of four, not seven.
// ObjectCreated counts it that way in its 11.
void WritePose(WireWriter& w, const NetVec3& p, const NetQuat& r) {
  w.Array(3).F32(p.x).F32(p.y).F32(p.z);
  w.Array(4).F32(r.x).F32(r.y).F32(r.z).F32(r.w);
}

// Both pointers are written through unchecked, so they must not be null; the callers pass members
// of the message they are filling.
void ReadPose(WireReader& in, NetVec3* p, NetQuat* r) {
  WireReader pos = in.Array(3);
  p->x = pos.F32();
  p->y = pos.F32();
  p->z = pos.F32();
  WireReader rot = in.Array(4);
  r->x = rot.F32();
  r->y = rot.F32();
  r->z = rot.F32();
  r->w = rot.F32();
}

}  // namespace

// ---- shared parts ----

void StreamRecord::Write(WireWriter& w) const { w.Array(4).U32(view).U32(tick).U32(seq).Bin(payload); }

// The fields are taken from the nested reader, yet callers such as Records::Read test only the
// outer one, so a failure inside the record has to show there.
StreamRecord StreamRecord::Read(WireReader& in) {
  WireReader a = in.Array(4);
  StreamRecord r;
  r.view = a.U32();
  r.tick = a.U32();
  r.seq = a.U32();
  // A view, not a copy: the packet's bytes must outlive the record and anything that keeps its
  // payload.
  r.payload = a.BinView(NetLimits::kMaxRecordBytes);
  return r;
}

// Written out because std::span has no operator==. Payloads compare by content, so equal bytes in
// two different buffers match, and differing lengths do not.
bool StreamRecord::operator==(const StreamRecord& o) const {
  return view == o.view && tick == o.tick && seq == o.seq && std::ranges::equal(payload, o.payload);
}

// Shared by RoomJoined and PlayerJoined, so a change of layout here alters both messages. The last
// item is the active flag, the opposite of isInactive: a present player is sent as true, and
// ReadPlayer turns it back.
void WritePlayer(WireWriter& w, const NetPlayer& p) {
  w.Array(4).I32(p.actorNumber).Str(p.nickName).Props(p.customProperties).Bool(!p.isInactive);
}

NetPlayer ReadPlayer(WireReader& in) {
  WireReader a = in.Array(4);
  NetPlayer p;
  p.actorNumber = a.I32();
  p.nickName = a.Str(NetLimits::kMaxNick);
  p.customProperties = ReadProps(a);
  p.isInactive = !a.Bool();
  return p;
}

// ---- client -> server ----

void Hello::Write(WireWriter& w) const { w.U32(protocolVersion).Str(appVersion).Str(nick); }

Hello Hello::Read(WireReader& in) {
  Hello m;
  m.protocolVersion = in.U32();
  m.appVersion = in.Str(NetLimits::kMaxAppVersion);
  // On another version nick stays empty and the rest of the packet unread without a failure, so
  // the caller has to compare protocolVersion as well as ok(). The two fields before this line are
  // read for any version and so must keep their place in all of them.
  if (m.protocolVersion == kProtocolVersion) m.nick = in.Str(NetLimits::kMaxNick);
  return m;
}

void ChatHello::Write(WireWriter& w) const { w.U32(protocolVersion).Str(appVersion).Bin(chatToken); }

ChatHello ChatHello::Read(WireReader& in) {
  ChatHello m;
  m.protocolVersion = in.U32();
  m.appVersion = in.Str(NetLimits::kMaxAppVersion);
  // Same rule as in Hello: with another version the token stays empty, which is not a read
  // failure.
  if (m.protocolVersion == kProtocolVersion) m.chatToken = in.Bin(NetLimits::kChatTokenBytes);
  return m;
}

void SetNick::Write(WireWriter& w) const { w.I32(actor).Str(nick); }

SetNick SetNick::Read(WireReader& in) {
  SetNick m;
  m.actor = in.I32();
  m.nick = in.Str(NetLimits::kMaxNick);
  return m;
}

template <MsgType T>
void NewRoom<T>::Write(WireWriter& w) const {
  w.Str(name);
  WriteOptions(w, options);
}

template <MsgType T>
NewRoom<T> NewRoom<T>::Read(WireReader& in) {
  NewRoom m;
  m.name = in.Str(NetLimits::kMaxRoomName);
  m.options = ReadOptions(in);
  return m;
}
// The template bodies are visible only in this source file, so other files link against these
// explicit instantiations. A new alias in the header without a matching line here compiles but
// fails to link. The same goes for the other templates below.
template struct NewRoom<MsgType::CreateRoom>;
template struct NewRoom<MsgType::JoinOrCreate>;

void JoinRoom::Write(WireWriter& w) const {
  w.Str(name).Str(password);
  // Left out entirely when empty, so the message is then two fields long. Read tells the cases
  // apart by whether anything follows the password, which is why the reservation must stay last.
  if (!reservation.empty()) w.Str(reservation);
}

JoinRoom JoinRoom::Read(WireReader& in) {
  JoinRoom m;
  m.name = in.Str(NetLimits::kMaxRoomName);
  m.password = in.Str(NetLimits::kMaxPassword);
  if (!in.AtEnd()) m.reservation = in.Str(NetLimits::kMaxReservation);
  return m;
}

void JoinRandom::Write(WireWriter& w) const { w.Props(expected); }
JoinRandom JoinRandom::Read(WireReader& in) { return {ReadProps(in)}; }

void RejoinRoom::Write(WireWriter& w) const { w.Str(name).Bin(token); }

RejoinRoom RejoinRoom::Read(WireReader& in) {
  RejoinRoom m;
  m.name = in.Str(NetLimits::kMaxRoomName);
  // The same 16 as for rejoinToken in RoomJoined::Read, where this token comes from; the two must
  // change together.
  m.token = in.Bin(16);
  return m;
}

template <MsgType T>
void PropsChange<T>::Write(WireWriter& w) const {
  w.Props(changes);
}
template <MsgType T>
PropsChange<T> PropsChange<T>::Read(WireReader& in) {
  return {ReadProps(in)};
}
template struct PropsChange<MsgType::SetRoomProps>;
template struct PropsChange<MsgType::RoomProps>;

template <MsgType T>
void Flags<T>::Write(WireWriter& w) const {
  w.Bool(visible).Bool(open);
}
template <MsgType T>
Flags<T> Flags<T>::Read(WireReader& in) {
  Flags m;
  m.visible = in.Bool();
  m.open = in.Bool();
  return m;
}
template struct Flags<MsgType::SetRoomFlags>;
template struct Flags<MsgType::RoomFlags>;

template <MsgType T>
void PlayerChange<T>::Write(WireWriter& w) const {
  w.I32(actor);
  w.Props(changes);
}
template <MsgType T>
PlayerChange<T> PlayerChange<T>::Read(WireReader& in) {
  PlayerChange m;
  m.actor = in.I32();
  m.changes = ReadProps(in);
  return m;
}
template struct PlayerChange<MsgType::SetPlayerProps>;
template struct PlayerChange<MsgType::PlayerProps>;

void Instantiate::Write(WireWriter& w) const {
  w.U32(view).Str(templateName);
  WritePose(w, position, rotation);
  w.U32(group);
  WriteValues(w, data);
}

Instantiate Instantiate::Read(WireReader& in) {
  Instantiate m;
  m.view = in.U32();
  m.templateName = in.Str(NetLimits::kMaxTemplateName);
  ReadPose(in, &m.position, &m.rotation);
  m.group = in.U32();
  m.data = ReadValues(in);
  return m;
}

template <MsgType T>
void ViewOnly<T>::Write(WireWriter& w) const {
  w.U32(view);
}
template <MsgType T>
ViewOnly<T> ViewOnly<T>::Read(WireReader& in) {
  return {in.U32()};
}
template struct ViewOnly<MsgType::Destroy>;
template struct ViewOnly<MsgType::ObjectDestroyed>;

// No count is written: the records run to the end of the packet. That lets a sender append records
// one by one until its budget is used, but nothing else can follow them.
template <MsgType T>
void Records<T>::Write(WireWriter& w) const {
  for (const auto& r : records) r.Write(w);
}
template <MsgType T>
Records<T> Records<T>::Read(WireReader& in) {
  Records m;
  while (in.ok() && !in.AtEnd()) m.records.push_back(StreamRecord::Read(in));
  // All or nothing: if the third of three records is cut short, the two good ones are dropped too,
  // so no part of a broken packet gets applied.
  if (!in.ok()) m.records.clear();
  return m;
}
template struct Records<MsgType::Stream>;
template struct Records<MsgType::StreamBatch>;
template struct Records<MsgType::LateStreamBatch>;

template <MsgType T>
void Scene<T>::Write(WireWriter& w) const {
  w.I32(scene);
}
template <MsgType T>
Scene<T> Scene<T>::Read(WireReader& in) {
  return {in.I32()};
}
template struct Scene<MsgType::LoadScene>;
template struct Scene<MsgType::SceneLoad>;

void Ping::Write(WireWriter& w) const { w.U32(clientMillis); }
Ping Ping::Read(WireReader& in) { return {in.U32()}; }

void SetInterest::Write(WireWriter& w) const {
  w.Array(static_cast<uint32_t>(groups.size()));
  for (uint8_t g : groups) w.U32(g);
}

SetInterest SetInterest::Read(WireReader& in) {
  SetInterest m;
  // Room for one entry per possible group, 0 to 255. Duplicates are kept and count towards the
  // limit.
  WireReader list = in.Array(256);
  while (in.ok() && !list.AtEnd()) {
    uint32_t g = list.U32();
    // The check comes before the cast, which would otherwise turn 300 into 44 unnoticed. The cast
    // value is still pushed, but the failure ends the loop and the list is cleared below.
    if (g > 255) in.Fail("interest group over 255");
    m.groups.push_back(static_cast<uint8_t>(g));
  }
  if (!in.ok()) m.groups.clear();
  return m;
}

// ---- server -> client ----

void Welcome::Write(WireWriter& w) const { w.U32(connection); }
Welcome Welcome::Read(WireReader& in) { return {in.U32()}; }

void Refused::Write(WireWriter& w) const { w.I32(code).Str(message); }

Refused Refused::Read(WireReader& in) {
  Refused m;
  m.code = in.I32();
  m.message = in.Str(NetLimits::kMaxStringValue);
  return m;
}

// The seven items are the name, two counts, three flags and the properties as one item. As in
// Records, lines follow the kind without a count, so a list split over several packets reads back
// as several complete RoomLists.
void RoomList::WriteEntry(WireWriter& w, const RoomInfo& r) {
  w.Array(7).Str(r.name).I32(r.playerCount).I32(r.maxPlayers);
  w.Bool(r.isOpen).Bool(r.isLocked).Bool(r.removedFromList).Props(r.customProperties);
}

void RoomList::Write(WireWriter& w) const {
  for (const auto& r : rooms) WriteEntry(w, r);
}

RoomList RoomList::Read(WireReader& in) {
  RoomList m;
  while (in.ok() && !in.AtEnd()) {
    WireReader e = in.Array(7);
    RoomInfo r;
    r.name = e.Str(NetLimits::kMaxRoomName);
    r.playerCount = e.I32();
    r.maxPlayers = e.I32();
    r.isOpen = e.Bool();
    r.isLocked = e.Bool();
    r.removedFromList = e.Bool();
    r.customProperties = ReadProps(e);
    m.rooms.push_back(std::move(r));
  }
  // One bad line empties the whole list, so lines read before it are not taken as a valid update.
  if (!in.ok()) m.rooms.clear();
  return m;
}

void RoomJoined::Write(WireWriter& w) const {
  w.Bool(created).Str(room.name).I32(room.maxPlayers).Bool(room.isVisible).Bool(room.isOpen).Bool(room.isLocked);
  w.Props(room.customProperties).Strings(room.lobbyKeys);
  w.I32(localActor).I32(room.masterActor).I32(room.scene).Bin(rejoinToken).Bin(chatToken);
  // The players need a count, unlike the lines of a RoomList, because the clock may follow them.
  w.Array(static_cast<uint32_t>(players.size()));
  for (const auto& p : players) WritePlayer(w, p);
  // Both clock values are sent or neither. Values set while hasClock is false are not sent and
  // read back as 0.
  if (hasClock) w.U32(tickMicros).U32(untilRelayMicros);
}

RoomJoined RoomJoined::Read(WireReader& in) {
  RoomJoined r;
  r.created = in.Bool();
  r.room.name = in.Str(NetLimits::kMaxRoomName);
  r.room.maxPlayers = in.I32();
  r.room.isVisible = in.Bool();
  r.room.isOpen = in.Bool();
  r.room.isLocked = in.Bool();
  r.room.customProperties = ReadProps(in);
  r.room.lobbyKeys = in.Strings(NetLimits::kMaxLobbyKeys, NetLimits::kMaxKey);
  r.localActor = in.I32();
  r.room.masterActor = in.I32();
  r.room.scene = in.I32();
  r.rejoinToken = in.Bin(16);
  r.chatToken = in.Bin(NetLimits::kChatTokenBytes);
  WireReader list = in.Array(NetLimits::kMaxRoomPlayers);
  while (in.ok() && !list.AtEnd()) r.players.push_back(ReadPlayer(list));
  // Anything left after the players is the clock. hasClock is set from ok() after both reads, so a
  // packet that ends after tickMicros fails and does not pass for one with a clock.
  if (in.ok() && !in.AtEnd()) {
    r.tickMicros = in.U32();
    r.untilRelayMicros = in.U32();
    r.hasClock = in.ok();
  }
  return r;
}

template <MsgType T>
void Refusal<T>::Write(WireWriter& w) const {
  w.U32(op).I32(code).Str(message);
}
template <MsgType T>
Refusal<T> Refusal<T>::Read(WireReader& in) {
  Refusal m;
  m.op = in.U32();
  m.code = static_cast<int16_t>(in.I32());
  m.message = in.Str(NetLimits::kMaxStringValue);
  return m;
}
template struct Refusal<MsgType::JoinFailed>;
template struct Refusal<MsgType::OpRefused>;

void PlayerJoined::Write(WireWriter& w) const { WritePlayer(w, player); }
PlayerJoined PlayerJoined::Read(WireReader& in) { return {ReadPlayer(in)}; }

// The flag goes out as it is, unlike in a player entry, which carries the opposite.
void PlayerLeft::Write(WireWriter& w) const { w.I32(actor).Bool(inactive); }

PlayerLeft PlayerLeft::Read(WireReader& in) {
  PlayerLeft m;
  m.actor = in.I32();
  m.inactive = in.Bool();
  return m;
}

void MasterChanged::Write(WireWriter& w) const { w.I32(actor); }
MasterChanged MasterChanged::Read(WireReader& in) { return {in.I32()}; }

void NickChanged::Write(WireWriter& w) const { w.I32(actor).Str(nick); }

NickChanged NickChanged::Read(WireReader& in) {
  NickChanged m;
  m.actor = in.I32();
  m.nick = in.Str(NetLimits::kMaxNick);
  return m;
}

void ObjectCreated::Write(WireWriter& w) const {
  const NetObject& o = object;
  // Eleven items: three here, two for the pose, the group, the data list as one, and the four
  // record fields. A new field must raise the count here and in Read.
  w.Array(11).U32(static_cast<uint32_t>(o.viewId)).I32(o.ownerActor).Str(o.templateName);
  WritePose(w, o.position, o.rotation);
  w.U32(o.group);
  WriteValues(w, o.data);
  // Tick, seq and record are written even when hasRecord is false, which keeps the array at eleven
  // items; the reader should go by hasRecord, not by an empty record.
  w.Bool(hasRecord).U32(tick).U32(seq).Bin(record);
}

ObjectCreated ObjectCreated::Read(WireReader& in) {
  WireReader a = in.Array(11);
  ObjectCreated m;
  NetObject& o = m.object;
  o.viewId = static_cast<int>(a.U32());
  o.ownerActor = a.I32();
  o.templateName = a.Str(NetLimits::kMaxTemplateName);
  ReadPose(a, &o.position, &o.rotation);
  o.group = static_cast<uint8_t>(a.U32());
  o.data = ReadValues(a);
  m.hasRecord = a.Bool();
  m.tick = a.U32();
  m.seq = a.U32();
  // Copied into the message's own vector, so an ObjectCreated may outlive its packet, unlike a
  // StreamRecord.
  m.record = a.Bin(NetLimits::kMaxRecordBytes);
  return m;
}

void Pong::Write(WireWriter& w) const {
  w.U32(clientMillis);
  if (hasClock) w.U32(tickMicros).U32(untilRelayMicros);
}

Pong Pong::Read(WireReader& in) {
  Pong m;
  m.clientMillis = in.U32();
  // A pong has one number or three. With clientMillis alone hasClock stays false; with more, both
  // clock values must read well for it to become true.
  if (in.ok() && !in.AtEnd()) {
    m.tickMicros = in.U32();
    m.untilRelayMicros = in.U32();
    m.hasClock = in.ok();
  }
  return m;
}

void ServerDraining::Write(WireWriter& w) const { w.U32(seconds); }
ServerDraining ServerDraining::Read(WireReader& in) { return {in.U32()}; }

void Redirect::Write(WireWriter& w) const {
  w.Str(room).Str(address);
  // Optional and last, as in JoinRoom, which carries it on to the other node under the same length
  // limit.
  if (!reservation.empty()) w.Str(reservation);
}

Redirect Redirect::Read(WireReader& in) {
  Redirect m;
  m.room = in.Str(NetLimits::kMaxRoomName);
  m.address = in.Str(NetLimits::kMaxStringValue);
  if (!in.AtEnd()) m.reservation = in.Str(NetLimits::kMaxReservation);
  return m;
}

}  // namespace trelvona::msg
