#pragma once
#include "platform/engine/component.h"

namespace trelvona {

// Where a widget sits on its canvas: anchors as fractions of the parent rectangle, a
// pivot, an offset and a size in canvas units (the canvas is 1920 × 1080 units).
class RectTransform : public Component {
  TRELVONA_COMPONENT(RectTransform)
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};
  float rotation = 0;  // degrees about the screen normal
  void Describe(Fields& f) override;
};

}  // namespace trelvona
