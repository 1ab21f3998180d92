#pragma once
// Events of the room client, all raised inside RoomClient::Service on the caller's
// thread. Override what you need.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/client_state.h"
#include "platform/net/net_object.h"
#include "platform/net/net_player.h"
#include "platform/net/room_info.h"

namespace trelvona {

class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause) {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  // The rooms that changed since the last update; removed ones carry removedFromList.
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>&) {}
  virtual void OnCreatedRoom() {}
  virtual void OnJoinedRoom() {}
  virtual void OnLeftRoom() {}
  virtual void OnCreateRoomFailed(int16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRoomFailed(int16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(int16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnPlayerEnteredRoom(const NetPlayer&) {}
  virtual void OnPlayerLeftRoom(const NetPlayer&) {}
  virtual void OnMasterClientSwitched(const NetPlayer&) {}
  virtual void OnPlayerPropertiesUpdate(const NetPlayer&, const PropertyTable& /*changed*/) {}
  virtual void OnRoomPropertiesUpdate(const PropertyTable& /*changed*/) {}
  virtual void OnObjectInstantiated(const NetObject&) {}
  virtual void OnObjectDestroyed(const NetObject&) {}
  // Scene synchronisation: load this scene (by build index) for the room.
  virtual void OnLoadScene(int /*sceneIndex*/) {}
  // The server refused a request (not the owner, not the master, over a limit).
  virtual void OnOperationRefused(const std::string& /*operation*/, int16_t /*code*/, const std::string& /*message*/) {}
};

}  // namespace trelvona
