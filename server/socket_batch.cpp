/*
 * Replaces ENet's socket receive and send so that adopted sockets move many datagrams per system
 * call, while other sockets use one call each. A read fills the incoming slots; each datagram is
 * offered to the taker first and copied into ENet's buffers if not taken. Sends wait in the
 * outgoing slots until a flush, a full batch or the release, so the caller must flush after ENet
 * has queued its packets. IPv6 addresses travel through ENet as 32-bit numbers and are turned back
 * on sending. A batch has no lock: one thread at a time may use it.
 */
#include "server/socket_batch.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace trelvona {
namespace {

static_assert(sizeof(ENetBuffer) == sizeof(iovec) && offsetof(ENetBuffer, data) == offsetof(iovec, iov_base) &&
                  offsetof(ENetBuffer, dataLength) == offsetof(iovec, iov_len),
              "ENet's buffers are handed to the kernel as iovecs");

constexpr size_t kDatagramBytes = ENET_PROTOCOL_MAXIMUM_MTU;

// ENet keeps the host in network order but the port in host order, so only the port is swapped:
// 7777 (0x1E61) goes out as the bytes 1E 61.
sockaddr_in ToSockaddr(const ENetAddress& a) {
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(a.port);
  sin.sin_addr.s_addr = a.host;
  return sin;
}

void FromSockaddr(const sockaddr_in& sin, ENetAddress* a) {
  // A null address means the caller does not want the sender.
  if (!a) return;
  a->host = sin.sin_addr.s_addr;
  a->port = ntohs(sin.sin_port);
}

// IPv6 peers by a 32-bit number in 0.0.0.0/8, in network order like ENet's hosts.
// Numbers no peer holds go back to a free list when the host says so, so addresses seen
// once (a flood of made-up ones) do not use the table up.
class Ipv6Numbers {
 public:
  // 0 when the table is full.
  uint32_t NumberOf(const in6_addr& a) {
    // The 16 raw bytes serve as the key, since in6_addr has no standard hash or equality.
    std::string key(reinterpret_cast<const char*>(&a), sizeof a);
    if (auto it = numbers_.find(key); it != numbers_.end()) return it->second;
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
      // The old address is overwritten, so from here on the reused number names the new peer.
      addresses_[index - 1] = a;
    } else {
      if (addresses_.size() >= SocketBatch::kMaxIpv6Peers) return 0;
      addresses_.push_back(a);
      index = static_cast<uint32_t>(addresses_.size());
    }
    uint32_t n = htonl(index);
    numbers_.emplace(std::move(key), n);
    return n;
  }
  static bool IsNumber(uint32_t host) { return host != 0 && (ntohl(host) >> 24) == 0; }
  const in6_addr* AddressOf(uint32_t host) const {
    uint32_t i = ntohl(host);
    // A freed index still yields its old address until it is reused. The pointer lasts only until
    // the table grows, so copy the address at once.
    return i >= 1 && i <= addresses_.size() ? &addresses_[i - 1] : nullptr;
  }
  size_t InUse() const { return numbers_.size(); }
  template <typename Held>
  void ForgetUnheld(Held&& held) {
    for (auto it = numbers_.begin(); it != numbers_.end();) {
      if (held(it->second)) {
        ++it;
        continue;
      }
      // The address stays in its slot; only the lookup entry goes. The last index freed is the
      // first one reused.
      free_.push_back(ntohl(it->second));
      it = numbers_.erase(it);
    }
  }

 private:
  std::unordered_map<std::string, uint32_t> numbers_;
  std::vector<in6_addr> addresses_;
  std::vector<uint32_t> free_;  // indices (from 1) of addresses no longer numbered
};

// One direction's slots: headers, addresses and room for a full datagram each.
struct Slots {
  std::array<mmsghdr, SocketBatch::kSlots> headers{};
  std::array<iovec, SocketBatch::kSlots> vectors{};
  std::array<sockaddr_in6, SocketBatch::kSlots> addresses{};
  std::unique_ptr<uint8_t[]> bytes = std::make_unique<uint8_t[]>(SocketBatch::kSlots * kDatagramBytes);

  uint8_t* At(int i) { return bytes.get() + static_cast<size_t>(i) * kDatagramBytes; }
  // Rebuilds the whole header, because a receive overwrites the name length and flags. The length
  // is the room available when reading and the datagram's size when sending. The header points
  // into this object, which therefore must not move while in use.
  void Point(int i, size_t length) {
    vectors[i] = {At(i), length};
    headers[i].msg_hdr = {};
    headers[i].msg_hdr.msg_name = &addresses[i];
    headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in6);
    headers[i].msg_hdr.msg_iov = &vectors[i];
    headers[i].msg_hdr.msg_iovlen = 1;
  }
};

// Incoming slots from inNext up to inCount are read but not yet handed over; outgoing slots below
// outCount wait for Flush.
struct Batch {
  int socket = -1;
  bool ipv6 = false;
  Ipv6Numbers ipv6Numbers;
  Slots in, out;
  int inCount = 0, inNext = 0;
  int outCount = 0;
  SocketBatch::Taker taker = nullptr;
  void* takerContext = nullptr;
  SocketBatch::Counters counters;

  // Returns the datagram's length, 0 when nothing waits, -1 on a socket error.
  int Receive(ENetAddress* address, ENetBuffer* buffers, size_t bufferCount);
  int Queue(const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount);
  void Flush();
  // The sender as ENet knows it; false for an IPv6 one the table has no room for.
  bool Sender(const sockaddr_in6& from, ENetAddress* address);
  // Where a datagram for ENet's address goes; false for a number never handed out.
  bool Destination(const ENetAddress& address, int i);

 private:
  // 1: datagrams read, 0: none waiting, -1: a socket error.
  int Refill();
};

// Indexed by descriptor; only adopted sockets have an entry. Other threads read their
// own descriptors' (empty) entries, hence the atomics.
constexpr int kMaxSockets = 4096;
std::array<std::atomic<Batch*>, kMaxSockets> batches{};

Batch* BatchOf(int socket) {
  if (socket < 0 || socket >= kMaxSockets) return nullptr;
  // Pairs with the release store in Adopt, so a thread that sees the pointer also sees the
  // filled-in batch.
  return batches[static_cast<size_t>(socket)].load(std::memory_order_acquire);
}

int Batch::Refill() {
  // Drops whatever was read ahead, so call this only once inNext has reached inCount.
  inCount = inNext = 0;
  for (int i = 0; i < SocketBatch::kSlots; ++i) in.Point(i, kDatagramBytes);
  int n = recvmmsg(socket, in.headers.data(), SocketBatch::kSlots, MSG_DONTWAIT, nullptr);
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
  if (n <= 0) {
    ++counters.emptyReads;
    return 0;
  }
  inCount = n;
  ++counters.receiveCalls;
  counters.datagramsIn += static_cast<uint64_t>(n);
  return 1;
}

int Batch::Receive(ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  while (true) {
    if (inNext == inCount)
      if (int r = Refill(); r <= 0) return r;
    // The slot is used up before it is examined, so each continue below moves on to the next
    // datagram.
    int i = inNext++;
    const mmsghdr& h = in.headers[static_cast<size_t>(i)];
    size_t length = h.msg_len;
    // A datagram over the largest MTU is no ENet datagram; drop it and read on.
    if (h.msg_hdr.msg_flags & MSG_TRUNC) {
      ++counters.dropped;
      continue;
    }
    const uint8_t* from = in.At(i);
    ENetAddress sender{};
    if (!Sender(in.addresses[static_cast<size_t>(i)], &sender)) {
      ++counters.dropped;
      continue;
    }
    // The taker gets a pointer into the slot, which the next refill overwrites, so it must copy
    // what it wants to keep.
    if (taker && taker(takerContext, sender.host, sender.port, from, length)) {
      ++counters.taken;
      continue;
    }
    size_t copied = 0;
    for (size_t b = 0; b < bufferCount && copied < length; ++b) {
      // Fills the buffers in turn: 1200 bytes into buffers of 1000 and 500 become 1000 and 200.
      size_t part = std::min(buffers[b].dataLength, length - copied);
      std::memcpy(buffers[b].data, from + copied, part);
      copied += part;
    }
    // The buffers were too small together; a cut datagram is dropped rather than passed on.
    if (copied < length) {
      ++counters.dropped;
      continue;
    }
    if (address) *address = sender;
    return static_cast<int>(length);
  }
}

bool Batch::Sender(const sockaddr_in6& from, ENetAddress* address) {
  if (from.sin6_family == AF_INET) {
    FromSockaddr(reinterpret_cast<const sockaddr_in&>(from), address);
    return true;
  }
  address->port = ntohs(from.sin6_port);
  // An IPv4 client on an IPv6 socket shows up as ::ffff:a.b.c.d. Its last four bytes are already
  // in network order, so ENet sees the plain IPv4 host and no number is used up.
  if (IN6_IS_ADDR_V4MAPPED(&from.sin6_addr)) {
    std::memcpy(&address->host, from.sin6_addr.s6_addr + 12, 4);
    return true;
  }
  address->host = ipv6Numbers.NumberOf(from.sin6_addr);
  return address->host != 0;
}

bool Batch::Destination(const ENetAddress& address, int i) {
  mmsghdr& h = out.headers[static_cast<size_t>(i)];
  sockaddr_in6& to = out.addresses[static_cast<size_t>(i)];
  if (!ipv6) {
    reinterpret_cast<sockaddr_in&>(to) = ToSockaddr(address);
    // Point set the IPv6 length, so this must run after it; an IPv4 address is shorter.
    h.msg_hdr.msg_namelen = sizeof(sockaddr_in);
    return true;
  }
  to = {};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(address.port);
  if (Ipv6Numbers::IsNumber(address.host)) {
    const in6_addr* a = ipv6Numbers.AddressOf(address.host);
    if (!a) return false;
    to.sin6_addr = *a;
  } else {
    // Builds ::ffff:a.b.c.d, the reverse of the mapped case in Sender; the other bytes were zeroed
    // above.
    to.sin6_addr.s6_addr[10] = 0xff;
    to.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(to.sin6_addr.s6_addr + 12, &address.host, 4);
  }
  h.msg_hdr.msg_namelen = sizeof(sockaddr_in6);
  return true;
}

int Batch::Queue(const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount) {
  size_t length = 0;
  for (size_t b = 0; b < bufferCount; ++b) length += buffers[b].dataLength;
  if (length > kDatagramBytes || !address) return -1;
  // Makes room first, so outCount is always a valid slot index below.
  if (outCount == SocketBatch::kSlots) Flush();
  int i = outCount++;
  uint8_t* to = out.At(i);
  // The bytes are copied because ENet reuses its buffers for later packets, long before the batch
  // is sent.
  for (size_t b = 0, at = 0; b < bufferCount; at += buffers[b].dataLength, ++b)
    std::memcpy(to + at, buffers[b].data, buffers[b].dataLength);
  out.Point(i, length);
  if (!Destination(*address, i)) {
    // Gives the slot back and still reports the full length, since -1 would tell ENet that the
    // whole socket failed.
    --outCount;
    ++counters.dropped;
    return static_cast<int>(length);
  }
  return static_cast<int>(length);
}

void Batch::Flush() {
  int next = 0;
  while (next < outCount) {
    // A short count means the datagram after the sent ones failed, and the next call reports its
    // error. With five queued, a return of 2 followed by an address error drops the third, and the
    // last two still go.
    int n = sendmmsg(socket, out.headers.data() + next, static_cast<unsigned>(outCount - next), MSG_NOSIGNAL);
    if (n > 0) {
      ++counters.sendCalls;
      counters.datagramsOut += static_cast<uint64_t>(n);
      next += n;
      continue;
    }
    // The datagram at `next` was refused. A full send buffer refuses the rest as well;
    // any other error is that datagram's own (its address), so the rest still go.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
      counters.dropped += static_cast<uint64_t>(outCount - next);
      break;
    }
    ++counters.dropped;
    ++next;
  }
  outCount = 0;
}

int PlainReceive(int socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  sockaddr_in sin{};
  msghdr h{};
  if (address) {
    h.msg_name = &sin;
    h.msg_namelen = sizeof(sin);
  }
  h.msg_iov = reinterpret_cast<iovec*>(buffers);
  h.msg_iovlen = bufferCount;
  ssize_t n = recvmsg(socket, &h, MSG_NOSIGNAL);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  // A datagram larger than the buffers counts as an error here, whereas the batched path skips it
  // and reads on.
  if (h.msg_flags & MSG_TRUNC) return -1;
  FromSockaddr(sin, address);
  return static_cast<int>(n);
}

int PlainSend(int socket, const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount) {
  sockaddr_in sin{};
  msghdr h{};
  if (address) {
    sin = ToSockaddr(*address);
    h.msg_name = &sin;
    h.msg_namelen = sizeof(sin);
  }
  // The cast only removes const; sendmsg does not write through the vectors.
  h.msg_iov = const_cast<iovec*>(reinterpret_cast<const iovec*>(buffers));
  h.msg_iovlen = bufferCount;
  ssize_t n = sendmsg(socket, &h, MSG_NOSIGNAL);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  return static_cast<int>(n);
}

}  // namespace

void SocketBatch::Adopt(int socket, Taker taker, void* context) {
  // A descriptor out of range keeps the plain path, and a second call for the same socket leaves
  // the first taker in place.
  if (socket < 0 || socket >= kMaxSockets || BatchOf(socket)) return;
  auto* b = new Batch;
  b->socket = socket;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // The family is read once, so the descriptor must already hold its final socket. If the query
  // fails, the socket is treated as IPv4.
  b->ipv6 = getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) == 0 && bound.ss_family == AF_INET6;
  b->taker = taker;
  b->takerContext = context;
  // Stored last, once every field is set, because ENet's calls find the batch through this entry.
  batches[static_cast<size_t>(socket)].store(b, std::memory_order_release);
}

void SocketBatch::Release(int socket) {
  Batch* b = BatchOf(socket);
  if (!b) return;
  // Sends what is still queued, so release the socket before closing it.
  b->Flush();
  batches[static_cast<size_t>(socket)].store(nullptr, std::memory_order_release);
  delete b;
}

void SocketBatch::Flush(int socket) {
  if (Batch* b = BatchOf(socket)) b->Flush();
}

bool SocketBatch::HasReadAhead(int socket) {
  Batch* b = BatchOf(socket);
  // These datagrams have left the kernel, so waiting on the socket would not report them.
  return b && b->inNext < b->inCount;
}

size_t SocketBatch::Ipv6Numbered(int socket) {
  Batch* b = BatchOf(socket);
  return b ? b->ipv6Numbers.InUse() : 0;
}

void SocketBatch::ForgetIpv6Except(int socket, const std::vector<uint32_t>& held) {
  Batch* b = BatchOf(socket);
  if (!b) return;
  // Expects hosts in network order as ENet holds them. IPv4 hosts in the list do no harm, as they
  // match no number.
  std::unordered_set<uint32_t> keep(held.begin(), held.end());
  b->ipv6Numbers.ForgetUnheld([&](uint32_t n) { return keep.count(n) > 0; });
}

SocketBatch::Counters SocketBatch::CountersOf(int socket) {
  Batch* b = BatchOf(socket);
  return b ? b->counters : Counters{};
}

}  // namespace trelvona

// ENet's socket layer, in place of the library's own two functions (see the header).
extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  if (trelvona::Batch* b = trelvona::BatchOf(socket)) return b->Receive(address, buffers, bufferCount);
  return trelvona::PlainReceive(socket, address, buffers, bufferCount);
}

extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                size_t bufferCount) {
  if (trelvona::Batch* b = trelvona::BatchOf(socket)) return b->Queue(address, buffers, bufferCount);
  return trelvona::PlainSend(socket, address, buffers, bufferCount);
}
