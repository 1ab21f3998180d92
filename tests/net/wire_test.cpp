/*
 * Round-trips values through WireWriter and WireReader, then feeds the reader packets it must
 * refuse. The message type leads each packet, so both tests take it with U32 before the fields,
 * which come back in the order they were written. A failure stays with the reader: ok() turns
 * false, error() gets a text and later reads give empty values, so one check after several reads
 * is enough.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"

namespace trelvona {
namespace {

TEST(WireTest, ValuesAndTablesSurviveTheTripInOrder) {
  PropertyTable t{
      {"b", true},      {"i", int32_t{-5}}, {"f", 1.5f}, {"s", "text"}, {"c", NetColour{0.1f, 0.2f, 0.3f, 1}},
      {"a", NetValue{}}};
  WireWriter w(MsgType::SetPlayerProps);
  w.I32(4).Props(t);
  WireReader r = WireReader::Parse(w.data(), w.size(), WireReader::ServerLimits());
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(MsgType::SetPlayerProps));
  EXPECT_EQ(r.I32(), 4);
  PropertyTable back = r.Props();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(back, t);
  // Nothing may be left over: a reader that stopped short could still have returned an equal
  // table.
  EXPECT_TRUE(r.AtEnd());
}

TEST(WireTest, ReadsOfTheWrongKindOrOverALimitFailThePacket) {
  struct Case {
    const char* name;
    std::function<void(WireWriter&)> write;
    std::function<void(WireReader&)> read;
  };
  std::vector<Case> cases = {
      {"string where an int is read", [](WireWriter& w) { w.Str("x"); }, [](WireReader& r) { r.I32(); }},
      {"negative for unsigned", [](WireWriter& w) { w.I32(-1); }, [](WireReader& r) { r.U32(); }},
      {"string over its limit", [](WireWriter& w) { w.Str("abcdef"); }, [](WireReader& r) { r.Str(5); }},
      {"missing field", [](WireWriter&) {}, [](WireReader& r) { r.Bool(); }},
      {"array over its limit", [](WireWriter& w) { w.Array(3).I32(1).I32(2).I32(3); },
       [](WireReader& r) { r.Array(2); }},
      {"NaN float", [](WireWriter& w) { w.F32(std::numeric_limits<float>::quiet_NaN()); },
       [](WireReader& r) { r.F32(); }},
      {"empty property key",
       [](WireWriter& w) {
         w.Props({{"", int32_t{1}}});
       },
       [](WireReader& r) { r.Props(); }},
      {"colour of three channels", [](WireWriter& w) { w.Array(3).F32(1).F32(1).F32(1); },
       [](WireReader& r) { r.Value(); }},
      {"too many properties",
       [](WireWriter& w) {
         // Forty distinct keys, k0 to k39, so the table really holds 40 entries and exceeds what
         // ServerLimits allows.
         PropertyTable t;
         for (int i = 0; i < 40; ++i) t.Set("k" + std::to_string(i), int32_t{i});
         w.Props(t);
       },
       [](WireReader& r) { r.Props(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WireWriter w(MsgType::Ping);
    c.write(w);
    WireReader r = WireReader::Parse(w.data(), w.size(), WireReader::ServerLimits());
    // Takes the message type off the front. Without this the case's read would meet the type
    // instead of the field under test.
    r.U32();
    c.read(r);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(r.I32(), 0) << "reads after a failure return empty values";
  }
}

}  // namespace
}  // namespace trelvona
