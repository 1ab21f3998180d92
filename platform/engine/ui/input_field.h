#pragma once
#include <string>

#include "platform/engine/ui/selectable.h"

namespace trelvona {

class InputField : public Selectable {
  TRELVONA_COMPONENT(InputField)
 public:
  int characterLimit = 0;  // 0: no limit
  std::string placeholder;
  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;
  bool isFocused = false;
  void Describe(Fields& f) override;
  const std::string& text() const { return text_; }
  void set_text(const std::string& t);
  // A player typing the whole text and leaving the field.
  bool PlayerType(const std::string& t);
  // Selects the field and opens it for typing (the on-screen keyboard stays up); a
  // handler of onEndEdit may call it to take the next line.
  void ActivateInputField();

 private:
  std::string text_;
};

}  // namespace trelvona
