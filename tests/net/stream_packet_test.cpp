// Stream messages read value by value off msgpack's parser must accept and refuse exactly
// what decoding the packet into a tree with WireReader and reading each record through it
// does.
#include "server/stream_packet.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "tests/net/stream_packet_reference.h"

namespace trelvona {
namespace {

using Bytes = std::vector<uint8_t>;
using Decoded = StreamReference::Decoded;

Decoded Direct(const Bytes& bytes) {
  std::string error;
  Decoded d = StreamReference::ThroughStreamPacket(bytes, &error);
  // Checked on every decode, so each case and each damaged packet below also tests that the error
  // text and the result agree.
  EXPECT_EQ(d.accepted, error.empty()) << "a refusal says why, an acceptance says nothing";
  EXPECT_TRUE(d.accepted || d.records.empty()) << "a refused packet yields no record";
  return d;
}

// The writer is made without a message kind, so the bytes are bare values, ready to be wrapped as
// a record's binary payload.
Bytes Payload(const std::function<void(WireWriter&)>& values) {
  WireWriter w;
  values(w);
  return w.Bytes();
}

// A stream message of records with the given payloads, views 1001, 1002, ...
Bytes Message(const std::vector<Bytes>& payloads) {
  WireWriter w(MsgType::Stream);
  uint32_t view = 1001;
  // Tick and seq are the same in every record; only the rising view tells records apart, so a swap
  // or a loss shows up in the comparison.
  for (const Bytes& p : payloads) w.Array(4).U32(view++).U32(7).U32(9).Bin(p);
  return w.Bytes();
}

// Takes a by value and extends that copy, so shared pieces such as head and record can be reused
// across cases.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The tree decoder's result is the expectation, so this works for packets whose right outcome
// nobody wrote down. Both the verdict and the records are compared.
void ExpectSame(const Bytes& bytes, const std::string& what) {
  Decoded want = StreamReference::ThroughWireReader(bytes), got = Direct(bytes);
  EXPECT_EQ(got.accepted, want.accepted) << what;
  EXPECT_EQ(got.records, want.records) << what;
}

TEST(StreamPacketTest, AcceptsAndRefusesWhatTheTreeDecoderDoes) {
  const Bytes simple = Payload([](WireWriter& w) { w.Bool(true).F32(0.5f).I32(-3); });
  const Bytes head = {static_cast<uint8_t>(MsgType::Stream)};
  const Bytes record = {0x94, 0x01, 0x02, 0x03};  // [1, 2, 3, and the payload that follows]
  // 0xc4 is msgpack's binary header with a one-byte length, so this helper fits payloads of up to
  // 255 bytes. Larger ones go through Message.
  auto bin = [](const Bytes& p) { return Cat({0xc4, static_cast<uint8_t>(p.size())}, p); };
  struct Case {
    const char* what;
    Bytes bytes;
    bool accepted;
  };
  // Cases built with Message use the real writer; the byte lists spell out encodings by hand.
  // Several sit just past a limit: 0xce 0x80 0 0 0 is 2147483648, one above the largest int32, and
  // the 0xd3 case is -2147483649, one below the smallest. The view 0xcf 0 0 0 1 0 0 0 0 is 2 to
  // the 32nd. Width alone is no reason to refuse: 1 as a 64-bit integer and 1.0 as a double are
  // both accepted.
  const std::vector<Case> cases = {
      {"one record", Message({simple}), true},
      {"no records", head, true},
      {"sixteen records", Message(std::vector<Bytes>(16, simple)), true},
      {"seventeen records", Message(std::vector<Bytes>(17, simple)), false},
      {"every kind of value", Message({Payload([](WireWriter& w) {
         w.Nil()
             .Bool(false)
             .I32(std::numeric_limits<int32_t>::min())
             .I32(std::numeric_limits<int32_t>::max())
             .F32(-1e30f);
         // A hundred characters are past the 31 that msgpack's shortest string header can hold, so
         // a longer header is read too. The array of four floats is the one array shape accepted
         // inside a payload here.
         w.Str(std::string(100, 's')).Array(4).F32(1).F32(0.5f).F32(0).F32(1);
       })}),
       true},
      {"thirty-two values", Message({Payload([](WireWriter& w) {
         // Each boolean takes one byte, so these payloads stay far below the size limit and it is
         // the number of values that decides.
         for (int i = 0; i < 32; ++i) w.Bool(true);
       })}),
       true},
      {"thirty-three values", Message({Payload([](WireWriter& w) {
         // The payload size limit is tested separately just below: 2 header bytes, 249 characters
         // and a 5-byte float make 256 and pass, while one more character makes 257 and is
         // refused.
         for (int i = 0; i < 33; ++i) w.Bool(true);
       })}),
       false},
      {"an empty payload", Message({{}}), true},
      {"the largest payload", Message({Payload([](WireWriter& w) { w.Str(std::string(249, 's')).F32(1); })}), true},
      {"a payload too large", Message({Payload([](WireWriter& w) { w.Str(std::string(250, 's')).F32(1); })}), false},
      {"wide encodings of small numbers",
       Cat(head, Cat({0x94, 0xcf, 0, 0, 0, 0, 0, 0, 0, 1, 0xd2, 0, 0, 0, 2, 0xcd, 0, 3},
                     bin({0xcb, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}))),
       true},
      {"the kind written wide", Cat({0xcc, 0x10}, Cat(record, bin(simple))), true},
      {"a view past 32 bits", Cat(head, Cat({0x94, 0xcf, 0, 0, 0, 1, 0, 0, 0, 0, 2, 3}, bin(simple))), false},
      {"a negative view", Cat(head, Cat({0x94, 0xff, 2, 3}, bin(simple))), false},
      {"a record of three fields", Cat(head, {0x93, 1, 2, 3}), false},
      {"a record of five fields", Cat(head, Cat(Cat(record, bin(simple)), {0x01})), false},
      {"a record not an array", Cat(head, {0x01}), false},
      {"a payload as a string", Cat(head, Cat(record, {0xa1, 'x'})), false},
      {"a string too long",
       Message({Payload([](WireWriter& w) { w.Str(std::string(NetLimits::kMaxStringValue + 1, 's')); })}), false},
      {"a map", Cat(head, Cat(record, bin({0x80}))), false},
      {"bytes", Cat(head, Cat(record, bin({0xc4, 0x00}))), false},
      {"an extension", Cat(head, Cat(record, bin({0xd4, 0x01, 0x00}))), false},
      {"a colour of three", Cat(head, Cat(record, bin({0x93, 0xca, 0, 0, 0, 0, 0xca, 0, 0, 0, 0, 0xca, 0, 0, 0, 0}))),
       false},
      {"a colour with an integer",
       Cat(head, Cat(record, bin({0x94, 0xca, 0, 0, 0, 0, 0xca, 0, 0, 0, 0, 0xca, 0, 0, 0, 0, 0x01}))), false},
      {"an array in an array", Cat(head, Cat(record, bin({0x91, 0x90}))), false},
      {"not a number", Cat(head, Cat(record, bin({0xca, 0x7f, 0xc0, 0, 0}))), false},
      {"infinity", Cat(head, Cat(record, bin({0xca, 0x7f, 0x80, 0, 0}))), false},
      {"a double past float range", Cat(head, Cat(record, bin({0xcb, 0x7e, 0x37, 0xe4, 0x3c, 0x88, 0x00, 0x75, 0x9c}))),
       false},
      {"an integer past 32 bits", Cat(head, Cat(record, bin({0xce, 0x80, 0, 0, 0}))), false},
      {"a negative past 32 bits", Cat(head, Cat(record, bin({0xd3, 0xff, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff}))),
       false},
      {"a byte msgpack never uses", Cat(head, Cat(record, bin({0xc1}))), false},
      {"another message kind", {0x11, 0x01}, false},
      {"an array for a view", Cat(head, Cat({0x94, 0x92, 0x01, 0x02, 0x02, 0x03}, bin(simple))), false},
      {"a map for a record", Cat(head, {0x81, 0xa1, 'k', 0x01}), false},
      {"a record of five fields cut short", Cat(head, {0x95, 0x01, 0x02}), false},
      {"a record after one of forty fields",
       Cat(Cat(head, {0xdc, 0x00, 0x28}), Cat(Bytes(40, 0x01), Cat(record, bin(simple)))), false},
      {"an extension of the largest size", Cat(head, Cat(record, bin({0xc9, 0xff, 0xff, 0xff, 0xff, 0x01}))), false},
      {"a string header longer than the payload", Cat(head, Cat(record, bin({0xa5, 'a', 'b'}))), false},
  };
  for (const Case& c : cases) {
    ExpectSame(c.bytes, c.what);
    // Agreement alone would miss a mistake that both decoders share, so the verdict is also
    // checked against the one written in the table.
    EXPECT_EQ(Direct(c.bytes).accepted, c.accepted) << c.what;
  }
}

TEST(StreamPacketTest, EveryCutAndRandomDamageOfAPacketDecodesAsTheTreeDecoderHasIt) {
  // Three records with different mixes of values, so cuts and damage land in strings, floats,
  // arrays and integers as well as in record headers.
  const Bytes packet = Message({Payload([](WireWriter& w) { w.Bool(true).F32(0.25f).Str("indicator"); }),
                                Payload([](WireWriter& w) { w.Array(4).F32(1).F32(0).F32(0).F32(1).I32(-70000); }),
                                Payload([](WireWriter& w) { w.Nil().I32(12); })});
  // Runs from the empty packet to the whole one. Not every cut is refused: the kind byte alone is
  // a valid message without records, and a cut between two records leaves a shorter valid one.
  // That is why the reference decides.
  for (size_t cut = 0; cut <= packet.size(); ++cut)
    ExpectSame(Bytes(packet.begin(), packet.begin() + static_cast<long>(cut)), "cut at " + std::to_string(cut));
  // A fixed seed gives the same sequence on every run, so the number in a failure message leads
  // back to the same damaged packet.
  std::mt19937 rng(11);
  for (int i = 0; i < 3000; ++i) {
    Bytes damaged = packet;
    // Overwrites one to three bytes. The same place may be hit twice or get its old value back, so
    // some packets stay intact; the comparison holds for those as well.
    for (int k = 0, flips = 1 + static_cast<int>(rng() % 3); k < flips; ++k)
      damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
    ExpectSame(damaged, "damage " + std::to_string(i));
  }
}

}  // namespace
}  // namespace trelvona
