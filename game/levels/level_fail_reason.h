#pragma once
// The line of the level-failed panel that says why the level was lost. The rule that
// fails the level writes it as it opens the panel; a panel opened without a reason shows
// none.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class LevelFailReason : public Component {
  TRELVONA_COMPONENT(LevelFailReason)
 public:
  Ref<Text> reasonText;

  // The texts the rules give.
  static constexpr const char* kTooManyCrashes = "YOU CRASHED 3 TIMES";
  static constexpr const char* kTimeUp = "TIME IS UP";
  static constexpr const char* kScoreTooLow = "THE DRIFT SCORE WAS TOO LOW";

  void Describe(Fields& f) override;
  void Show(const std::string& reason);
  // Writes the reason on the failure panel `panel`, when it has a reason line.
  static void On(GameObject* panel, const std::string& reason);
};

}  // namespace trelvona
