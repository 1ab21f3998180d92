/*
 * Holds the process-wide agent pointer without owning it; a destroyed agent clears the pointer
 * only if it is still installed.
 */
#include "platform/ads/ad_mediation.h"

namespace trelvona {
namespace {
AdMediation* agent = nullptr;
}

std::string AdError::ToString() const { return "code: " + std::to_string(code) + ", description: " + description; }

AdMediation::~AdMediation() {
  if (agent == this) agent = nullptr;
}

AdMediation* AdMediation::Agent() { return agent; }

void AdMediation::SetAgent(AdMediation* a) { agent = a; }

}  // namespace trelvona
