/*
 * Latches shown_ on the first non-empty alerts, so calling Follow repeatedly cannot reopen a panel
 * that Close has hidden.
 */
#include "app/window/tamper_panel.h"

#include "app/runtime/profile_alerts.h"

namespace trelvona {

void TamperPanel::Follow(const ProfileAlerts* alerts) {
  alerts_ = alerts;
  if (shown_ || !alerts_ || alerts_->empty()) return;
  shown_ = true;
  showing_ = true;
}

std::vector<std::string> TamperPanel::Lines() const {
  if (!alerts_) return {};
  return alerts_->PanelLines();
}

}  // namespace trelvona
