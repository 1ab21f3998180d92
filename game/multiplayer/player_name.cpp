/*
 * Keeps the player's nick name in the secure store and replaces it against payment in gold. On
 * start the stored name is loaded, or a random one is made and stored, and then written into the
 * labels. Applying a new name tests the typed text first and the gold balance second, and only
 * then changes the store, the labels and the balance.
 */
#include "game/multiplayer/player_name.h"

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/multiplayer/fading_banner.h"
#include "game/multiplayer/online_session.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/text/utf8.h"

namespace trelvona {

namespace {
const std::string kPlayerNameKey(keys::kPlayerName);
}  // namespace

void PlayerName::Describe(Fields& f) {
  f.field("playerName", playerName);
  f.field("playerNameInput", playerNameInput);
  f.field("playerNameText", playerNameText);
  f.field("placeholderText", placeholderText);
  f.field("placeHolder", placeHolder);
  f.field("playerNameMenu", playerNameMenu);
  f.field("goldText", goldText);
  f.field("warningText", warningText);
  f.field("warningBg", warningBg);
  f.field("gold", gold);
  f.field("check", check);
  f.op("onClickedPlayerName", &PlayerName::onClickedPlayerName);
  f.op("ApplyButton", &PlayerName::ApplyButton);
}

void PlayerName::Start() {
  check = false;
  SecureStore& secure = SecurePrefs(*this);
  if (secure.HasKey(kPlayerNameKey)) {
    playerName = secure.GetString(kPlayerNameKey, "");
  } else {
    OnlineSession* s = OnlineSession::Of(engine());
    // Without a session the name is "Player100". It is stored at once, so the next start finds the
    // same name instead of drawing another.
    playerName = "Player" + std::to_string(s ? s->Random(100, 99999) : 100);
    secure.SetString(kPlayerNameKey, playerName);
  }
  if (placeHolder) placeHolder->text = secure.GetString(kPlayerNameKey, "");
  if (playerNameText) playerNameText->text = playerName;
  if (placeholderText) placeholderText->text = playerName;
}

void PlayerName::onClickedPlayerName() {
  check = !check;
  if (playerNameMenu) playerNameMenu->SetActive(check);
}

// UTF-8 and UTF-16 lengths agree only for pure ASCII: "abc" is 3 bytes and 3 units, while "é" is 2
// bytes but 1 unit.
bool PlayerName::HasNonASCIIChars(const std::string& str) { return str.size() != Utf16Length(str); }

void PlayerName::ApplyButton() {
  std::string typed = playerNameInput ? playerNameInput->text() : "";
  // Bytes that are not UTF-8 would count as characters of their own and pass the rule;
  // the length rule counts UTF-16 code units.
  if (!IsValidUtf8(typed) || HasNonASCIIChars(typed) || Utf16Length(typed) < kMinimumLength) {
    StartCoroutine(FadeBanner(warningText, warningBg, Color{1, 1, 1, 0}));
    return;
  }
  SecureStore& secure = SecurePrefs(*this);
  const std::string goldKey(keys::kGold);
  // A balance equal to the price is enough: 500 gold against a price of 500 goes on and leaves 0.
  // With less, nothing is written and the panel stays as it is.
  if (secure.GetInt(goldKey, 0) < gold) return;
  playerName = typed;
  secure.SetString(kPlayerNameKey, playerName);
  if (playerNameText) playerNameText->text = playerName;
  if (placeholderText) placeholderText->text = playerName;
  secure.SetInt(goldKey, secure.GetInt(goldKey, 0) - gold);
  if (goldText) goldText->text = AmountText(secure.GetInt(goldKey, 0));
  if (playerNameMenu) playerNameMenu->SetActive(false);
}

}  // namespace trelvona
