#pragma once
// The networked identity of an object made from a room's networked object: its view,
// its owner, and the components whose state travels with every tick of the view.
#include <string>

#include "platform/engine/component.h"
#include "platform/net/net_player.h"
#include "platform/net/serialization_stream.h"

namespace trelvona {

// A component whose state rides on its object's view. The owner writes, copies read,
// in the order of the components on the object.
class NetworkObserved {
 public:
  virtual ~NetworkObserved() = default;
  virtual void OnSerializeView(SerializationStream& stream) = 0;
};

class NetworkView : public Component {
  TRELVONA_COMPONENT(NetworkView)
 public:
  int viewId = 0;
  int ownerActor = 0;
  // An object that no room made (a scene's own car) belongs to this client.
  bool isMine = true;
  // Every tick's record is sent in full without a delivery guarantee.
  bool unreliable = false;

  void Describe(Fields& f) override;
  const NetPlayer* Owner() const;
  std::string OwnerNick() const;
  // The car's record for one tick: the vehicle's own sync first, then each observer.
  void Serialize(SerializationStream& stream);

  // The view of `object`, or null; objects outside rooms have none.
  static NetworkView* Of(const GameObject* object);
  // The object tagged `tag` whose view this client owns.
  static GameObject* FindMine(Engine& engine, const std::string& tag);
};

}  // namespace trelvona
