/*
 * Holds a label's string and the settings for how it is drawn, as plain public data.
 */
#pragma once
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Text : public Component {
  TRELVONA_COMPONENT(Text)
 public:
  std::string text;
  Color color = Color::White();
  int fontSize = 32;
  std::string alignment = "center";  // left, center, right
  bool richText = true;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
