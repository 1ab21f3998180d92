// The server's batched socket layer under ENet, on two plain loopback UDP sockets, and
// the pool that ENet's allocations come from.
#include "server/socket_batch.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/packet_pool.h"

namespace trelvona {
namespace {

// A non-blocking UDP socket on a free loopback port.
struct Socket {
  // Opened before the constructor body runs, so the fd exists by the time it is bound below.
  ENetSocket fd = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ENetAddress address{};
  Socket() {
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 leaves the choice to the system. The chosen port is known only after the bind, so the
    // address is read back afterwards and is what the other socket sends to.
    address.port = 0;
    enet_socket_bind(fd, &address);
    enet_socket_get_address(fd, &address);
    enet_socket_set_option(fd, ENET_SOCKOPT_NONBLOCK, 1);
  }
  ~Socket() { enet_socket_destroy(fd); }
  int Send(const ENetAddress& to, const std::string& text) {
    // ENetBuffer holds a non-const pointer even for sending; the text is only read.
    ENetBuffer b{const_cast<char*>(text.data()), text.size()};
    return enet_socket_send(fd, &to, &b, 1);
  }
  // Waits briefly for the next datagram; empty when none came.
  std::string Receive(ENetAddress* from = nullptr) {
    std::vector<char> bytes(ENET_PROTOCOL_MAXIMUM_MTU);
    ENetBuffer b{bytes.data(), bytes.size()};
    // Up to 200 tries, each followed by a sleep of at least 1 ms, so a check that nothing arrives
    // takes at least 200 ms. A result of 0 means nothing yet.
    for (int i = 0; i < 200; ++i) {
      int n = enet_socket_receive(fd, from, &b, 1);
      if (n > 0) return std::string(bytes.data(), static_cast<size_t>(n));
      if (n < 0) return "<error>";
      // A call may yield nothing while datagrams already read for this socket still wait. Those
      // need no sleep, only another try, which still uses up one of the 200.
      if (SocketBatch::HasReadAhead(fd)) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "";
  }
};

// server_ goes through the batch layer and client_ stays a plain socket, so each test sees
// batching on one side only. The batch is released in TearDown, before the fixture's destruction
// closes the descriptor. A test may release it earlier itself; TearDown then releases it a second
// time.
class SocketBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnetRuntime::Ensure());
    SocketBatch::Adopt(server_.fd);
  }
  void TearDown() override { SocketBatch::Release(server_.fd); }
  Socket server_, client_;
};

TEST_F(SocketBatchTest, ReadsManyDatagramsInOrderFromFewCallsWithTheirSenders) {
  // More than two full batches plus a partial one, so order and senders must hold across refills.
  // All are sent before the first read, which lets one call find many waiting.
  const int n = SocketBatch::kSlots * 2 + 7;
  for (int i = 0; i < n; ++i) ASSERT_GT(client_.Send(server_.address, "d" + std::to_string(i)), 0);
  for (int i = 0; i < n; ++i) {
    ENetAddress from{};
    ASSERT_EQ(server_.Receive(&from), "d" + std::to_string(i));
    EXPECT_EQ(from.port, client_.address.port);
    EXPECT_EQ(from.host, client_.address.host);
  }
  SocketBatch::Counters c = SocketBatch::CountersOf(server_.fd);
  EXPECT_EQ(c.datagramsIn, static_cast<uint64_t>(n));
  // A loose bound that allows for partly filled reads. It tells batching from single reads as long
  // as n is above 10, which holds once kSlots is at least 2.
  EXPECT_LE(c.receiveCalls, 10u) << "datagrams were read one system call each";
}

TEST_F(SocketBatchTest, SendsWaitForTheFlushAndAFullQueueGoesAtOnce) {
  ASSERT_EQ(server_.Send(client_.address, "first"), 5) << "a queued send reports its length as sent";
  EXPECT_EQ(client_.Receive(), "") << "nothing leaves before the flush";
  SocketBatch::Flush(server_.fd);
  EXPECT_EQ(client_.Receive(), "first");

  // The first kSlots texts fill the queue and leave without a Flush. The three left over stay
  // queued until the Release below.
  for (int i = 0; i < SocketBatch::kSlots + 3; ++i) server_.Send(client_.address, "q" + std::to_string(i));
  for (int i = 0; i < SocketBatch::kSlots; ++i)
    ASSERT_EQ(client_.Receive(), "q" + std::to_string(i)) << "the full queue was written";
  SocketBatch::Release(server_.fd);  // releasing writes the rest
  for (int i = SocketBatch::kSlots; i < SocketBatch::kSlots + 3; ++i)
    ASSERT_EQ(client_.Receive(), "q" + std::to_string(i));
}

TEST_F(SocketBatchTest, DatagramsOverTheLargestMtuAreDroppedAndReadingGoesOn) {
  // client_ is not adopted, so this goes out at once. The reader must skip it without returning
  // "<error>" or an empty text, and count it as dropped.
  client_.Send(server_.address, std::string(ENET_PROTOCOL_MAXIMUM_MTU + 500, 'x'));
  client_.Send(server_.address, "after");
  EXPECT_EQ(server_.Receive(), "after");
  EXPECT_EQ(SocketBatch::CountersOf(server_.fd).dropped, 1u);
}

TEST_F(SocketBatchTest, SocketsNotAdoptedSendAndReceiveOneDatagramPerCall) {
  ASSERT_EQ(client_.Send(server_.address, "plain"), 5);
  EXPECT_EQ(server_.Receive(), "plain");
  ASSERT_EQ(server_.Send(client_.address, "back"), 4);
  // server_ is still adopted, so its reply sits in the queue until this flush.
  SocketBatch::Flush(server_.fd);
  ENetAddress from{};
  EXPECT_EQ(client_.Receive(&from), "back");
  EXPECT_EQ(from.port, server_.address.port);
  // client_ has just received a datagram, yet its counters stay at zero because only adopted
  // sockets are counted.
  EXPECT_EQ(SocketBatch::CountersOf(client_.fd).datagramsIn, 0u);
}

TEST_F(SocketBatchTest, ATakerKeepsTheDatagramsItTakesFromTheReaderWhichGetsTheRestInOrder) {
  // SetUp adopted the socket without a taker, so it is released and adopted again with one.
  SocketBatch::Release(server_.fd);
  struct Taken {
    std::vector<std::string> texts;
    ENetAddress from{};
  } taken;
  SocketBatch::Adopt(
      server_.fd,
      [](void* context, uint32_t fromHost, uint16_t fromPort, const uint8_t* data, size_t size) {
        // The lambda captures nothing, so it can be passed as a plain function pointer; its state
        // arrives through the context, here &taken.
        auto& t = *static_cast<Taken*>(context);
        std::string text(reinterpret_cast<const char*>(data), size);
        // A prefix test: rfind from position 0 can match only at the start. False leaves the
        // datagram to the reader, true keeps it from the reader.
        if (text.rfind("take", 0) != 0) return false;
        t.texts.push_back(text);
        t.from = {fromHost, fromPort};
        return true;
      },
      &taken);
  for (const char* text : {"take 1", "keep 1", "take 2", "take 3", "keep 2"}) client_.Send(server_.address, text);
  EXPECT_EQ(server_.Receive(), "keep 1");
  EXPECT_EQ(server_.Receive(), "keep 2");
  // This read also runs the socket dry, which the emptyReads check below relies on.
  EXPECT_EQ(server_.Receive(), "") << "the taken ones never reach the reader";
  EXPECT_EQ(taken.texts, (std::vector<std::string>{"take 1", "take 2", "take 3"}));
  EXPECT_EQ(taken.from.port, client_.address.port);
  EXPECT_EQ(taken.from.host, client_.address.host);
  SocketBatch::Counters c = SocketBatch::CountersOf(server_.fd);
  EXPECT_EQ(c.taken, 3u);
  // Taken datagrams count as received too: 3 taken and 2 read make 5.
  EXPECT_EQ(c.datagramsIn, 5u);
  EXPECT_GE(c.emptyReads, 1u) << "the reader's last read found the socket empty";
}

TEST(PacketPoolTest, ReusesFreedBlocksAcrossSizesAndThreads) {
  struct Case {
    size_t size;
    bool pooled;
  };
  // The last two sizes lie above the pooled limit. They must still give aligned, writable memory,
  // but whether the same address comes back is left open.
  for (Case c :
       {Case{1, true}, Case{64, true}, Case{65, true}, Case{1500, true}, Case{PacketPool::kLargestPooled, true},
        Case{PacketPool::kLargestPooled + 1, false}, Case{100000, false}}) {
    auto* a = static_cast<uint8_t*>(PacketPool::Allocate(c.size));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u) << c.size;
    std::memset(a, 0xab, c.size);  // the whole size is usable
    PacketPool::Free(a);
    void* b = PacketPool::Allocate(c.size);
    if (c.pooled) {
      EXPECT_EQ(b, a) << "a block of " << c.size << " bytes comes back from the pool";
    }
    // One Free is enough: a was already freed, and for pooled sizes b is that same block handed
    // out again.
    PacketPool::Free(b);
  }
  // A block freed on another thread joins that thread's pool; the thread's end returns
  // its blocks (the sanitizer build reports any leak).
  void* moved = PacketPool::Allocate(200);
  // Joined in the same statement, so the captured reference to moved stays valid and the thread's
  // pool has ended before the test goes on.
  std::thread([&] {
    PacketPool::Free(moved);
    void* again = PacketPool::Allocate(200);
    EXPECT_EQ(again, moved);
    PacketPool::Free(again);
  }).join();
  PacketPool::Free(nullptr);
}

}  // namespace
}  // namespace trelvona
