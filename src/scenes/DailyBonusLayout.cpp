/*
 * Lays out the day tiles on a card and hands their parts to the behaviours that run them. Each
 * tile carries its own DailyBonusElement, whose fields receive the nodes and sprite names chosen
 * here, and the tiles then join the manager's list in day order. What a day pays and whether it is
 * locked is not decided here. The close button reaches the manager through a Ref, so the card may
 * outlive it.
 */
#include "scenes/DailyBonusLayout.h"

#include <string>

#include "menus/DailyBonusManager.h"
#include "scenes/UiBuild.h"

namespace cw {

namespace {

using namespace ui;  // NOLINT(google-build-using-namespace): the layout vocabulary

constexpr glm::vec2 kTileSize{128.0F, 210.0F};
// Tile width plus a gap of 10.
constexpr float kTileStep = 138.0F;
constexpr Color kTileFace{36, 40, 54, 255};
constexpr Color kCover{12, 12, 18, 236};

DailyBonusElement& BuildTile(Engine& e, Node& card, int index) {
  // Index 3 sits in the middle: index 0 lands at x = -414 and index 6 at 414. The outer edges
  // reach 478, inside the card's half width of 505.
  Node& tile = Paint(Place(Element(e, &card, "DayTile" + std::to_string(index + 1), UiKind::Panel), kCentre, kCentre,
                           glm::vec2(kTileStep * static_cast<float>(index - 3), -6.0F), kTileSize),
                     nullptr, kTileFace);
  DailyBonusElement& element = tile.Add<DailyBonusElement>();
  element.dayIndex = index;
  element.bonusImage = Paint(Place(Element(e, &tile, "BonusImage", UiKind::Picture), kCentre, kCentre,
                                   glm::vec2(0.0F, 6.0F), glm::vec2(84.0F)),
                             "icon_coins");
  element.bonusText = Place(Text(e, tile, "BonusText", TextStyle{26.0F, false, 0.6F}), kBottom, kBottom,
                            glm::vec2(0.0F, 12.0F), glm::vec2(120.0F, 34.0F));
  // Takes the same place as BonusText, so the two are alternatives and would overprint if shown
  // together.
  Node& another = Paint(Place(Element(e, &tile, "AnotherBonusText", UiKind::Panel, false), kBottom, kBottom,
                              glm::vec2(0.0F, 12.0F), glm::vec2(120.0F, 34.0F)),
                        nullptr, kClear);
  Place(Text(e, another, "Count", TextStyle{26.0F, false, 0.6F}), kCentre, kCentre, glm::vec2(0.0F),
        glm::vec2(120.0F, 34.0F));
  element.anotherBonusText = another;
  // Made after the picture and the amounts so that it paints over them; at alpha 236 they barely
  // show through.
  Node& cover = Paint(Fill(Element(e, &tile, "LockPanel", UiKind::Panel)), nullptr, kCover);
  Paint(Place(Element(e, &cover, "Lock", UiKind::Picture), kCentre, kCentre, glm::vec2(0.0F, -10.0F), glm::vec2(52.0F)),
        "icon_lock", Color{200, 190, 170, 255});
  element.lockPanel = cover;
  // After the cover, so the day reads over it.
  element.dayText = Place(Text(e, tile, "DayText", TextStyle{20.0F, false, 0.6F, kDim}), kTop, kTop,
                          glm::vec2(0.0F, -8.0F), glm::vec2(120.0F, 30.0F));
  element.bonusSprites = {"icon_potion", "icon_antidote", "icon_scroll", "icon_torch", "icon_treasure"};
  element.coinsSprite = "icon_coins";
  element.energySprite = "icon_energy";
  element.heroSprites = {"portrait_Mage",   "portrait_Ranger", "portrait_Barbarian",
                         "portrait_Knight", "portrait_Thief",  "icon_treasure"};
  return element;
}

}  // namespace

Node& BuildDailyBonusPanel(Engine& e, Node& screen, DailyBonusManager& manager) {
  Node& card = Card(e, screen, "DailyBonusPanel", glm::vec2(1010.0F, 420.0F));
  Place(FixedText(e, card, "Title", kTitleStyle, "dailyBonusPanel_title"), kTop, kTop, glm::vec2(0.0F, -12.0F),
        glm::vec2(900.0F, 44.0F));
  Place(FixedText(e, card, "Body", TextStyle{18.0F, true, 0.6F, kDim}, "dailyBonusPanel_body"), kTop, kTop,
        glm::vec2(0.0F, -56.0F), glm::vec2(900.0F, 44.0F));
  // Appends without clearing, so a second build for the same manager would leave fourteen entries.
  // List position and dayIndex agree only while the list starts empty.
  for (int i = 0; i < 7; ++i) manager.dailyBonuses.emplace_back(BuildTile(e, card, i));
  Node& close = LabelledButton(e, card, "DailyBonusCloseButton", "button_close", kBottom, glm::vec2(0.0F, 10.0F),
                               glm::vec2(220.0F, 56.0F));
  // Get() gives null once the manager is gone, and the press then does nothing.
  close.GetUi()->onClick = [ref = Ref<DailyBonusManager>(manager)] {
    if (DailyBonusManager* m = ref.Get()) m->CloseButton();
  };
  manager.dailyBonusPanel = card;
  return card;
}

}  // namespace cw
