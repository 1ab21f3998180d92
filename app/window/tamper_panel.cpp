#include "app/window/tamper_panel.h"

namespace trelvona {

void TamperPanel::Show(const std::string& key) {
  showing_ = true;
  if (!key.empty()) keys_.push_back(key);
}

}  // namespace trelvona
