/*
 * Runs the chat protocol over a ClientTransport and turns what arrives into listener calls.
 * Connect only starts the attempt and keeps the token; Service then sends the hello, passes
 * received packets to Handle and flushes the transport. The state goes from Disconnected to
 * Connecting, and to Connected when the welcome arrives; until then the sending methods refuse to
 * work. Channels are held only after the service confirms them. The listener may be null, is not
 * owned and must outlive its use here.
 */
#include "platform/net/chat_client.h"

#include "platform/net/client_transport.h"
#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/room_messages.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"

namespace trelvona {

ChatClient::ChatClient(ChatListener* listener) : listener_(listener), transport_(std::make_unique<ClientTransport>()) {}
// Defined here because the header only forward-declares ClientTransport, and unique_ptr needs the
// complete type to delete it. Destruction raises no listener events.
ChatClient::~ChatClient() = default;

// The state is stored before the listener hears of it, so State() and CanChat() already give the
// new answer inside the callback. It reports even when the state stays the same, which the delayed
// part of Disconnect relies on.
void ChatClient::SetState(ChatState s) {
  state_ = s;
  if (listener_) listener_->OnChatStateChange(s);
}

// The sending methods start here, so before the welcome they return false and encode nothing. The
// text in what completes the warning, as in "cannot publish while not connected".
bool ChatClient::Ready(const char* what) {
  if (CanChat()) return true;
  if (listener_)
    listener_->DebugReturn(ChatDebugLevel::Warning, std::string("chat: cannot ") + what + " while not connected");
  return false;
}

// True means only that the attempt has begun; its outcome follows through Service. When it returns
// false, the state, token, user id and channels are left as they were.
bool ChatClient::Connect(const std::string& host, uint16_t port, const std::string& appVersion,
                         const std::vector<uint8_t>& chatToken) {
  auto error = [&](const std::string& why) {
    if (listener_) listener_->DebugReturn(ChatDebugLevel::Error, "chat: " + why);
    return false;
  };
  if (state_ != ChatState::Disconnected) return error("already connected or connecting");
  // A token of the wrong length is turned away before a connection is opened.
  if (chatToken.size() != NetLimits::kChatTokenBytes) return error("chat needs the token of a room the player joined");
  std::string why;
  if (!transport_->Connect(host, port, &why)) return error(why);
  token_ = chatToken;
  userId_.clear();
  appVersion_ = appVersion;
  channels_.clear();
  // Comes last, so a listener reacting to the change finds the new token stored and the old user
  // id and channels gone.
  SetState(ChatState::Connecting);
  return true;
}

// Closes at once but leaves the events to the next Service call, so the listener is not called
// from in here. A repeated call does nothing, and the user id stays readable until the next
// Connect.
void ChatClient::Disconnect() {
  if (state_ == ChatState::Disconnected) return;
  transport_->Close();
  channels_.clear();
  state_ = ChatState::Disconnected;
  disconnectPending_ = true;
}

void ChatClient::Service() {
  // The flag is cleared before the callbacks, so a nested Service call does not raise the same
  // event again.
  if (disconnectPending_) {
    disconnectPending_ = false;
    SetState(ChatState::Disconnected);
    if (listener_) listener_->OnDisconnected();
  }
  ClientTransport::Event ev;
  // open() is tested before each poll because a callback may have closed the transport through
  // Disconnect.
  while (transport_->open() && transport_->Poll(ev)) {
    switch (ev.kind) {
      case ClientTransport::EventKind::Connected: {
        // An open transport is not enough to chat: the service first gets the version and token,
        // and the state stays Connecting until it answers with ChatWelcome.
        transport_->Send(msg::Encode(msg::ChatHello{kProtocolVersion, appVersion_, token_}), true);
        break;
      }
      case ClientTransport::EventKind::Disconnected: {
        // Read before SetState overwrites the state, as it decides which of the two errors is
        // reported.
        bool wasConnecting = state_ == ChatState::Connecting;
        transport_->Close();
        channels_.clear();
        if (listener_)
          listener_->DebugReturn(ChatDebugLevel::Error, wasConnecting ? "chat: could not connect to the chat service"
                                                                      : "chat: connection to the chat service lost");
        SetState(ChatState::Disconnected);
        if (listener_) listener_->OnDisconnected();
        return;
      }
      case ClientTransport::EventKind::Received: Handle(ev.data); break;
    }
    // A callback may have called Disconnect. Leaving here skips the flush and keeps the pending
    // events for the next Service call.
    if (state_ == ChatState::Disconnected) return;
  }
  transport_->Flush();
}

// The message cases read their fields first and call the listener only if in.ok() still holds. A
// bad read breaks out of the switch to the check below it, which gives a single warning.
void ChatClient::Handle(const std::vector<uint8_t>& bytes) {
  WireReader in = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
  uint32_t raw = in.U32();
  auto warn = [&](const std::string& why) {
    if (listener_) listener_->DebugReturn(ChatDebugLevel::Warning, "chat: " + why);
  };
  if (!in.ok()) return warn("undecodable packet dropped: " + in.error());
  // Fills three vectors in step, so one index stands for one line: id, sender, text. The in.ok()
  // test ends the loop at a broken entry, where AtEnd alone might not.
  auto readLines = [&](WireReader& list, std::vector<int>& ids, std::vector<std::string>& senders,
                       std::vector<std::string>& texts) {
    while (in.ok() && !list.AtEnd()) {
      WireReader m = list.Array(3);
      ids.push_back(m.I32());
      senders.push_back(m.Str(NetLimits::kMaxUserId));
      texts.push_back(m.Str(NetLimits::kMaxChatLine));
    }
  };
  switch (static_cast<MsgType>(raw)) {
    case MsgType::ChatWelcome:
      userId_ = in.Str(NetLimits::kMaxUserId);
      if (!in.ok()) break;
      SetState(ChatState::Connected);
      if (listener_) listener_->OnConnected();
      break;
    // Only reports the refusal. The state stays as it is until the transport signals a disconnect
    // or the caller disconnects.
    case MsgType::Refused: {
      msg::Refused refused = msg::Refused::Read(in);
      if (in.ok() && listener_)
        listener_->DebugReturn(ChatDebugLevel::Error, "chat: the service refused the connection: " + refused.message +
                                                          " - " + std::to_string(refused.code));
      break;
    }
    case MsgType::ChatSubscribed: {
      std::string name = in.Str(NetLimits::kMaxChannelName);
      bool ok = in.Bool();
      WireReader list = in.Array(NetLimits::kMaxHistory);
      std::vector<int> ids;
      std::vector<std::string> senders, texts;
      readLines(list, ids, senders, texts);
      if (!in.ok()) break;
      if (ok) {
        ChatChannel& ch = channels_.try_emplace(name, name).first->second;
        for (size_t i = 0; i < ids.size(); ++i) ch.Add(ids[i], senders[i], texts[i]);
      } else {
        warn("subscribing channel \"" + name + "\" was refused");
      }
      // Sent before the history, so the listener knows of the channel when its first lines come. A
      // refusal arrives here as false. The arguments are locals, so they survive a callback that
      // clears channels_.
      if (listener_) listener_->OnSubscribed({name}, {ok});
      if (ok && !ids.empty() && listener_) listener_->OnGetMessages(name, senders, texts);
      break;
    }
    case MsgType::ChatUnsubscribed: {
      std::string name = in.Str(NetLimits::kMaxChannelName);
      if (!in.ok()) break;
      channels_.erase(name);
      if (listener_) listener_->OnUnsubscribed({name});
      break;
    }
    case MsgType::ChatMessages: {
      std::string name = in.Str(NetLimits::kMaxChannelName);
      WireReader list = in.Array(NetLimits::kMaxHistory);
      std::vector<int> ids;
      std::vector<std::string> senders, texts;
      readLines(list, ids, senders, texts);
      auto it = channels_.find(name);
      // Lines for a channel that is not held, for instance after an unsubscribe, are dropped
      // without a warning.
      if (!in.ok() || it == channels_.end()) break;
      for (size_t i = 0; i < ids.size(); ++i) it->second.Add(ids[i], senders[i], texts[i]);
      if (listener_) listener_->OnGetMessages(name, senders, texts);
      break;
    }
    case MsgType::ChatPrivateMsg: {
      std::string sender = in.Str(NetLimits::kMaxUserId);
      std::string target = in.Str(NetLimits::kMaxUserId);
      std::string text = in.Str(NetLimits::kMaxChatLine);
      if (!in.ok()) break;
      // The conversation is named after the other side, as seen from this user.
      std::string channel = sender == userId_ ? userId_ + ":" + target : sender + ":" + userId_;
      if (listener_) listener_->OnPrivateMessage(sender, text, channel);
      break;
    }
    case MsgType::ChatStatusUpdate: {
      std::string user = in.Str(NetLimits::kMaxUserId);
      int32_t status = in.I32();
      std::string msg = in.Str(NetLimits::kMaxStatusMessage);
      // The third argument is fixed at true because the message has a text field, even if that
      // text is empty.
      if (in.ok() && listener_) listener_->OnStatusUpdate(user, status, true, msg);
      break;
    }
    // Both types carry the same fields, so they are read once and the type then picks the
    // callback.
    case MsgType::ChatUserSubscribed:
    case MsgType::ChatUserUnsubscribed: {
      std::string channel = in.Str(NetLimits::kMaxChannelName);
      std::string user = in.Str(NetLimits::kMaxUserId);
      if (!in.ok() || !listener_) break;
      if (static_cast<MsgType>(raw) == MsgType::ChatUserSubscribed)
        listener_->OnUserSubscribed(channel, user);
      else
        listener_->OnUserUnsubscribed(channel, user);
      break;
    }
    case MsgType::ChatError: {
      int32_t code = in.I32();
      std::string msg = in.Str(NetLimits::kMaxStringValue);
      if (in.ok() && listener_)
        listener_->DebugReturn(ChatDebugLevel::Error, "chat: " + msg + " - " + std::to_string(code));
      break;
    }
    // Returns instead of breaking, so an unknown type is not checked for malformed content as
    // well.
    default: warn("unexpected message " + std::to_string(raw) + " ignored"); return;
  }
  if (!in.ok()) warn("malformed message " + std::to_string(raw) + " dropped: " + in.error());
}

// True means the request went to the transport, not that it was granted. TryGetChannel finds the
// channel only after a later Service call has handled the confirmation.
bool ChatClient::Subscribe(const std::vector<std::string>& channels, int lastMessageId, int historyCount) {
  if (!Ready("subscribe")) return false;
  WireWriter w(MsgType::ChatSubscribe);
  w.Strings(channels).I32(lastMessageId).I32(historyCount);
  return transport_->Send(w, true);
}

// The channel stays held until ChatUnsubscribed arrives, so lines that come in before it are still
// added.
bool ChatClient::Unsubscribe(const std::vector<std::string>& channels) {
  if (!Ready("unsubscribe")) return false;
  WireWriter w(MsgType::ChatUnsubscribe);
  w.Strings(channels);
  return transport_->Send(w, true);
}

bool ChatClient::PublishMessage(const std::string& channel, const std::string& message) {
  if (!Ready("publish")) return false;
  // The limit counts bytes, not characters: an é takes two in UTF-8. A line of exactly
  // kMaxChatLine bytes still goes out.
  if (message.size() > NetLimits::kMaxChatLine) {
    if (listener_)
      listener_->DebugReturn(ChatDebugLevel::Warning,
                             "chat: line longer than " + std::to_string(NetLimits::kMaxChatLine) + " bytes not sent");
    return false;
  }
  WireWriter w(MsgType::ChatPublish);
  w.Str(channel).Str(message);
  return transport_->Send(w, true);
}

bool ChatClient::SendPrivateMessage(const std::string& user, const std::string& message) {
  if (!Ready("send a private message")) return false;
  WireWriter w(MsgType::ChatPrivate);
  w.Str(user).Str(message.substr(0, NetLimits::kMaxChatLine));
  return transport_->Send(w, true);
}

bool ChatClient::AddFriends(const std::vector<std::string>& users) {
  if (!Ready("add friends")) return false;
  WireWriter w(MsgType::ChatAddFriends);
  w.Strings(users);
  return transport_->Send(w, true);
}

bool ChatClient::RemoveFriends(const std::vector<std::string>& users) {
  if (!Ready("remove friends")) return false;
  WireWriter w(MsgType::ChatRemoveFriends);
  w.Strings(users);
  return transport_->Send(w, true);
}

bool ChatClient::SetOnlineStatus(int status, const std::string& message) {
  if (!Ready("set the online status")) return false;
  WireWriter w(MsgType::ChatStatus);
  w.I32(status).Str(message.substr(0, NetLimits::kMaxStatusMessage));
  return transport_->Send(w, true);
}

// The pointer leads into channels_. Map nodes do not move, so it survives changes to other
// channels, but it dies when this channel is unsubscribed, the connection ends or Connect starts
// anew. Look it up again rather than keep it across Service calls.
const ChatChannel* ChatClient::TryGetChannel(const std::string& name) const {
  auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : &it->second;
}

}  // namespace trelvona
