/*
 * Registers the minimum height as the fitter's only described field.
 */
#include "platform/engine/ui/content_size_fitter.h"

namespace trelvona {

void ContentSizeFitter::Describe(Fields& f) { f.field("minHeight", minHeight); }

}  // namespace trelvona
