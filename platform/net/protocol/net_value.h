#pragma once
// One property or stream value as it travels between clients and the room service.
#include <cstdint>
#include <string>
#include <variant>

namespace trelvona {

struct NetColour {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const NetColour&) const = default;
};

class NetValue {
 public:
  // Nil removes a key when it is set as a property.
  using Storage = std::variant<std::monostate, bool, int32_t, float, std::string, NetColour>;

  NetValue() = default;
  NetValue(bool v) : v_(v) {}
  NetValue(int32_t v) : v_(v) {}
  NetValue(float v) : v_(v) {}
  NetValue(std::string v) : v_(std::move(v)) {}
  NetValue(const char* v) : v_(std::string(v)) {}
  NetValue(NetColour v) : v_(v) {}

  bool IsNil() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsInt() const { return std::holds_alternative<int32_t>(v_); }
  bool IsFloat() const { return std::holds_alternative<float>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsColour() const { return std::holds_alternative<NetColour>(v_); }

  // Readers return the fallback when the value holds another type, so a peer sending
  // the wrong type cannot crash the reader.
  bool AsBool(bool fallback = false) const { return IsBool() ? std::get<bool>(v_) : fallback; }
  int32_t AsInt(int32_t fallback = 0) const { return IsInt() ? std::get<int32_t>(v_) : fallback; }
  float AsFloat(float fallback = 0) const {
    if (IsFloat()) return std::get<float>(v_);
    if (IsInt()) return static_cast<float>(std::get<int32_t>(v_));
    return fallback;
  }
  std::string AsString(std::string fallback = {}) const { return IsString() ? std::get<std::string>(v_) : fallback; }
  NetColour AsColour(NetColour fallback = {}) const { return IsColour() ? std::get<NetColour>(v_) : fallback; }

  const Storage& storage() const { return v_; }
  bool operator==(const NetValue&) const = default;

 private:
  Storage v_;
};

}  // namespace trelvona
