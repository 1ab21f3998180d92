#pragma once
// Batched datagram I/O under the server's ENet host.
//
// ENet reads and writes its socket one datagram per system call, through two plain C
// functions of its socket layer (enet_socket_receive, enet_socket_send). This file
// provides both: for a socket the server has adopted, receives are served from one
// recvmmsg of up to kSlots datagrams and sends are queued and written with one sendmmsg
// per kSlots (or at Flush); every other socket (game clients, tests, benchmarks) gets
// one plain recvmsg/sendmsg per call, as ENet's own layer does. Because the functions
// take ENet's place only when the executable's definitions win over the library's, the
// counters say whether batching is in effect.
//
// An adopted socket may have a taker: every datagram read is offered to it first, and
// one it takes never reaches ENet.
//
// An adopted socket may be an IPv6 one (ENet's own are IPv4 only). ENet still sees a
// 32-bit host per peer: an IPv4 client's own address (arriving as a mapped IPv6
// address on a dual-stack socket), or for an IPv6 client a number of the batch's own
// in 0.0.0.0/8, a range no datagram comes from, which it turns back into the address
// when sending.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trelvona {

class SocketBatch {
 public:
  static constexpr int kSlots = 64;

  // Offered each datagram as ENet reads it; true takes it. It runs inside ENet's read of
  // the socket, between two datagrams, so it may queue sends and disconnects on the host
  // but must not service it.
  using Taker = bool (*)(void* context, uint32_t fromHost, uint16_t fromPort, const uint8_t* data, size_t size);

  // From now on the socket's datagrams go through a batch; only the calling thread may
  // use the socket until Release.
  static void Adopt(int socket, Taker taker = nullptr, void* context = nullptr);
  // Sends what is queued and ends the batching (call before the socket closes).
  static void Release(int socket);
  // Writes the queued datagrams. The host calls it after every ENet pass, before it
  // waits, so nothing sits in the queue while the thread sleeps.
  static void Flush(int socket);
  // Datagrams read ahead into the batch; a wait on the socket itself would not see them.
  static bool HasReadAhead(int socket);

  struct Counters {
    uint64_t receiveCalls = 0;  // recvmmsg calls that returned datagrams
    uint64_t datagramsIn = 0;
    uint64_t sendCalls = 0;  // sendmmsg calls
    uint64_t datagramsOut = 0;
    uint64_t dropped = 0;     // oversized arrivals, and sends the kernel refused
    uint64_t taken = 0;       // datagrams the taker kept from ENet
    uint64_t emptyReads = 0;  // reads that found nothing waiting
  };
  static Counters CountersOf(int socket);
  // IPv6 addresses numbered at once at most; datagrams from further new ones are
  // dropped until the host gives numbers back.
  static constexpr size_t kMaxIpv6Peers = 1 << 16;
  static size_t Ipv6Numbered(int socket);
  // Gives back every number but the held ones (the hosts of the host's peers).
  static void ForgetIpv6Except(int socket, const std::vector<uint32_t>& held);
};

}  // namespace trelvona
