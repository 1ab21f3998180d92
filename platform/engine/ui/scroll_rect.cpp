#include "platform/engine/ui/scroll_rect.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(ScrollRect);

void ScrollRect::Describe(Fields& f) {
  f.field("content", content);
  f.field("horizontal", horizontal);
  f.field("vertical", vertical);
}

}  // namespace trelvona
