#pragma once
// What the player must hear about the profile: values that failed their check and read
// as their defaults, a profile kept aside or changed outside the game, and saving that
// does not work. The store wiring fills it; the window shows it (the "Data error" panel
// and the unsaved-progress banner), the script runner fails a line during which saving
// failed, and headless runs see it in the log.
#include <cstddef>
#include <string>
#include <vector>

namespace trelvona {

class ProfileAlerts {
 public:
  // A secure value that did not open and now reads as its default.
  void ValueReset(const std::string& key);
  // A sentence about the profile as a whole.
  void Notice(const std::string& text);
  // Each commit attempt of the stores: the first failure starts the unsaved state, the
  // first success after it ends it.
  void SaveResult(bool ok, const std::string& error);

  const std::vector<std::string>& resetKeys() const { return resetKeys_; }
  const std::vector<std::string>& notices() const { return notices_; }
  bool empty() const { return resetKeys_.empty() && notices_.empty(); }
  // What the "Data error" panel says, one paragraph per entry.
  std::vector<std::string> PanelLines() const;

  bool unsaved() const { return unsaved_; }
  std::size_t saveFailures() const { return saveFailures_; }
  const std::string& lastSaveError() const { return lastSaveError_; }

 private:
  std::vector<std::string> resetKeys_;
  std::vector<std::string> notices_;
  bool unsaved_ = false;
  std::size_t saveFailures_ = 0;
  std::string lastSaveError_;
};

}  // namespace trelvona
