#include "platform/engine/ui/content_size_fitter.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(ContentSizeFitter);

void ContentSizeFitter::Describe(Fields& f) { f.field("minHeight", minHeight); }

}  // namespace trelvona
