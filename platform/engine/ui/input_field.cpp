#include "platform/engine/ui/input_field.h"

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
  std::string v = t;
  if (characterLimit > 0) {
    // Cut at a character boundary so a limit never splits a UTF-8 sequence.
    size_t chars = 0, i = 0;
    while (i < v.size() && chars < static_cast<size_t>(characterLimit)) {
      unsigned char c = static_cast<unsigned char>(v[i]);
      i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ++chars;
    }
    v = v.substr(0, std::min(i, v.size()));
  }
  if (v == text_) return;
  text_ = v;
  onValueChanged.Invoke(text_);
}

bool InputField::PlayerType(const std::string& t) {
  if (!CanReceiveInput()) return false;
  isFocused = true;
  set_text(t);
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
