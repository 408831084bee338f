/*
 * Lays out the shop, the heroes panel and the hub's row of hero portraits as UI nodes and connects
 * them to their controllers. Small helpers make entries and price buttons; the page and panel
 * builders combine them and store references to the nodes in ShopPanelManager, ShopItem and
 * HeroesManager. Button handlers and menu hooks hold a Ref to a controller and check it at each
 * call, so a press does nothing once its controller is gone. BuildShopPanels fixes the order: the
 * set-up panel's hooks come last, because they look up the controllers on both finished panels.
 */
#include "scenes/ShopLayout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "menus/StartGameManager.h"
#include "presentation/AudioManager.h"
#include "scenes/UiBuild.h"
#include "shop/HeroesManager.h"
#include "shop/PurchasingManager.h"
#include "shop/ShopItem.h"
#include "shop/ShopPanelManager.h"

namespace cw {

namespace {

using namespace ui;  // NOLINT(google-build-using-namespace): the layout vocabulary

// The outer size, frame included. Card takes the frame inset off each side, so children are placed
// on a face of 888 by 568.
constexpr glm::vec2 kPanelSize{900.0F, 580.0F};
// Below the top bar's counters, so the coins stay in sight while shopping.
constexpr float kPanelDrop = -28.0F;
// Four entries with their gaps take 4 * 198 + 3 * 14 = 834 of the 860 wide page, so a wider entry
// or a fifth one needs a new layout.
constexpr glm::vec2 kEntrySize{198.0F, 420.0F};
constexpr float kEntryGap = 14.0F;
constexpr Color kEntryFace{34, 40, 54, 255};
constexpr Color kGold{236, 200, 120, 255};
constexpr Color kGain{124, 224, 90, 255};
constexpr Color kSale{214, 64, 52, 255};
constexpr Color kFreeTint{150, 236, 130, 255};
constexpr TextStyle kEntryTitle{24.0F, true, 0.6F};
constexpr TextStyle kFigureStyle{24.0F, false, 0.6F, kLight, UiElement::Align::Left};

// Binds a button to the panel's controller; the panel may be gone by the time it is pressed.
template <typename F>
void OnPress(Node& button, ShopPanelManager& panel, F handler) {
  // The handler is copied into the closure and runs long after the builder has returned, so it
  // must not capture the builder's locals by reference. Assigning onClick replaces whatever
  // handler the button had.
  button.GetUi()->onClick = [ref = Ref<ShopPanelManager>(panel), handler] {
    if (ShopPanelManager* p = ref.Get()) handler(*p);
  };
}

// The anchor serves as the pivot too, so an offset is measured between matching points: kTop with
// y = -36 puts the picture's top edge 36 below the parent's top edge.
Node& Picture(Engine& e, Node& parent, const std::string& name, const char* sprite, glm::vec2 anchor, glm::vec2 offset,
              glm::vec2 size, bool shown = true) {
  return Paint(Place(Element(e, &parent, name, UiKind::Picture, shown), anchor, anchor, offset, size), sprite);
}

// A gold button whose caption the entry fills ("Buy for 500"): a coin before the words.
struct PriceButton {
  Node* button;
  Node* caption;
};
// Leaves the button without a click handler and the caption without words; the caller must supply
// the handler and pass the caption on to a ShopItem.
PriceButton MakePriceButton(Engine& e, Node& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                            glm::vec2 size) {
  Node& button = Paint(Place(Element(e, &parent, name, UiKind::Button), anchor, anchor, offset, size), "ui_button");
  // The coin leaves 26 of the button's height free and stops growing at 44: a button 62 high gets
  // a coin of 36, one 72 high gets 44 rather than 46. The caption takes the width that is left,
  // 186 - 36 - 18 = 132 for a shop entry.
  const float coin = std::min(size.y - 26.0F, 44.0F);
  Picture(e, button, "Coin", "icon_coins", kLeft, glm::vec2(8.0F, 0.0F), glm::vec2(coin));
  // Room for the longest caption ("Für 3000 kaufen") at a readable size, and a little below it
  // for a language that says it longer.
  Node& caption = Place(Text(e, button, "Label", TextStyle{21.0F, false, 0.6F}), kRight, kRight, glm::vec2(-6.0F, 0.0F),
                        glm::vec2(size.x - coin - 18.0F, size.y - 8.0F));
  SetButtonFace(button, ButtonFace::Bright);
  return {&button, &caption};
}

// An entry sold for coins: its gold button at the bottom, pressed to buy product `id`.
ShopItem& SoldEntry(Engine& e, Node& entry, ShopPanelManager& shop, const std::string& id) {
  const PriceButton buy =
      MakePriceButton(e, entry, "Buy" + id, kBottom, glm::vec2(0.0F, 16.0F), glm::vec2(186.0F, 62.0F));
  ShopItem& item = entry.Add<ShopItem>();
  item.productID = id;
  item.buyWithGoldButton = *buy.button;
  item.priceText = *buy.caption;
  // The id is captured by value because callers pass a string that may not outlive the building of
  // the page, such as the loop local in BuildBonusPage.
  buy.button->GetUi()->onClick = [ref = Ref<ShopPanelManager>(shop), id] {
    if (ShopPanelManager* p = ref.Get()) p->BuyWithGoldButton(id);
  };
  return item;
}

Node& PanelCard(Engine& e, Node& screen, const char* name) {
  Node& panel = Card(e, screen, name, kPanelSize);
  // Card centres the panel, so only the vertical offset changes; both panels built here sit at the
  // same height.
  panel.GetUi()->offset.y = kPanelDrop;
  return panel;
}

// Centres a row of `count` entries on the page and returns the one at `index`, counted from 0 at
// the left. With four entries the row is 834 wide, the first centre is at -417 + 99 = -318, and
// the others follow in steps of 212: -106, 106 and 318.
Node& EntryFace(Engine& e, Node& page, const std::string& name, int index, int count) {
  const float row = static_cast<float>(count) * kEntrySize.x + static_cast<float>(count - 1) * kEntryGap;
  const float x = -row / 2.0F + kEntrySize.x / 2.0F + static_cast<float>(index) * (kEntrySize.x + kEntryGap);
  Node& entry = Paint(Place(Element(e, &page, name, UiKind::Panel), kCentre, kCentre, glm::vec2(x, 0.0F), kEntrySize),
                      nullptr, kEntryFace);
  return entry;
}

// A floating "+N" over an entry's icon, fired as items arrive.
Node& GainLabel(Engine& e, Node& entry) {
  Node& label = Place(Text(e, entry, "AddBonus", TextStyle{34.0F, false, 0.6F, kGain}), kTop, kTop,
                      glm::vec2(0.0F, -8.0F), glm::vec2(120.0F, 44.0F));
  label.AddAnimator();
  label.SetActive(false);
  return label;
}

void BuildEnergyPage(Engine& e, Node& page, ShopPanelManager& shop, const GameConfig& config) {
  // The packs are collected before anything is laid out because EntryFace needs the final count to
  // centre the row. The pointers lead into config.shop and are used only within this call. With no
  // matching product the page stays empty.
  std::vector<const ShopProduct*> packs;
  for (const ShopProduct& p : config.shop) {
    if (p.productId.starts_with("IAP_Energy_")) packs.push_back(&p);
  }
  for (std::size_t i = 0; i < packs.size(); ++i) {
    const std::string& id = packs[i]->productId;
    // The node name keeps only what follows the prefix, so an id ending in "_1" gives
    // "Energy1Entry".
    Node& entry = EntryFace(e, page, "Energy" + id.substr(std::string("IAP_Energy_").size()) + "Entry",
                            static_cast<int>(i), static_cast<int>(packs.size()));
    // Bigger packs show more bolts.
    const int bolts = static_cast<int>(i) + 1;
    // The number of bolts comes from the pack's position in the catalogue, not from the energy it
    // holds, so the catalogue must list the packs from small to big for the picture to be true.
    for (int b = 0; b < bolts; ++b) {
      // Distance from the middle of the fan, in bolts. Three bolts give -1, 0 and 1: they stand at
      // x = -36, 0 and 36, the outer two 10 lower than the middle one, each 130 - 24 = 106 in
      // size.
      const float spread = static_cast<float>(b) - static_cast<float>(bolts - 1) / 2.0F;
      Picture(e, entry, "Bolt" + std::to_string(b), "icon_energy", kTop,
              glm::vec2(spread * 36.0F, -56.0F - 10.0F * std::abs(spread)),
              glm::vec2(130.0F - 8.0F * static_cast<float>(bolts)));
    }
    Node& title = Place(Text(e, entry, "EnergyText", TextStyle{34.0F, false, 0.6F, kGold}), kTop, kTop,
                        glm::vec2(0.0F, -226.0F), glm::vec2(184.0F, 54.0F));
    ShopItem& item = SoldEntry(e, entry, shop, id);
    item.titleText = title;
    shop.shopItemsList.emplace_back(entry);
  }
}

void BuildBonusPage(Engine& e, Node& page, ShopPanelManager& shop) {
  struct Item {
    const char* id;
    const char* icon;
    const char* nameKey;
    const char* infoKey;
    const char* freeButton;
    // Names the controller field that receives this item's mask, so one loop can fill four
    // different fields.
    Ref<Node> ShopPanelManager::*mask;
  };
  const Item items[] = {
      {"IAP_Bonus_1", "icon_potion", "shop_item_potion", "item_potion_info", "FreePotionButton",
       &ShopPanelManager::tutorialPotionMask},
      {"IAP_Bonus_2", "icon_antidote", "shop_item_antidote", "item_antidote_info", "FreeAntidoteButton",
       &ShopPanelManager::tutorialAntidoteMask},
      {"IAP_Bonus_3", "icon_scroll", "shop_item_scroll", "item_scroll_info", "FreeScrollButton",
       &ShopPanelManager::tutorialScrollMask},
      {"IAP_Bonus_4", "icon_torch", "shop_item_torch", "item_torch_info", "FreeTorchButton",
       &ShopPanelManager::tutorialTorchMask},
  };
  // The bound, the count given to EntryFace and the length of `items` must change together.
  for (int i = 0; i < 4; ++i) {
    const Item& it = items[i];
    const std::string id = it.id;
    Node& entry = EntryFace(e, page, "Entry" + id, i, 4);
    Node& icon = Picture(e, entry, "Icon", it.icon, kTop, glm::vec2(0.0F, -36.0F), glm::vec2(120.0F));
    // How many the bag holds, on a dark dot at the icon's corner.
    Node& dot = Paint(Place(Element(e, &icon, "CountDot", UiKind::Panel), kBottomRight, kCentre,
                            glm::vec2(-10.0F, 10.0F), glm::vec2(46.0F, 36.0F)),
                      nullptr, Color{10, 12, 18, 220});
    Node& count = Place(Text(e, dot, "Count", TextStyle{24.0F, false, 0.6F}), kCentre, kCentre, glm::vec2(0.0F),
                        glm::vec2(44.0F, 34.0F));
    Node& info = IconButton(e, entry, "Info" + id, "icon_info", kTopRight, glm::vec2(-8.0F, -8.0F), 40.0F);
    Place(FixedText(e, entry, "Name", kEntryTitle, it.nameKey), kTop, kTop, glm::vec2(0.0F, -176.0F),
          glm::vec2(184.0F, 64.0F));
    // Starts hidden and stands above the gold button: the button's top is at 16 + 62 = 78, this
    // block begins at 92.
    Node& locked = Paint(Place(Element(e, &entry, "Locked", UiKind::Panel, false), kBottom, kBottom,
                               glm::vec2(0.0F, 92.0F), glm::vec2(184.0F, 90.0F)),
                         nullptr, kClear);
    Picture(e, locked, "Lock", "icon_lock", kTop, glm::vec2(0.0F, 0.0F), glm::vec2(36.0F));
    Node& lockedText = Place(Text(e, locked, "LockedText", TextStyle{18.0F, true, 0.6F, kDim}), kBottom, kBottom,
                             glm::vec2(0.0F), glm::vec2(184.0F, 52.0F));
    ShopItem& item = SoldEntry(e, entry, shop, id);
    item.bonusCountText = count;
    item.lockedMark = locked;
    item.lockedText = lockedText;
    // Unlike the other buttons, this one calls the entry's own ShopItem. The key is copied into a
    // string, so the closure holds nothing from the local table.
    info.GetUi()->onClick = [ref = Ref<ShopItem>(item), key = std::string(it.infoKey)] {
      if (ShopItem* s = ref.Get()) s->ShowInfo(key);
    };
    // The tutorial's free item lies over the gold button until it is taken.
    Node& mask = Paint(Place(Element(e, &entry, std::string(it.freeButton) + "Mask", UiKind::Panel, false), kBottom,
                             kBottom, glm::vec2(0.0F, 8.0F), glm::vec2(192.0F, 150.0F)),
                       nullptr, kEntryFace);
    // Its bottom is at 8 + 10 = 18 in the entry, so it takes almost exactly the gold button's
    // place.
    Node& free = Paint(
        LabelledButton(e, mask, it.freeButton, "shop_free", kBottom, glm::vec2(0.0F, 10.0F), glm::vec2(178.0F, 62.0F)),
        "ui_button", kFreeTint);
    // The same call serves all four items and carries no id.
    OnPress(free, shop, [](ShopPanelManager& p) { p.GetFreePotion(); });
    Picture(e, mask, "Pointer", "tap_hint", kTop, glm::vec2(0.0F, -8.0F), glm::vec2(64.0F));
    shop.*(it.mask) = mask;
    // One label is added per pass, so an index in addBonus is the item's index in `items`.
    shop.addBonus.emplace_back(GainLabel(e, entry));
    shop.shopItemsList.emplace_back(entry);
  }
}

// The order of the item kinds in addBonus is potion, antidote, scroll, torch; the entries are laid in that order too.
ShopPanelManager& BuildShopPanel(Engine& e, Node& screen, MenuManager& menu, const GameConfig& config) {
  Node& panel = PanelCard(e, screen, "ShopPanel");
  ShopPanelManager& shop = panel.Add<ShopPanelManager>();
  // Makes a tab button and stores it in the given controller field. Each tab starts Dark; the one
  // whose page opens first is brightened further down. The x positions leave a gap of 14: 24 + 220
  // = 244, and the next tab starts at 258.
  const auto tab = [&](const char* name, const char* key, float x, Ref<Node> ShopPanelManager::*field) -> Node& {
    Node& button =
        SetButtonFace(LabelledButton(e, panel, name, key, kTopLeft, glm::vec2(x, -16.0F), glm::vec2(220.0F, 60.0F)),
                      ButtonFace::Dark);
    button.GetUi()->pivot = kTopLeft;
    shop.*field = button;
    return button;
  };
  Node& energyTab = tab("ShopTabEnergy", "shop_tab_energy", 24.0F, &ShopPanelManager::energyButton);
  Node& bonusTab = tab("ShopTabBonus", "shop_tab_bonus", 258.0F, &ShopPanelManager::bonusButton);
  Place(FixedText(e, panel, "Title", TextStyle{30.0F, false, 0.6F, kGold, UiElement::Align::Right}, "shop_title"),
        kTopRight, kTopRight, glm::vec2(-84.0F, -22.0F), glm::vec2(300.0F, 48.0F));
  Node& close = IconButton(e, panel, "ShopClose", "icon_close", kTopRight, glm::vec2(-14.0F, -14.0F), 56.0F);
  OnPress(close, shop, [](ShopPanelManager& p) { p.ButtonClosePressed(); });
  shop.buttonClose = close;

  // Pages share one spot and start hidden, so just one may be active at a time. A page is 444 high
  // and begins 22 above the panel's bottom, which ends it at 466 of 568 and leaves the top for
  // tabs and title.
  const auto page = [&](const char* name) -> Node& {
    return Paint(Place(Element(e, &panel, name, UiKind::Panel, false), kBottom, kBottom, glm::vec2(0.0F, 22.0F),
                       glm::vec2(860.0F, kEntrySize.y + 24.0F)),
                 nullptr, kClear);
  };
  Node& energy = page("EnergyPanel");
  Node& bonus = page("BonusPanel");
  shop.energyPanel = energy;
  shop.bonusPanel = bonus;
  // Energy entries go into shopItemsList ahead of the bonus entries, because this call comes
  // first.
  BuildEnergyPage(e, energy, shop, config);
  BuildBonusPage(e, bonus, shop);
  // The page is read from the controller at the press, not captured here, so the tab follows
  // whatever energyPanel then refers to.
  OnPress(energyTab, shop, [](ShopPanelManager& p) { p.SelectTab(p.energyPanel); });
  OnPress(bonusTab, shop, [](ShopPanelManager& p) { p.SelectTab(p.bonusPanel); });
  // The energy page first: it is what a player short of a run came for.
  energy.SetActive(true);
  SetButtonFace(energyTab, ButtonFace::Bright);
  shop.currentActiveTab = energy;

  menu.shopPanel = panel;
  // Opening by this route leaves returnToStartGamePanel alone; the set-up panel's hooks in
  // WireSetupPanel set it.
  menu.onOpenShopTab = [ref = Ref<ShopPanelManager>(shop)](const std::string& type) {
    if (ShopPanelManager* p = ref.Get()) p->SelectTabFor(type);
  };
  return shop;
}

// Uses the same controller class as the shop, but with a single entry that stands for whichever
// hero is shown. The tab, page, mask and addBonus fields are not filled here, so code in
// ShopPanelManager that touches them has to allow for that.
void BuildHeroesPanel(Engine& e, Node& screen, MenuManager& menu) {
  Node& panel = PanelCard(e, screen, "HeroesPanel");
  ShopPanelManager& heroes = panel.Add<ShopPanelManager>();
  Place(FixedText(e, panel, "Title", TextStyle{32.0F, false, 0.6F, kGold}, "heroes_title"), kTop, kTop,
        glm::vec2(0.0F, -18.0F), glm::vec2(600.0F, 50.0F));
  Node& close = IconButton(e, panel, "HeroesClose", "icon_close", kTopRight, glm::vec2(-14.0F, -14.0F), 56.0F);
  OnPress(close, heroes, [](ShopPanelManager& p) { p.ButtonClosePressed(); });
  heroes.buttonClose = close;

  // The portrait between the arrows that page through the roster.
  Node& frame = Paint(Place(Element(e, &panel, "HeroFrame", UiKind::Panel), kLeft, kLeft, glm::vec2(84.0F, -10.0F),
                            glm::vec2(320.0F, 360.0F)),
                      nullptr, kEntryFace);
  // The first portrait matches the entry's starting productID, "IAP_Hero_Mage"; change both
  // together.
  heroes.heroImage = Picture(e, frame, "HeroImage", "portrait_Mage", kCentre, glm::vec2(0.0F), glm::vec2(300.0F));
  Node& previous =
      IconButton(e, panel, "PreviousHeroInShop", "icon_chevron_left", kLeft, glm::vec2(18.0F, -10.0F), 60.0F);
  previous.GetUi()->pivot = kLeft;
  OnPress(previous, heroes, [](ShopPanelManager& p) { p.StepHero(-1); });
  // The frame ends at 84 + 320 = 404, so this arrow stands 8 to its right and ends at 472, short
  // of the figures at 500.
  Node& next = IconButton(e, panel, "NextHeroInShop", "icon_chevron_right", kLeft, glm::vec2(412.0F, -10.0F), 60.0F);
  next.GetUi()->pivot = kLeft;
  OnPress(next, heroes, [](ShopPanelManager& p) { p.StepHero(1); });

  // The figures: name, steps and defence, what the hero can do.
  Node& figures = Paint(Place(Element(e, &panel, "HeroFigures", UiKind::Panel), kTopLeft, kTopLeft,
                              glm::vec2(500.0F, -86.0F), glm::vec2(360.0F, 340.0F)),
                        nullptr, kClear);
  heroes.heroClassText =
      Place(Text(e, figures, "HeroClass", TextStyle{36.0F, false, 0.6F, kGold, UiElement::Align::Left}), kTopLeft,
            kTopLeft, glm::vec2(0.0F), glm::vec2(360.0F, 52.0F));
  // One row of icon and value. Rows are 40 high and 48 apart, at -66 and -114; the second ends at
  // -154, just above the ability text at -160, which fills the block to its bottom at -340.
  const auto figure = [&](const char* name, const char* icon, float y) -> Node& {
    Picture(e, figures, std::string(name) + "Icon", icon, kTopLeft, glm::vec2(0.0F, y), glm::vec2(40.0F));
    return Place(Text(e, figures, name, kFigureStyle), kTopLeft, kTopLeft, glm::vec2(52.0F, y),
                 glm::vec2(300.0F, 40.0F));
  };
  heroes.movementRatingText = figure("MovementRating", "icon_speed_up", -66.0F);
  heroes.damageRatioText = figure("DamageRatio", "icon_block", -114.0F);
  heroes.abilityText = Place(Text(e, figures, "Ability", TextStyle{20.0F, true, 0.6F, kDim, UiElement::Align::Left}),
                             kTopLeft, kTopLeft, glm::vec2(0.0F, -160.0F), glm::vec2(360.0F, 180.0F));

  // Entry 0: the shown hero's buy button, or the mark that the hero is already in the party.
  Node& entry = Paint(Place(Element(e, &panel, "HeroEntry", UiKind::Panel), kBottomRight, kBottomRight,
                            glm::vec2(-40.0F, 30.0F), glm::vec2(360.0F, 84.0F)),
                      nullptr, kClear);
  const PriceButton buy =
      MakePriceButton(e, entry, "BuyHeroButton", kCentre, glm::vec2(0.0F), glm::vec2(300.0F, 72.0F));
  // This button is wider than a shop entry's, with 300 - 44 - 18 = 238 for the caption, so the
  // words can be larger than the usual 21.
  buy.caption->GetUi()->fontSize = 28.0F;
  // Only the prefix is passed, without a class name, because the arrows change the shown hero
  // after this handler is set.
  OnPress(*buy.button, heroes, [](ShopPanelManager& p) { p.BuyWithGoldButton("IAP_Hero_"); });
  // A child of the button, so it shows only while the button does. Its centre lies near the
  // button's top right corner, which makes it overlap the edge.
  Node& badge = Paint(Place(Element(e, buy.button, "SaleBadge", UiKind::Panel, false), kTopRight, kCentre,
                            glm::vec2(-10.0F, 2.0F), glm::vec2(96.0F, 40.0F)),
                      nullptr, kSale);
  Place(FixedText(e, badge, "Text", TextStyle{22.0F, false, 0.6F}, "shop_sale"), kCentre, kCentre, glm::vec2(0.0F),
        glm::vec2(90.0F, 36.0F));
  heroes.saleBadge = badge;
  // Shares the buy button's centre and starts hidden. Its shade is translucent, so the button
  // would show through if both were active.
  Node& owned = Paint(Place(Element(e, &entry, "HeroOwned", UiKind::Panel, false), kCentre, kCentre, glm::vec2(0.0F),
                            glm::vec2(340.0F, 72.0F)),
                      nullptr, kShade);
  Picture(e, owned, "Check", "icon_check", kLeft, glm::vec2(10.0F, 0.0F), glm::vec2(52.0F));
  Place(FixedText(e, owned, "Text", TextStyle{26.0F, false, 0.6F, kGain, UiElement::Align::Left}, "shop_owned"), kLeft,
        kLeft, glm::vec2(74.0F, 0.0F), glm::vec2(260.0F, 60.0F));
  ShopItem& item = entry.Add<ShopItem>();
  item.productID = "IAP_Hero_Mage";
  item.buyWithGoldButton = *buy.button;
  item.priceText = *buy.caption;
  item.ownedMark = owned;
  heroes.shopItemsList.emplace_back(entry);
  menu.heroesPanel = panel;
}

// The party on the hub: a slot per hero, its portrait once the hero is owned.
void BuildHeroFigures(Engine& e, Node& screen) {
  // Room for six slots of 64. Each slot is 58 wide and starts 2 into its share, so the last one
  // runs from 322 to 380 of 384.
  Node& strip = Paint(Place(Element(e, &screen, "HeroFiguresStrip", UiKind::Panel), kBottom, kBottom,
                            glm::vec2(0.0F, 22.0F), glm::vec2(6.0F * 64.0F, 60.0F)),
                      nullptr, kClear);
  HeroesManager& figures = strip.Add<HeroesManager>();
  // This array and `names` run in parallel: the same index must mean the same hero in both. The
  // names also form the portrait's sprite name, so they are not free text.
  Ref<Node> HeroesManager::*const fields[] = {&HeroesManager::warrior,   &HeroesManager::mage,   &HeroesManager::ranger,
                                              &HeroesManager::barbarian, &HeroesManager::knight, &HeroesManager::thief};
  const char* const names[] = {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"};
  // kPlayerClassCount must not exceed the six entries of `fields` and `names`, or the loop reads
  // past their ends.
  for (int i = 0; i < kPlayerClassCount; ++i) {
    Node& slot = Paint(Place(Element(e, &strip, std::string("HeroSlot") + names[i], UiKind::Panel), kLeft, kLeft,
                             glm::vec2(2.0F + 64.0F * static_cast<float>(i), 0.0F), glm::vec2(58.0F)),
                       nullptr, kShade);
    Picture(e, slot, "Lock", "icon_lock", kCentre, glm::vec2(0.0F), glm::vec2(28.0F)).GetUi()->color =
        Color{120, 112, 100, 200};
    // Made after the lock and hidden at first: the slot shows the lock until the portrait is
    // activated, which then lies over it.
    figures.*(fields[i]) =
        Picture(e, slot, std::string("HeroFigure") + names[i], (std::string("portrait_") + names[i]).c_str(), kCentre,
                glm::vec2(0.0F), glm::vec2(56.0F), false);
  }
}

// The set-up panel opens the shop on its items and the heroes panel on its hero, and both lead back
// to it; it shows new heroes and items as soon as they are in the profile.
void WireSetupPanel(MenuManager& menu) {
  // Without a set-up panel, or without its controller, the function leaves before touching the
  // other panels and sets none of the hooks. Past this point shopPanel and heroesPanel are used
  // unchecked, so both must already be built.
  StartGameManager* setup = menu.startGamePanel ? menu.startGamePanel->Get<StartGameManager>() : nullptr;
  if (setup == nullptr) return;
  ShopPanelManager* shop = menu.shopPanel->Get<ShopPanelManager>();
  ShopPanelManager* heroes = menu.heroesPanel->Get<ShopPanelManager>();
  setup->onOpenShopTab = [ref = Ref<ShopPanelManager>(shop)](const std::string& tab) {
    ShopPanelManager* p = ref.Get();
    if (p == nullptr) return;
    // Set before the tab is chosen, so that closing the shop can lead back to the set-up panel.
    p->returnToStartGamePanel = true;
    // Only "energy" opens the energy page; any other word, even an unknown one, opens the items.
    p->SelectTab(tab == "energy" ? p->energyPanel : p->bonusPanel);
  };
  setup->onOpenHeroOffer = [ref = Ref<ShopPanelManager>(heroes)](const std::string& heroName) {
    ShopPanelManager* p = ref.Get();
    if (p == nullptr) return;
    p->returnToStartGamePanel = true;
    p->ChooseHeroToBuy(heroName);
  };
  // A hidden set-up panel catches up by itself when it shows again.
  menu.onProfileItemsChanged = [ref = Ref<StartGameManager>(setup)] {
    if (StartGameManager* s = ref.Get(); s != nullptr && s->GetNode().ActiveInHierarchy()) {
      s->ChangeCharacterInfo();
      s->UpdateBonuses();
    }
  };
}

}  // namespace

// Later siblings cover earlier ones, so the order of the calls is also the stacking order: hero
// strip, set-up panel, shop, heroes panel. Moving the strip below SetAsLastSibling would put the
// party on top of the set-up panel.
void BuildShopPanels(Engine& engine, Node& screen, MenuManager& menu, const GameConfig& config) {
  Node& node = engine.CreateNode("PurchasingManager");
  node.Add<PurchasingManager>().LoadCatalogue(config.shop);
  BuildHeroFigures(engine, screen);
  // The party belongs to the hub: the set-up panel, laid out before it, goes back over it.
  if (Node* setup = menu.startGamePanel.Get()) setup->SetAsLastSibling();
  BuildShopPanel(engine, screen, menu, config);
  BuildHeroesPanel(engine, screen, menu);
  WireSetupPanel(menu);
}

}  // namespace cw
