#pragma once
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

// Which widget has the focus; a selected widget keeps the orbit cameras from taking drags.
class EventSystem : public Component {
  TRELVONA_COMPONENT(EventSystem)
 public:
  Ref<GameObject> currentSelectedGameObject;
  void Describe(Fields& f) override;
  void SetSelectedGameObject(GameObject* o) { currentSelectedGameObject = o; }
  void OnDestroy() override;
  void Awake() override;
};

}  // namespace trelvona
