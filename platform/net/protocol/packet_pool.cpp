#include "platform/net/protocol/packet_pool.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace trelvona {
namespace {

// Every block starts with its size class, so Free needs no size and any thread may free
// a block another thread allocated (it joins the freeing thread's list).
struct alignas(16) Header {
  uint32_t sizeClass;
};
constexpr uint32_t kUnpooled = ~0u;
constexpr size_t kSmallestPooled = 64;
constexpr size_t kClassCount = 7;  // 64, 128, ..., 4096
static_assert(kSmallestPooled << (kClassCount - 1) == PacketPool::kLargestPooled);

uint32_t ClassOf(size_t size) {
  uint32_t c = 0;
  for (size_t cap = kSmallestPooled; cap < size; cap <<= 1) ++c;
  return c;
}

size_t ClassBytes(uint32_t c) { return kSmallestPooled << c; }

struct FreeBlock {
  FreeBlock* next;
};

// Plain data, so it stays readable after the thread's destructors ran: a block freed
// then (a host torn down by a static destructor) goes back to malloc.
struct ThreadCache {
  std::array<FreeBlock*, kClassCount> heads;
  std::array<size_t, kClassCount> counts;
  bool closed;
};
thread_local ThreadCache cache{};

// Returns the thread's kept blocks to malloc when the thread ends.
struct CacheReaper {
  ~CacheReaper() {
    cache.closed = true;
    for (FreeBlock*& head : cache.heads)
      while (head) {
        FreeBlock* b = head;
        head = b->next;
        std::free(reinterpret_cast<Header*>(b) - 1);
      }
  }
};

ThreadCache& Cache() {
  thread_local CacheReaper reaper;
  (void)reaper;
  return cache;
}

}  // namespace

void* PacketPool::Allocate(size_t size) {
  if (size > kLargestPooled) {
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!h) return nullptr;
    h->sizeClass = kUnpooled;
    return h + 1;
  }
  uint32_t c = ClassOf(size);
  ThreadCache& kept = Cache();
  if (FreeBlock* b = kept.heads[c]) {
    kept.heads[c] = b->next;
    --kept.counts[c];
    return b;
  }
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + ClassBytes(c)));
  if (!h) return nullptr;
  h->sizeClass = c;
  return h + 1;
}

void PacketPool::Free(void* block) {
  if (!block) return;
  Header* h = static_cast<Header*>(block) - 1;
  uint32_t c = h->sizeClass;
  if (c == kUnpooled) return std::free(h);
  ThreadCache& kept = Cache();
  if (kept.closed || kept.counts[c] >= kKeptPerClass) return std::free(h);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = kept.heads[c];
  kept.heads[c] = b;
  ++kept.counts[c];
}

}  // namespace trelvona
