/*
 * Clamps and optionally rounds a slider's value, notifying only on a real change.
 */
#include "platform/engine/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace trelvona {

void Slider::Describe(Fields& f) {
  Selectable::Describe(f);
  f.field("minValue", minValue);
  f.field("maxValue", maxValue);
  f.field("wholeNumbers", wholeNumbers);
  f.field("value", value_);
  f.field("onValueChanged", onValueChanged.calls);
}

void Slider::set_value(float v) {
  // std::clamp needs ordered bounds, so a reversed range is sorted first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  if (v == value_) return;
  value_ = v;
  onValueChanged.Invoke(v);
}

// An empty range gives 0 instead of dividing by zero; a reversed one works, as 2.5 from 10 to 0
// gives 0.75.
float Slider::normalizedValue() const {
  return maxValue == minValue ? 0.f : (value_ - minValue) / (maxValue - minValue);
}

}  // namespace trelvona
