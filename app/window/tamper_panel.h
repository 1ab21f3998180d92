#pragma once
// The blocking "Data error" panel: the profile failed its integrity check (values reset
// to their defaults, a profile kept aside, values changed outside the game). It follows
// the run's ProfileAlerts: it opens the first time they hold something and lists all of
// it; once the player closed it, it stays closed for the rest of this start (what comes
// later is in the log). The window draws it over everything and keeps the game from
// taking input while it is up.
#include <string>
#include <vector>

namespace trelvona {

class ProfileAlerts;

class TamperPanel {
 public:
  void Follow(const ProfileAlerts* alerts);
  void Close() { showing_ = false; }
  bool showing() const { return showing_; }
  // What the panel says under its title, one paragraph per entry.
  std::vector<std::string> Lines() const;
  static constexpr const char* kTitle = "Data error";

 private:
  const ProfileAlerts* alerts_ = nullptr;
  bool showing_ = false;
  bool shown_ = false;
};

}  // namespace trelvona
