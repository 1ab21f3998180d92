#pragma once
// The reference for the server's stream decoder (StreamPacket), for its tests and the
// decoder fuzzer: the packet decoded into a tree with WireReader first, every field of
// every record read through it. Both must take and refuse the same packets.
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"
#include "server/stream_packet.h"

namespace trelvona::StreamReference {

using Bytes = std::vector<uint8_t>;

// Whether the packet is taken as a stream message, and its records.
struct Decoded {
  bool accepted = false;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, Bytes>> records;
  bool operator==(const Decoded&) const = default;
};

inline Decoded ThroughWireReader(std::span<const uint8_t> bytes) {
  Decoded d;
  WireReader in = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ServerLimits());
  if (in.U32() != static_cast<uint32_t>(MsgType::Stream) || !in.ok()) return {};
  while (in.ok() && !in.AtEnd()) {
    if (d.records.size() == NetLimits::kMaxRecordsPerPacket) return {};
    WireReader rec = in.Array(4);
    uint32_t view = rec.U32(), tick = rec.U32(), seq = rec.U32();
    std::span<const uint8_t> payload = rec.BinView(NetLimits::kMaxRecordBytes);
    if (!in.ok()) return {};
    WireReader values = WireReader::Parse(payload.data(), payload.size(), WireReader::PayloadLimits());
    while (values.ok() && !values.AtEnd()) values.Value();
    if (!values.ok()) return {};
    d.records.emplace_back(view, tick, seq, Bytes(payload.begin(), payload.end()));
  }
  d.accepted = in.ok();
  return d.accepted ? d : Decoded{};
}

// The same packet through StreamPacket, which reads it off msgpack's parser directly;
// `error` gets its reason for a refusal.
inline Decoded ThroughStreamPacket(std::span<const uint8_t> bytes, std::string* error) {
  if (!StreamPacket::IsStream(bytes.data(), bytes.size())) {
    *error = "not a stream message";
    return {};
  }
  std::vector<msg::StreamRecord> records;
  Decoded d;
  d.accepted = StreamPacket::Read(bytes.data(), bytes.size(), &records, error);
  for (const auto& r : records)
    d.records.emplace_back(r.view, r.tick, r.seq, Bytes(r.payload.begin(), r.payload.end()));
  return d;
}

}  // namespace trelvona::StreamReference
