/*
 * Registers the scrolled content and the two axis switches as named fields.
 */
#include "platform/engine/ui/scroll_rect.h"

namespace trelvona {

void ScrollRect::Describe(Fields& f) {
  f.field("content", content);
  f.field("horizontal", horizontal);
  f.field("vertical", vertical);
}

}  // namespace trelvona
