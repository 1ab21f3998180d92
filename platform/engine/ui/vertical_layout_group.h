#pragma once
#include "platform/engine/component.h"

namespace trelvona {

// Stacks the active children of its object from the top down, each as tall as its own
// RectTransform says, so a list built at run time needs no positions of its own. Only the
// vertical placement is taken over; a child keeps its horizontal anchors and offset.
class VerticalLayoutGroup : public Component {
  TRELVONA_COMPONENT(VerticalLayoutGroup)
 public:
  float spacing = 0;     // between two children, canvas units
  float paddingTop = 0;  // above the first child

  void Describe(Fields& f) override;
  void OnEnable() override;
  // Children come and go during the frame (a list is rebuilt from a network callback);
  // placing them after every update keeps the drawn frame in step.
  void LateUpdate() override;

  void Arrange();
};

}  // namespace trelvona
