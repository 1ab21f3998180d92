#pragma once
// ENet allocates a packet, its bytes and a command or two for every datagram it sends or
// receives, and frees them within the same tick; with thousands of connections the
// general allocator's small per-thread cache overflows on every tick. This pool keeps
// freed blocks per thread in a few size classes and hands them back on the next tick.
// ENet's allocation callbacks are the only user.
#include <cstddef>

namespace trelvona {

class PacketPool {
 public:
  static void* Allocate(size_t size);
  static void Free(void* block);
  // Blocks of this size or smaller come from the pool; larger ones go straight to malloc.
  static constexpr size_t kLargestPooled = 4096;
  // Blocks a thread keeps per size class before it returns the rest to malloc.
  static constexpr size_t kKeptPerClass = 8192;
};

}  // namespace trelvona
