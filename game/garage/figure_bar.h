#pragma once
// The value beside one of the garage's performance bars: the bar's value as a whole
// number with its unit, following the bar while it animates to a new car's figure.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Slider;
class Text;

class FigureBar : public Component {
  TRELVONA_COMPONENT(FigureBar)
 public:
  Ref<Slider> bar;
  Ref<Text> valueText;
  std::string unit;  // after the number, e.g. " KM/H"

  void Describe(Fields& f) override;
  void LateUpdate() override;
  static std::string Format(float value, const std::string& unit);
};

}  // namespace trelvona
