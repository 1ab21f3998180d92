#pragma once
// Where a room client is on its way from disconnected to a room, and why a connection ended.
namespace trelvona {

enum class ClientState { Disconnected, Connecting, ConnectedToMaster, InLobby, Joining, InRoom, Leaving };

enum class DisconnectCause {
  None,
  ClientLogic,    // the game asked for it
  ConnectFailed,  // the server could not be reached
  ServerRefused,  // protocol version mismatch or a full server
  Timeout,        // the connection went silent
  DisconnectByServer,
};

inline const char* ToText(ClientState s) {
  switch (s) {
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::ConnectedToMaster: return "ConnectedToMaster";
    case ClientState::InLobby: return "InLobby";
    case ClientState::Joining: return "Joining";
    case ClientState::InRoom: return "InRoom";
    case ClientState::Leaving: return "Leaving";
  }
  return "?";
}

inline const char* ToText(DisconnectCause c) {
  switch (c) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::ClientLogic: return "ClientLogic";
    case DisconnectCause::ConnectFailed: return "ConnectFailed";
    case DisconnectCause::ServerRefused: return "ServerRefused";
    case DisconnectCause::Timeout: return "Timeout";
    case DisconnectCause::DisconnectByServer: return "DisconnectByServer";
  }
  return "?";
}

}  // namespace trelvona
