#pragma once
// A Text's rich-text markup as coloured runs: <color=#RRGGBB> and <color=#RRGGBBAA>
// (and a few colour names) change the colour until </color>; <b>, <i> and <size=N> with
// their closing tags are dropped; anything else is shown as written.
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

struct TextRun {
  std::string text;
  Color color;
  bool operator==(const TextRun& o) const { return text == o.text && color.SameBytes(o.color); }
};

class RichText {
 public:
  // The coloured runs of each line ('\n' starts a new line); a run never spans a tag.
  static std::vector<std::vector<TextRun>> Lines(const std::string& text, const Color& base, bool richText);
  // The text without markup.
  static std::string Plain(const std::string& text);
};

}  // namespace trelvona
