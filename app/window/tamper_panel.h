#pragma once
// The blocking "Data error" panel for a profile that failed its integrity check. The
// store wiring calls Show (through the engine: engine.Service<TamperPanel>()); the
// window draws the panel over everything and keeps the game from taking input until
// the player closes it.
#include <string>
#include <vector>

namespace trelvona {

class TamperPanel {
 public:
  void Show(const std::string& key = "");
  void Close() { showing_ = false; keys_.clear(); }
  bool showing() const { return showing_; }
  const std::vector<std::string>& keys() const { return keys_; }
  static constexpr const char* kTitle = "Data error";

 private:
  bool showing_ = false;
  std::vector<std::string> keys_;
};

}  // namespace trelvona
