/*
 * Rewrites a label from its slider after each frame's updates, so the number counts along with the
 * animation.
 */
#include "game/garage/figure_bar.h"

#include <cmath>

#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void FigureBar::Describe(Fields& f) {
  f.field("bar", bar);
  f.field("valueText", valueText);
  f.field("unit", unit);
}

// Halves round away from zero, so 119.5 becomes "120 KM/H".
std::string FigureBar::Format(float value, const std::string& unit) {
  return std::to_string(static_cast<long>(std::lround(value))) + unit;
}

void FigureBar::LateUpdate() {
  if (bar && valueText) valueText->text = Format(bar->value(), unit);
}

}  // namespace trelvona
