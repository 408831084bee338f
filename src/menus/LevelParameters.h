#pragma once

#include <cstdint>
#include <string>

#include "core/RunRecord.h"
#include "platform/Engine.h"

namespace cw {
class StartGameManager;
}

// The card sits in its own namespace: the run parameters it carries already
// own the name cw::LevelParameters.
namespace cw::menus {

// One card of the set-up panel's level list: shows a level's number,
// difficulty, cost, reward, dangers and earned stars, and starts it when tapped.
class LevelParameters final : public Behaviour {
 public:
  void Start() override;
  void OnDestroy() override;

  void ChangeText();
  // The card opens once the level before it has a star; `lockLevel` keeps it shut regardless.
  void CheckLevelUnlock(bool lockLevel);
  void ChooseLevel();
  void ShowInfo(const std::string& key);

  bool IsTappable() const;

  cw::LevelParameters level;
  // Display, set by the layout.
  Ref<Node> lockImage, starsPanel, backgroundPanel, levelNameText, levelDifficultyText, rewardCoinsCountText,
      energyCostText, energyImage;
  Ref<Node> poisonButton, webButton, pikeButton, portalButton, ghostDamageButton, ghostSpeedButton;
  // The earned-stars picture: three slots, lit from the left.
  Ref<Node> starSlots[3];
  Asset starOn{"icon_star"}, starOff{"icon_star_empty"};
  Color brownBack{122, 84, 52, 255}, greyBack{70, 68, 72, 255};
  Color backStars{40, 30, 24, 255}, greyBackStars{44, 44, 48, 255}, goldBackStars{150, 112, 34, 255};
  StartGameManager* panel = nullptr;  // the set-up panel the card belongs to

 private:
  int StoredStars(int levelID);
  bool built_ = false;
  bool lockLevel_ = false;           // the shown hero's lock survives the card's own first build
  std::uint64_t languageToken_ = 0;  // the language-change subscription, 0 when none
};

}  // namespace cw::menus
