#pragma once
// The online name panel: shows the player's nick name and renames it for gold.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Image;
class InputField;
class Text;

class PlayerName : public Component {
  TRELVONA_COMPONENT(PlayerName)
 public:
  static constexpr size_t kMinimumLength = 5;

  std::string playerName;
  Ref<InputField> playerNameInput;
  Ref<Text> playerNameText;
  Ref<Text> placeholderText;
  Ref<Text> placeHolder;
  Ref<GameObject> playerNameMenu;
  Ref<Text> goldText;
  Ref<Text> warningText;
  Ref<Image> warningBg;
  int gold = 0;  // price of a rename
  bool check = false;

  void Describe(Fields& f) override;
  void Start() override;
  void onClickedPlayerName();
  void ApplyButton();
  static bool HasNonASCIIChars(const std::string& str);
};

}  // namespace trelvona
