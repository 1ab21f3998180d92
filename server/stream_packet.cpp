/*
 * Decodes a stream message in one pass over its bytes with a cursor whose first failure ends the
 * loop. A second cursor walks each payload, and its error is passed to the first, so one check at
 * the end decides the result.
 */
#include "server/stream_packet.h"

#include "platform/net/protocol/msgpack_cursor.h"
#include "platform/net/protocol/protocol.h"

namespace trelvona {

bool StreamPacket::IsStream(const uint8_t* data, size_t size) {
  MsgpackCursor in(data, size);
  return in.U32() == static_cast<uint32_t>(MsgType::Stream) && in.ok();
}

bool StreamPacket::Read(const uint8_t* data, size_t size, std::vector<msg::StreamRecord>* records, std::string* error) {
  records->clear();
  MsgpackCursor in(data, size);
  in.U32();
  while (in.ok() && !in.AtEnd()) {
    // Checked before the next record is read, so a packet with exactly the maximum still passes.
    if (records->size() == NetLimits::kMaxRecordsPerPacket) {
      in.Fail("too many records in one packet");
      break;
    }
    uint32_t fields = in.Array(4);
    // With three elements the payload is the absent one; with fewer, an integer is.
    if (in.ok() && fields < 4) in.Fail(fields == 3 ? "missing bytes" : "missing integer");
    msg::StreamRecord r;
    r.view = in.U32();
    r.tick = in.U32();
    r.seq = in.U32();
    r.payload = in.Bin(NetLimits::kMaxRecordBytes);
    if (!in.ok()) break;
    MsgpackCursor values(r.payload.data(), r.payload.size());
    for (size_t n = 0; values.ok() && !values.AtEnd(); ++n) {
      if (n == NetLimits::kMaxRecordValues) values.Fail("too many fields");
      values.PayloadValue();
    }
    if (!values.ok()) in.Fail("stream payload of view " + std::to_string(r.view) + ": " + values.error());
    records->push_back(r);
  }
  if (in.ok()) return true;
  // Also drops the record just added with a bad payload.
  records->clear();
  *error = in.error();
  return false;
}

}  // namespace trelvona
