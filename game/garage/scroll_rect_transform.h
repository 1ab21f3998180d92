#pragma once
// Points the paint list's scroll view at the colour kind on show.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class ScrollRectTransform : public Component {
  TRELVONA_COMPONENT(ScrollRectTransform)
 public:
  Ref<GameObject> Normal;
  Ref<GameObject> Matte;
  Ref<GameObject> Chrome;
  Ref<GameObject> Camouflage;
  Ref<GameObject> ScrollRect;

  void Describe(Fields& f) override;
  void Check();
};

}  // namespace trelvona
