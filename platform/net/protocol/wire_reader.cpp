/*
 * Decodes a whole msgpack packet up front and then hands its values out in order through typed
 * reads. Parse fills a State, and each reader is a cursor (items_, count_, pos_) over values held
 * there. A nested array gets a cursor of its own that shares the State, so a failure in a nested
 * reader also stops its parent. Values carry no names on the wire, so reads have to come in the
 * order the fields were written. States are recycled through a list kept per thread.
 */
#include "platform/net/protocol/wire_reader.h"

#include <msgpack.hpp>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_rules.h"

namespace trelvona {

// The decoded packet: top holds the top-level values and zone the memory that nested values point
// into. The reader count is a plain integer, so readers sharing one State belong on one thread.
struct WireReader::State {
  msgpack::zone zone{1024};
  std::vector<msgpack::object> top;
  bool ok = true;
  std::string error;
  uint32_t readers = 0;
  State* nextSpare = nullptr;
};

namespace {
// The header keeps items as void*, so every access casts first and only then steps by whole
// objects. Null stays null, which lets a failed Next() pass straight through.
const msgpack::object* Obj(const void* p) { return static_cast<const msgpack::object*>(p); }

// Cap on idle states per thread: with 64 already waiting, the next one released is deleted.
constexpr size_t kSpareStatesKept = 64;

// Spare decode states of this thread. Plain data, so a reader destroyed after the
// thread's destructors ran still finds it (and then deletes its state).
struct SpareStates {
  // A void* because State is private to WireReader and cannot be named at this level.
  void* head;
  size_t count;
  // Set when the thread's Reaper has run; from then on released states are deleted instead of
  // kept.
  bool closed;
};
thread_local SpareStates spares{};
}  // namespace

// A spare was already reset by KeepSpare, so it is as good as a new State. Its stale nextSpare
// does no harm, since KeepSpare overwrites the link.
WireReader::State* WireReader::StateRef::TakeSpare() {
  auto* s = static_cast<State*>(spares.head);
  if (!s) return new State;
  spares.head = s->nextSpare;
  --spares.count;
  return s;
}

void WireReader::StateRef::KeepSpare(State* s) {
  struct Reaper {
    ~Reaper() {
      spares.closed = true;
      while (auto* spare = static_cast<State*>(spares.head)) {
        spares.head = spare->nextSpare;
        delete spare;
      }
    }
  };
  // Constructed on the first pass through here, so its destructor frees the list at thread exit
  // only on threads that released a state.
  thread_local Reaper reaper;
  (void)reaper;
  if (spares.closed || spares.count >= kSpareStatesKept) {
    delete s;
    return;
  }
  // zone.clear() keeps its first chunk and top keeps its capacity: the memory to reuse.
  s->zone.clear();
  // The old values point into the zone just cleared, so they must go with it.
  s->top.clear();
  s->ok = true;
  s->error.clear();
  s->nextSpare = static_cast<State*>(spares.head);
  spares.head = s;
  ++spares.count;
}

// Set rather than incremented: a new state and a spare both arrive with a count of zero.
WireReader::StateRef::StateRef() : state_(TakeSpare()) { state_->readers = 1; }

WireReader::StateRef::StateRef(const StateRef& other) : state_(other.state_) { ++state_->readers; }

// The copy takes its count on the other state before the old one is given up, and the swap leaves
// the old one for the copy's destructor. Self-assignment therefore cannot drop the count to zero.
WireReader::StateRef& WireReader::StateRef::operator=(const StateRef& other) {
  StateRef keep(other);
  std::swap(state_, keep.state_);
  return *this;
}

WireReader::StateRef::~StateRef() {
  if (--state_->readers == 0) KeepSpare(state_);
}

// The values follow the field order of Limits: array, map, string, binary, depth, top-level
// fields.
WireReader::Limits WireReader::ServerLimits() {
  return {64,  static_cast<uint32_t>(NetLimits::kMaxProperties),
          512, static_cast<uint32_t>(NetLimits::kMaxRecordBytes),
          4,   32};
}
WireReader::Limits WireReader::ClientLimits() { return {4096, 256, 4096, 1024, 6, 4096}; }
// Zero for maps and binaries refuses any that is not empty. Arrays of four leave room for a
// colour.
WireReader::Limits WireReader::PayloadLimits() {
  return {4, 0, static_cast<uint32_t>(NetLimits::kMaxStringValue),
          0, 2, static_cast<uint32_t>(NetLimits::kMaxRecordValues)};
}

WireReader::WireReader() = default;

// Decodes value after value until offset reaches size. Empty input gives a reader that is ok() but
// at its end, so the first read fails as missing.
WireReader WireReader::Parse(const void* data, size_t size, const Limits& limits) {
  WireReader r;
  auto& s = *r.state_;
  const char* bytes = static_cast<const char*>(data);
  msgpack::unpack_limit limit(limits.maxArray, limits.maxMap, limits.maxString, limits.maxBin, 0, limits.maxDepth);
  size_t offset = 0;
  try {
    while (offset < size) {
      // Checked before decoding, so with maxFields 32 the 33rd value fails the packet. items_ is
      // still unset then, and nothing can be read.
      if (s.top.size() >= limits.maxFields) {
        r.Fail("too many fields");
        return r;
      }
      bool referenced = false;
      // Without a reference function msgpack copies string and binary bytes into the zone, so the
      // caller's buffer is not needed once Parse returns.
      s.top.push_back(msgpack::unpack(s.zone, bytes, size, offset, referenced, nullptr, nullptr, limit));
    }
  } catch (const std::exception& e) {
    s.top.clear();
    r.Fail(std::string("malformed packet: ") + e.what());
    return r;
  }
  // Taken only after the loop, because push_back may move the vector's storage.
  r.items_ = s.top.data();
  r.count_ = static_cast<uint32_t>(s.top.size());
  return r;
}

bool WireReader::ok() const { return state_->ok; }
const std::string& WireReader::error() const { return state_->error; }

// Keeps the first reason, since later failures mostly follow from it. Moving to the end also
// finishes loops that wait for AtEnd().
void WireReader::Fail(const std::string& why) {
  if (state_->ok) {
    state_->ok = false;
    state_->error = why;
  }
  pos_ = count_;
}

const void* WireReader::Next(const char* what) {
  if (!state_->ok) return nullptr;
  if (pos_ >= count_) {
    Fail(std::string("missing ") + what);
    return nullptr;
  }
  return Obj(items_) + pos_++;
}

uint32_t WireReader::U32() {
  const auto* o = Obj(Next("integer"));
  if (!o) return 0;
  // 4294967295 passes and 4294967296 fails.
  if (o->type != msgpack::type::POSITIVE_INTEGER || !wire_rules::FitsU32(o->via.u64)) {
    Fail("expected an unsigned 32-bit integer");
    return 0;
  }
  return static_cast<uint32_t>(o->via.u64);
}

// msgpack types integers by sign: 5 arrives as positive in u64 and -5 as negative in i64, so each
// needs its own range check.
int32_t WireReader::I32() {
  const auto* o = Obj(Next("integer"));
  if (!o) return 0;
  if (o->type == msgpack::type::POSITIVE_INTEGER && wire_rules::FitsI32(o->via.u64))
    return static_cast<int32_t>(o->via.u64);
  if (o->type == msgpack::type::NEGATIVE_INTEGER && wire_rules::FitsI32(o->via.i64))
    return static_cast<int32_t>(o->via.i64);
  Fail("expected a 32-bit integer");
  return 0;
}

float WireReader::F32() {
  const auto* o = Obj(Next("float"));
  if (!o) return 0;
  if (o->type != msgpack::type::FLOAT32 && o->type != msgpack::type::FLOAT64) {
    Fail("expected a float");
    return 0;
  }
  // msgpack holds both float widths as a double. The range is checked before narrowing, because
  // casting a value such as 1e39 to float is undefined.
  if (!wire_rules::FitsFloat(o->via.f64)) {
    Fail("float out of range");
    return 0;
  }
  return static_cast<float>(o->via.f64);
}

bool WireReader::Bool() {
  const auto* o = Obj(Next("boolean"));
  if (!o) return false;
  if (o->type != msgpack::type::BOOLEAN) {
    Fail("expected a boolean");
    return false;
  }
  return o->via.boolean;
}

std::string WireReader::Str(size_t maxBytes) {
  const auto* o = Obj(Next("string"));
  if (!o) return {};
  if (o->type != msgpack::type::STR) {
    Fail("expected a string");
    return {};
  }
  if (o->via.str.size > maxBytes) {
    Fail("string longer than " + std::to_string(maxBytes) + " bytes");
    return {};
  }
  return std::string(o->via.str.ptr, o->via.str.size);
}

std::span<const uint8_t> WireReader::BinView(size_t maxBytes) {
  const auto* o = Obj(Next("bytes"));
  if (!o) return {};
  if (o->type != msgpack::type::BIN) {
    Fail("expected bytes");
    return {};
  }
  if (o->via.bin.size > maxBytes) {
    Fail("payload longer than " + std::to_string(maxBytes) + " bytes");
    return {};
  }
  return {reinterpret_cast<const uint8_t*>(o->via.bin.ptr), o->via.bin.size};
}

std::vector<uint8_t> WireReader::Bin(size_t maxBytes) {
  auto view = BinView(maxBytes);
  return {view.begin(), view.end()};
}

// The child shares the state even when the read fails, so callers get an empty reader instead of a
// special case. The parent steps over the whole array at once, whether or not the child reads all
// of it.
WireReader WireReader::Array(size_t maxCount) {
  WireReader child(state_);
  const auto* o = Obj(Next("array"));
  if (!o) return child;
  if (o->type != msgpack::type::ARRAY) {
    Fail("expected an array");
    return child;
  }
  if (o->via.array.size > maxCount) {
    Fail("array longer than " + std::to_string(maxCount));
    return child;
  }
  child.items_ = o->via.array.ptr;
  child.count_ = o->via.array.size;
  return child;
}

NetValue WireReader::Value() {
  const auto* o = Obj(Next("value"));
  if (!o) return {};
  switch (o->type) {
    case msgpack::type::NIL: return {};
    case msgpack::type::BOOLEAN: return NetValue(o->via.boolean);
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER:
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64: {
      // Steps back so that the typed read takes the same value again and applies its own checks.
      --pos_;
      if (o->type == msgpack::type::FLOAT32 || o->type == msgpack::type::FLOAT64) return NetValue(F32());
      return NetValue(I32());
    }
    case msgpack::type::STR: {
      --pos_;
      return NetValue(Str(NetLimits::kMaxStringValue));
    }
    case msgpack::type::ARRAY: {
      --pos_;
      WireReader c = Array(wire_rules::kColourChannels);
      // Array only caps the length, so shorter arrays are caught here. If Array itself failed, its
      // message stays, as Fail keeps the first.
      if (c.count_ != wire_rules::kColourChannels) {
        Fail("a colour has four channels");
        return {};
      }
      NetColour col;
      col.r = c.F32();
      col.g = c.F32();
      col.b = c.F32();
      col.a = c.F32();
      return ok() ? NetValue(col) : NetValue();
    }
    default: Fail("unsupported value type"); return {};
  }
}

PropertyTable WireReader::Props(size_t maxCount) {
  PropertyTable out;
  const auto* o = Obj(Next("properties"));
  if (!o) return out;
  if (o->type != msgpack::type::MAP) {
    Fail("expected a property map");
    return out;
  }
  if (o->via.map.size > maxCount) {
    Fail("more than " + std::to_string(maxCount) + " properties");
    return out;
  }
  for (uint32_t i = 0; i < o->via.map.size && ok(); ++i) {
    const auto& kv = o->via.map.ptr[i];
    if (kv.key.type != msgpack::type::STR || kv.key.via.str.size == 0 || kv.key.via.str.size > NetLimits::kMaxKey) {
      Fail("property key must be a string of 1 to " + std::to_string(NetLimits::kMaxKey) + " bytes");
      break;
    }
    // A reader over just this one value, so Value() can be used on a map entry. It takes on the
    // packet's state, and a bad value fails the whole packet.
    WireReader one;
    one.state_ = state_;
    one.items_ = &kv.val;
    one.count_ = 1;
    NetValue v = one.Value();
    if (ok()) out.Set(std::string(kv.key.via.str.ptr, kv.key.via.str.size), std::move(v));
  }
  // A half-filled table is not handed out.
  if (!ok()) return {};
  return out;
}

std::vector<std::string> WireReader::Strings(size_t maxCount, size_t maxBytes) {
  std::vector<std::string> out;
  WireReader a = Array(maxCount);
  while (ok() && !a.AtEnd()) out.push_back(a.Str(maxBytes));
  if (!ok()) out.clear();
  return out;
}

}  // namespace trelvona
