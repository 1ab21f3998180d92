/*
 * Reads msgpack values straight from a packet's bytes, one top-level value at a time. The typed
 * reads take items from Next, which runs ParseNextValue when the collected ones are used up; the
 * parser then refills items_ through the Collector. The first failure is kept and moves the cursor
 * to the end, so a caller can read a whole record and test ok() once afterwards.
 */
#include "platform/net/protocol/msgpack_cursor.h"

#include <msgpack.hpp>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_rules.h"

namespace trelvona {

struct MsgpackCursor::Collector : msgpack::null_visitor {
  explicit Collector(MsgpackCursor& c) : cursor(c) {}

  // The bound fits the largest value exactly: the header of an array of four and its four elements
  // fill all five slots.
  bool Push(Item item) {
    if (cursor.count_ == kMaxItems) return Stop();
    cursor.items_[cursor.count_++] = item;
    return true;
  }
  bool Stop() {
    stopped = true;
    return false;
  }
  bool visit_nil() { return Push({}); }
  bool visit_boolean(bool v) { return Push({.kind = Kind::Bool, .b = v}); }
  bool visit_positive_integer(uint64_t v) { return Push({.kind = Kind::Unsigned, .u = v}); }
  // As msgpack's object tree has it: a signed encoding of zero or more is an unsigned integer.
  bool visit_negative_integer(int64_t v) {
    // The bytes 0xd0 0x05, five in signed form, become Unsigned 5, so U32 accepts them.
    return Push(v >= 0 ? Item{.kind = Kind::Unsigned, .u = static_cast<uint64_t>(v)}
                       : Item{.kind = Kind::Negative, .i = v});
  }
  bool visit_float32(float v) { return Push({.kind = Kind::Float, .f = v}); }
  bool visit_float64(double v) { return Push({.kind = Kind::Float, .f = v}); }
  bool visit_str(const char*, uint32_t size) { return Push({.kind = Kind::Str, .u = size}); }
  bool visit_bin(const char* v, uint32_t size) {
    return Push({.kind = Kind::Bin, .u = size, .at = reinterpret_cast<const uint8_t*>(v)});
  }
  bool visit_ext(const char*, uint32_t size) { return Push({.kind = Kind::Ext, .u = size}); }
  bool start_array(uint32_t count) {
    if (!Push({.kind = Kind::Array, .u = count})) return false;
    // The header is pushed before the stop, so a reader still sees the array and its count. For an
    // array of five, Array(16) returns 5 and the read after it fails.
    if (depth > 0 || count > wire_rules::kColourChannels) return Stop();
    ++depth;
    return true;
  }
  bool end_array() {
    --depth;
    return true;
  }
  bool start_map(uint32_t count) { return Push({.kind = Kind::Map, .u = count}) && Stop(); }
  void init() {}

  MsgpackCursor& cursor;
  int depth = 0;
  bool stopped = false;
};

// msgpack's parser class is this context with a visitor; one per thread keeps its stack
// of open arrays and the memory of it from one value to the next, where a parser per
// value (msgpack::parse) allocates for every record. A value is parsed whole before the
// next begins, so the cursors of a thread can share it.
struct MsgpackCursor::Parser : msgpack::detail::context<MsgpackCursor::Parser> {
  Collector* collector = nullptr;
  Collector& visitor() const { return *collector; }
};

MsgpackCursor::Parser& MsgpackCursor::ThreadParser() {
  thread_local Parser parser;
  return parser;
}

// Moving both positions to their ends makes AtEnd true, so a loop over the packet finishes; ok()
// tells a failure from a clean end.
void MsgpackCursor::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  pos_ = size_;
  next_ = count_;
}

bool MsgpackCursor::ParseNextValue() {
  count_ = next_ = 0;
  Collector collector(*this);
  size_t end = pos_;
  msgpack::parse_return result = msgpack::PARSE_PARSE_ERROR;
  Parser& parser = ThreadParser();
  // The collector lives only for this call, so the thread's shared parser needs a new pointer for
  // each value; init then clears open arrays left by a parse that stopped early.
  parser.collector = &collector;
  parser.init();
  try {
    result = parser.execute(reinterpret_cast<const char*>(data_), size_, end);
  } catch (const std::exception& e) {
    Fail(std::string("malformed packet: ") + e.what());
    return false;
  }
  // Tested before the result, because a stop by the visitor is not a success either and would be
  // reported as an invalid byte.
  if (collector.stopped) {
    // What the parse reached is handed out; the grammar refuses the value it stopped at.
    stopped_ = true;
    pos_ = size_;
    return true;
  }
  if (result != msgpack::PARSE_SUCCESS) {
    Fail(result == msgpack::PARSE_CONTINUE ? "malformed packet: truncated" : "malformed packet: invalid byte");
    return false;
  }
  pos_ = end;
  return true;
}

bool MsgpackCursor::Next(const char* what, Item* item) {
  if (!ok()) return false;
  if (next_ == count_) {
    // A stopped parse has also set pos_ to size_, so this test comes first; otherwise the reason
    // would read as a missing value.
    if (stopped_) {
      Fail("malformed packet: a value the stream does not take");
      return false;
    }
    if (pos_ >= size_) {
      Fail(std::string("missing ") + what);
      return false;
    }
    if (!ParseNextValue()) return false;
  }
  *item = items_[next_++];
  return true;
}

// Returns 0 on failure as well as for a sent 0; only ok() tells them apart.
uint32_t MsgpackCursor::U32() {
  Item it;
  if (!Next("integer", &it)) return 0;
  if (it.kind != Kind::Unsigned || !wire_rules::FitsU32(it.u)) {
    Fail("expected an unsigned 32-bit integer");
    return 0;
  }
  return static_cast<uint32_t>(it.u);
}

float MsgpackCursor::F32() {
  Item it;
  if (!Next("float", &it)) return 0;
  if (it.kind != Kind::Float) {
    Fail("expected a float");
    return 0;
  }
  // Checked before the cast, since converting a double beyond float's range is undefined
  // behaviour.
  if (!wire_rules::FitsFloat(it.f)) {
    Fail("float out of range");
    return 0;
  }
  return static_cast<float>(it.f);
}

// The span points into the packet's own bytes, so it is valid only as long as the buffer given to
// the constructor.
std::span<const uint8_t> MsgpackCursor::Bin(size_t maxBytes) {
  Item it;
  if (!Next("bytes", &it)) return {};
  if (it.kind != Kind::Bin) {
    Fail("expected bytes");
    return {};
  }
  if (it.u > maxBytes) {
    Fail("payload longer than " + std::to_string(maxBytes) + " bytes");
    return {};
  }
  return {it.at, static_cast<size_t>(it.u)};
}

uint32_t MsgpackCursor::Array(size_t maxCount) {
  Item it;
  if (!Next("array", &it)) return 0;
  if (it.kind != Kind::Array) {
    Fail("expected an array");
    return 0;
  }
  if (it.u > maxCount) {
    Fail("array longer than " + std::to_string(maxCount));
    return 0;
  }
  return static_cast<uint32_t>(it.u);
}

void MsgpackCursor::PayloadValue() {
  Item it;
  if (!Next("value", &it)) return;
  switch (it.kind) {
    case Kind::Nil:
    case Kind::Bool: return;
    case Kind::Unsigned:
      if (!wire_rules::FitsI32(it.u)) Fail("expected a 32-bit integer");
      return;
    case Kind::Negative:
      if (!wire_rules::FitsI32(it.i)) Fail("expected a 32-bit integer");
      return;
    case Kind::Float:
      if (!wire_rules::FitsFloat(it.f)) Fail("float out of range");
      return;
    case Kind::Str:
      if (it.u > NetLimits::kMaxStringValue)
        Fail("string longer than " + std::to_string(NetLimits::kMaxStringValue) + " bytes");
      return;
    case Kind::Array:
      if (it.u > wire_rules::kColourChannels) return Fail("array longer than 4");
      if (it.u != wire_rules::kColourChannels) return Fail("a colour has four channels");
      // Each channel must be encoded as a float: 1.0, 0.5, 0.25 and an integer 1 fail at the
      // fourth. After a failure the remaining calls return at once and the first reason stays.
      for (uint32_t c = 0; c < wire_rules::kColourChannels; ++c) F32();
      return;
    default: Fail("unsupported value type"); return;
  }
}

}  // namespace trelvona
