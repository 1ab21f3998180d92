#pragma once
// One view's record for one tick: the owner writes values in order, every copy reads
// them back in the same order.
#include <cstdint>
#include <vector>

#include "platform/net/protocol/net_value.h"

namespace trelvona {

class SerializationStream {
 public:
  static SerializationStream ForWriting(int viewId);
  static SerializationStream ForReading(int viewId, std::vector<NetValue> values, uint32_t tick, uint32_t seq);

  bool IsWriting() const { return writing_; }
  bool IsReading() const { return !writing_; }
  int viewId() const { return viewId_; }
  uint32_t tick() const { return tick_; }
  uint32_t seq() const { return seq_; }
  size_t Count() const { return values_.size(); }

  void SendNext(const NetValue& v) { values_.push_back(v); }
  // Past the end it returns nil, so a shorter record cannot make a reader overrun.
  NetValue ReceiveNext() { return next_ < values_.size() ? values_[next_++] : NetValue{}; }
  // Writes when writing, reads into `v` when reading; one handler serves both sides.
  void Serialize(bool& v);
  void Serialize(int32_t& v);
  void Serialize(float& v);

  const std::vector<NetValue>& values() const { return values_; }

 private:
  bool writing_ = true;
  int viewId_ = 0;
  uint32_t tick_ = 0, seq_ = 0;
  std::vector<NetValue> values_;
  size_t next_ = 0;
};

}  // namespace trelvona
