#pragma once
// The menu's two free-drive buttons: the day city or the night city with no level.
#include <string_view>

#include "platform/engine/component.h"

namespace trelvona {

class FreeDriveController : public Component {
  TRELVONA_COMPONENT(FreeDriveController)
 public:
  void Describe(Fields& f) override;

  void LoadFreeDrive();
  void LoadFreeDriveNight();

 private:
  void Load(int city, std::string_view mode);
};

}  // namespace trelvona
