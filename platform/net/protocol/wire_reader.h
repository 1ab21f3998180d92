#pragma once
// Reads one packet written by WireWriter. Every read is checked: a missing field, a
// field of the wrong type or one over its limit marks the whole packet failed, and
// later reads return empty values, so handlers read everything and check ok() once.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/protocol/net_value.h"
#include "platform/net/protocol/property_table.h"

namespace trelvona {

class WireReader {
 public:
  // Bounds applied while decoding, before any handler sees the packet.
  struct Limits {
    uint32_t maxArray;
    uint32_t maxMap;
    uint32_t maxString;
    uint32_t maxBin;
    uint32_t maxDepth;
    uint32_t maxFields;  // top-level values in one packet
  };
  static Limits ServerLimits();   // what a server accepts from a client
  static Limits ClientLimits();   // what a client accepts from the server (snapshots, lists)
  static Limits PayloadLimits();  // one stream record's values

  static WireReader Parse(const void* data, size_t size, const Limits& limits);

  WireReader();
  bool ok() const;
  const std::string& error() const;
  bool AtEnd() const { return pos_ >= count_; }
  size_t Remaining() const { return pos_ < count_ ? count_ - pos_ : 0; }

  uint32_t U32();
  int32_t I32();
  float F32();
  bool Bool();
  std::string Str(size_t maxBytes);
  std::vector<uint8_t> Bin(size_t maxBytes);
  // The bytes where they lie in the packet; valid while this reader or one it came from lives.
  std::span<const uint8_t> BinView(size_t maxBytes);
  NetValue Value();
  WireReader Array(size_t maxCount);
  PropertyTable Props(size_t maxCount = 32);
  std::vector<std::string> Strings(size_t maxCount, size_t maxBytes);
  void Fail(const std::string& why);

 private:
  struct State;
  // Counts the readers sharing one packet's decoded state. The last one to go hands the
  // state back to a per-thread pool with its memory kept, so decoding a packet does not
  // allocate once the pool is warm (the server decodes tens of thousands a second).
  class StateRef {
   public:
    StateRef();
    StateRef(const StateRef& other);
    StateRef& operator=(const StateRef& other);
    ~StateRef();
    State* operator->() const { return state_; }
    State& operator*() const { return *state_; }

   private:
    static State* TakeSpare();
    static void KeepSpare(State* state);
    State* state_;
  };
  // A reader over part of a packet shares the packet's state instead of making its own.
  explicit WireReader(StateRef state) : state_(std::move(state)) {}
  const void* Next(const char* what);
  StateRef state_;
  const void* items_ = nullptr;
  uint32_t count_ = 0;
  uint32_t pos_ = 0;
};

}  // namespace trelvona
