/*
 * Starts ENet with PacketPool as its allocator, once per process; concurrent callers wait for that
 * one attempt, and later calls return its stored result, even a failure.
 */
#include "platform/net/protocol/enet_runtime.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

#include "platform/net/protocol/packet_pool.h"

namespace trelvona {

bool EnetRuntime::Ensure() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ENetCallbacks callbacks{};
    callbacks.malloc = PacketPool::Allocate;
    callbacks.free = PacketPool::Free;
    callbacks.no_memory = std::abort;
    ok = enet_initialize_with_callbacks(ENET_VERSION, &callbacks) == 0;
    if (ok) std::atexit(enet_deinitialize);
  });
  return ok;
}

}  // namespace trelvona
