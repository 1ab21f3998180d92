#include "platform/engine/ui/text.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(Text);

void Text::Describe(Fields& f) {
  f.field("text", text);
  f.field("color", color);
  f.field("fontSize", fontSize);
  f.field("alignment", alignment);
  f.field("richText", richText);
}

}  // namespace trelvona
