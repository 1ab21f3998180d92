/*
 * Builds one view's record stream for either direction. Serialize appends its value when writing
 * and takes the next one when reading, so both sides must make their calls in the same order.
 */
#include "platform/net/serialization_stream.h"

namespace trelvona {

SerializationStream SerializationStream::ForWriting(int viewId) {
  SerializationStream s;
  s.viewId_ = viewId;
  return s;
}

SerializationStream SerializationStream::ForReading(int viewId, std::vector<NetValue> values, uint32_t tick,
                                                    uint32_t seq) {
  SerializationStream s;
  // A new stream starts as a writer; tick and seq stay 0 there.
  s.writing_ = false;
  s.viewId_ = viewId;
  s.values_ = std::move(values);
  s.tick_ = tick;
  s.seq_ = seq;
  return s;
}

void SerializationStream::Serialize(bool& v) {
  if (writing_)
    SendNext(v);
  else
    v = ReceiveNext().AsBool(v);
}

void SerializationStream::Serialize(int32_t& v) {
  if (writing_)
    SendNext(v);
  else
    v = ReceiveNext().AsInt(v);
}

void SerializationStream::Serialize(float& v) {
  if (writing_)
    SendNext(v);
  else
    v = ReceiveNext().AsFloat(v);
}

}  // namespace trelvona
