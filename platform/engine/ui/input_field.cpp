/*
 * Stores limited text and reports edits, whether set by code or typed by a player.
 */
#include "platform/engine/ui/input_field.h"

#include "platform/text/utf8.h"

namespace trelvona {

void InputField::Describe(Fields& f) {
  Selectable::Describe(f);
  f.field("text", text_);
  f.field("characterLimit", characterLimit);
  f.field("placeholder", placeholder);
  f.field("onValueChanged", onValueChanged.calls);
  f.field("onEndEdit", onEndEdit.calls);
}

void InputField::set_text(const std::string& t) {
  // The limit counts characters, so it never splits a UTF-8 sequence.
  std::string v = characterLimit > 0 ? std::string(Utf8Prefix(t, static_cast<size_t>(characterLimit))) : t;
  // Compared after cutting: with limit 3, "help" over "hel" changes nothing and raises no event.
  if (v == text_) return;
  text_ = v;
  onValueChanged.Invoke(text_);
}

bool InputField::PlayerType(const std::string& t) {
  if (!CanReceiveInput()) return false;
  isFocused = true;
  set_text(t);
  // Cleared before onEndEdit, so a handler that calls ActivateInputField leaves the field focused.
  isFocused = false;
  onEndEdit.Invoke(text_);
  return true;
}

void InputField::ActivateInputField() {
  if (!CanReceiveInput()) return;
  Select();
  isFocused = true;
}

}  // namespace trelvona
