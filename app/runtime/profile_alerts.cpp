/*
 * Collects the profile's problems as they are reported and turns them into text for the player,
 * while keeping the save state apart from that text.
 */
#include "app/runtime/profile_alerts.h"

#include <algorithm>

namespace trelvona {

void ProfileAlerts::ValueReset(const std::string& key) {
  // A key reset repeatedly is listed once, in order of first report.
  if (std::find(resetKeys_.begin(), resetKeys_.end(), key) == resetKeys_.end()) resetKeys_.push_back(key);
}

void ProfileAlerts::Notice(const std::string& text) { notices_.push_back(text); }

void ProfileAlerts::SaveResult(bool ok, const std::string& error) {
  // Success clears the flag but keeps the failure count and last error.
  unsaved_ = !ok;
  if (ok) return;
  ++saveFailures_;
  lastSaveError_ = error;
}

std::vector<std::string> ProfileAlerts::PanelLines() const {
  std::vector<std::string> lines = notices_;
  if (!resetKeys_.empty()) {
    std::string names;
    // Ten keys give eight names and " and 2 more".
    constexpr std::size_t kShown = 8;
    for (std::size_t i = 0; i < resetKeys_.size() && i < kShown; ++i) names += (i ? ", " : "") + resetKeys_[i];
    if (resetKeys_.size() > kShown) names += " and " + std::to_string(resetKeys_.size() - kShown) + " more";
    lines.push_back("These saved values failed their integrity check and were reset to their defaults: " + names + ".");
  }
  return lines;
}

}  // namespace trelvona
