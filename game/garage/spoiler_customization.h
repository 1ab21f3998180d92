#pragma once
// The spoiler panel: preview the spoilers that fit the selected car, buy one for that car
// (every spoiler has the panel's one price), fit an owned one, or fit none. The list's
// first entry stands for none; the first child of every entry is its highlight.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Text;

class SpoilerCustomization : public Component {
  TRELVONA_COMPONENT(SpoilerCustomization)
 public:
  int userMoney = 0;
  int spoilerPrice = 0;
  Ref<Text> spoilerPriceText;
  std::string spoilerNumber;
  std::string carName;
  std::string currentCarsName;
  Ref<Button> buyButton;
  Ref<Button> selectButton;
  Ref<GameObject> selectText;
  Ref<GameObject> selectedText;
  Ref<GameObject> carSpoilers;
  Ref<GameObject> spoilersContent;
  Ref<Button> spoiler;
  Ref<GameObject> imageSelected;
  Ref<GameObject> cars;
  Ref<GameObject> customizationButtons;

  void Describe(Fields& f) override;
  void Start() override;

  void SpoilerButton();
  void CheckSpoiler();
  void SpoilerSelect(std::string pickedName);
  void SelectButt();
  void SpoilerPurchased();
  void RemoveSpoiler();
  void LoadSpoiler();

 private:
  void Highlight(const std::string& entryName);
  void ShowFittedButtons();
  GameObject* SpoilersOf(const std::string& car) const;
};

}  // namespace trelvona
