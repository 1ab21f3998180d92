/*
 * Registers a label's string, colour, size, alignment and rich text switch as named fields.
 */
#include "platform/engine/ui/text.h"

namespace trelvona {

void Text::Describe(Fields& f) {
  f.field("text", text);
  f.field("color", color);
  f.field("fontSize", fontSize);
  f.field("alignment", alignment);
  f.field("richText", richText);
}

}  // namespace trelvona
