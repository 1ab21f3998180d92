/*
 * Holds a number that set_value fits between two bounds and reports when it changes.
 */
#pragma once
#include "platform/engine/ui/selectable.h"

namespace trelvona {

class Slider : public Selectable {
  TRELVONA_COMPONENT(Slider)
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  UiEvent<float> onValueChanged;
  void Describe(Fields& f) override;
  float value() const { return value_; }
  void set_value(float v);
  float normalizedValue() const;

 private:
  // Changing the bounds does not touch it; they apply at the next set_value.
  float value_ = 0;
};

}  // namespace trelvona
