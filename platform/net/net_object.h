#pragma once
// A networked object of the current room: made from a template by its owner.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/protocol/net_value.h"

namespace trelvona {

struct NetVec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const NetVec3&) const = default;
};
struct NetQuat {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const NetQuat&) const = default;
};

struct NetObject {
  int viewId = 0;
  int ownerActor = 0;
  std::string templateName;
  NetVec3 position;
  NetQuat rotation;
  uint8_t group = 0;  // interest group; 0 reaches everyone
  std::vector<NetValue> data;
  bool isMine = false;
  bool operator==(const NetObject&) const = default;
};

}  // namespace trelvona
