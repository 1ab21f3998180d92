#pragma once
// A networked player marker: labelled with its owner's nick name and a colour of its
// own; the local player's own marker hides its labels.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Image;
class NetworkView;
class Text;

class Player : public Component {
  TRELVONA_COMPONENT(Player)
 public:
  Ref<Text> userName;
  Ref<Text> userName2;
  Ref<Image> image;
  std::vector<Color> colors;
  Ref<NetworkView> pw;

  void Describe(Fields& f) override;
  void Start() override;
  void Leave();
};

}  // namespace trelvona
