/*
 * Links an object to its owner and carries its state. Serialize walks the same parts for writing
 * and reading, and adds nothing between them to tell them apart. The owner's object and its copies
 * must therefore hold the same observers in the same order, or a reader would take one component's
 * values for another's.
 */
#include "game/multiplayer/network_view.h"

#include <cstdint>
#include <vector>

#include "game/multiplayer/online_session.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/vehicle/vehicle_network_sync.h"

namespace trelvona {

void NetworkView::Describe(Fields& f) {
  f.field("viewId", viewId);
  f.field("ownerActor", ownerActor);
  f.field("isMine", isMine);
  f.field("unreliable", unreliable);
  f.property("ownerNick", [this] { return Value::String(OwnerNick()); });
}

const NetPlayer* NetworkView::Owner() const {
  OnlineSession* s = OnlineSession::Of(engine());
  return s ? s->room().Player(ownerActor) : nullptr;
}

std::string NetworkView::OwnerNick() const {
  const NetPlayer* p = Owner();
  return p ? p->nickName : "";
}

namespace {

// The vehicle package speaks bytes; they travel as one text value of the record.
void SerializeVehicle(VehicleNetworkSync& sync, SerializationStream& s) {
  if (s.IsWriting()) {
    std::vector<std::uint8_t> bytes;
    sync.Write(bytes);
    // Built from a range, so zero bytes inside the record survive and the length is kept.
    s.SendNext(std::string(bytes.begin(), bytes.end()));
    return;
  }
  std::string bytes = s.ReceiveNext().AsString();
  size_t offset = 0;
  sync.Read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), offset);
}

}  // namespace

void NetworkView::Serialize(SerializationStream& stream) {
  if (auto* sync = gameObject()->GetComponent<VehicleNetworkSync>()) SerializeVehicle(*sync, stream);
  for (auto& c : gameObject()->components())
    if (auto* observed = dynamic_cast<NetworkObserved*>(c.get()); observed && !c->destroying())
      observed->OnSerializeView(stream);
}

NetworkView* NetworkView::Of(const GameObject* object) {
  return object ? object->GetComponent<NetworkView>() : nullptr;
}

GameObject* NetworkView::FindMine(Engine& engine, const std::string& tag) {
  // isMine is true by default, so it alone would also match a scene's own car; the non-zero viewId
  // limits the search to objects made from a room.
  for (GameObject* o : engine.FindGameObjectsWithTag(tag))
    if (NetworkView* v = Of(o); v && v->isMine && v->viewId != 0) return o;
  return nullptr;
}

}  // namespace trelvona
