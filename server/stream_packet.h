#pragma once
// A client's stream message decoded straight off its bytes: the records that follow the
// message kind, [view, tick, seq, payload] each, every payload checked value by value.
// The payloads point into the packet's bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/protocol/room_messages.h"

namespace trelvona {

class StreamPacket {
 public:
  // Whether the message's kind is the stream's.
  static bool IsStream(const uint8_t* data, size_t size);
  // The records of a stream message land in `records`; when any of them is malformed,
  // none do, `error` says what was wrong and the result is false.
  static bool Read(const uint8_t* data, size_t size, std::vector<msg::StreamRecord>* records, std::string* error);
};

}  // namespace trelvona
