#pragma once
#include "platform/engine/component.h"

namespace trelvona {

// Makes a text as tall as its lines need (wrapped at its own width), growing away from
// its pivot, so a scroll view around it can scroll through all of it. The height is the
// drawn layout's business: the RectTransform keeps the size the scene gave it.
class ContentSizeFitter : public Component {
  TRELVONA_COMPONENT(ContentSizeFitter)
 public:
  float minHeight = 0;  // canvas units; the text is never shorter than this
  void Describe(Fields& f) override;
};

}  // namespace trelvona
