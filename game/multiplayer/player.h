#pragma once
// A networked player marker: labelled with its owner's nick name and a colour of its
// own; the local player's own marker hides its labels.
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

class Image;
class NetworkView;
class Text;

class Player : public Component {
  TRELVONA_COMPONENT(Player)
 public:
  Text* userName = nullptr;
  Text* userName2 = nullptr;
  Image* image = nullptr;
  std::vector<Color> colors;
  NetworkView* pw = nullptr;

  void Describe(Fields& f) override;
  void Start() override;
  void Leave();
};

}  // namespace trelvona
