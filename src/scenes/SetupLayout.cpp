/*
 * Lays out the card where a run is prepared: hero, items and difficulty in a left column, a
 * scrolling list of levels on the right. BuildSetupPanel puts a StartGameManager on the card
 * first, and the helpers then fill its fields with the nodes they create. Buttons keep a Ref to
 * the card and look the manager up when pressed. Each level card has a controller of its own,
 * which points back to the manager and is listed in its startButtons.
 */
#include "scenes/SetupLayout.h"

#include <set>
#include <string>

#include "core/RunRecord.h"
#include "menus/LevelParameters.h"
#include "menus/StartGameManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "scenes/UiBuild.h"

namespace cw {

namespace {

using namespace ui;  // NOLINT(google-build-using-namespace): the layout vocabulary

constexpr glm::vec2 kPanelSize{940.0F, 628.0F};  // fits the narrowest screen, 960 wide, under the counters
constexpr float kPanelDrop = 38.0F;              // the menu's counters stay in sight above it
// The two columns and their outer margins take 16 + 360 + 520 + 16 = 912 of the panel's 940, which
// leaves 28 between them. Widening one column means narrowing the other.
constexpr float kColumnWidth = 360.0F;
constexpr float kListWidth = 520.0F;
constexpr float kCardHeight = 96.0F;
// Card height plus a gap of 8.
constexpr float kCardStep = 104.0F;
constexpr Color kInset{14, 16, 22, 255};
constexpr Color kGlow{255, 214, 110, 255};

// One point serves as both anchor and pivot, here and in Picture and Label. A box at kTopLeft with
// offset (16, -56) has its top-left corner 16 right of and 56 below its parent's.
Node& Box(Engine& e, Node& parent, const char* name, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
          Color color = kInset) {
  return Paint(Place(Element(e, &parent, name, UiKind::Panel), anchor, anchor, offset, size), nullptr, color);
}

Node& Picture(Engine& e, Node& parent, const std::string& name, const char* sprite, glm::vec2 anchor, glm::vec2 offset,
              glm::vec2 size, bool shown = true) {
  return Paint(Place(Element(e, &parent, name, UiKind::Picture, shown), anchor, anchor, offset, size), sprite);
}

Node& Label(Engine& e, Node& parent, const std::string& name, const TextStyle& style, glm::vec2 anchor,
            glm::vec2 offset, glm::vec2 size) {
  return Place(Text(e, parent, name, style), anchor, anchor, offset, size);
}

// A glow behind what a tutorial step points at; drawn first, so it never takes the taps meant for it.
Node& Glow(Engine& e, Node& parent, const char* name, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
  return Paint(Place(Element(e, &parent, name, UiKind::Panel, false), anchor, anchor, offset, size), "ui_button",
               kGlow);
}

template <class F>
void OnClick(Node& button, Ref<Node> owner, F action) {
  // The manager is looked up at each press and not captured, so a press does nothing if the panel
  // or its manager is gone. Both captures are copies, because the closure outlives the builder's
  // locals.
  button.GetUi()->onClick = [owner, action] {
    if (Node* node = owner.Get()) {
      if (auto* manager = node->Get<StartGameManager>()) action(*manager);
    }
  };
}

void BuildHeroColumn(Engine& e, Node& panel, StartGameManager& setup, const Ref<Node>& self) {
  Node& box = Box(e, panel, "HeroBox", kTopLeft, glm::vec2(16.0F, -56.0F), glm::vec2(kColumnWidth, 300.0F));
  Node& portrait =
      Picture(e, box, "CharacterImage", "portrait_Warrior", kTop, glm::vec2(0.0F, -8.0F), glm::vec2(124.0F));
  setup.characterImage = portrait;
  const char* heroes[] = {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"};
  // Sprite i is the portrait of heroes[i]. The loop runs over the manager's array, so if that
  // grows, a name must be added here, and the order of names must agree with the manager's
  // numbering.
  for (std::size_t i = 0; i < setup.characterImageSprites.size(); ++i) {
    setup.characterImageSprites[i] = Asset(std::string("portrait_") + heroes[i]);
  }
  // Hidden at first. It lies over the lower right corner of the portrait, and being built later it
  // paints on top.
  setup.lockImage = Picture(e, box, "HeroLock", "icon_lock", kTop, glm::vec2(44.0F, -84.0F), glm::vec2(52.0F), false);
  Node& previous =
      Picture(e, box, "PreviousHero", "icon_chevron_left", kTop, glm::vec2(-118.0F, -42.0F), glm::vec2(56.0F));
  // Picture creates a plain image; changing its kind turns the arrow into a control that can be
  // pressed.
  previous.GetUi()->kind = UiKind::Button;
  OnClick(previous, self, [](StartGameManager& m) { m.PreviousHeroButton(); });
  Node& next = Picture(e, box, "NextHero", "icon_chevron_right", kTop, glm::vec2(118.0F, -42.0F), glm::vec2(56.0F));
  next.GetUi()->kind = UiKind::Button;
  OnClick(next, self, [](StartGameManager& m) { m.NextHeroButton(); });

  setup.characterName =
      Label(e, box, "CharacterName", TextStyle{28.0F, false, 0.6F}, kTop, glm::vec2(0.0F, -134.0F), {320.0F, 34.0F});
  constexpr TextStyle kFigure{19.0F, false, 0.6F, kDim};
  setup.characterMovementRate =
      Label(e, box, "CharacterSteps", kFigure, kTop, glm::vec2(-82.0F, -168.0F), glm::vec2(160.0F, 24.0F));
  setup.characterDamageRatio =
      Label(e, box, "CharacterDefence", kFigure, kTop, glm::vec2(82.0F, -168.0F), glm::vec2(160.0F, 24.0F));
  setup.characterSpecialAbility = Label(e, box, "CharacterAbility", TextStyle{16.0F, true, 0.6F}, kTop,
                                        glm::vec2(0.0F, -194.0F), glm::vec2(336.0F, 52.0F));
  Node& shop = LabelledButton(e, box, "OpenHeroInShop", "setup_open_heroes", kBottom, glm::vec2(0.0F, 8.0F),
                              glm::vec2(200.0F, 42.0F));
  OnClick(shop, self, [](StartGameManager& m) { m.OpenHeroInShopButton(); });
}

void BuildItems(Engine& e, Node& panel, MenuManager& menu, StartGameManager& setup, const Ref<Node>& self) {
  Place(FixedText(e, panel, "ItemsTitle", TextStyle{20.0F, false, 0.6F, kDim}, "setup_items"), kTopLeft, kTopLeft,
        glm::vec2(16.0F, -362.0F), glm::vec2(kColumnWidth, 24.0F));
  // The glow is made once and kept by the menu, not by the setup manager. It comes before the
  // slots so that they paint over it, and it reaches 8 px beyond the row on each side: the row
  // runs from 16 to 376, the glow from 8 to 384.
  if (!menu.startGameMask) {
    menu.startGameMask = Glow(e, panel, "StartGameMask", kTopLeft, glm::vec2(8.0F, -384.0F), {376.0F, 90.0F});
  }
  // In order of bonus id: potion is 1, antidote 2, scroll 3 and torch 4. kBonusCount must not
  // exceed the number of icons.
  const char* icons[] = {"icon_potion", "icon_antidote", "icon_scroll", "icon_torch"};
  constexpr float kSlot = 74.0F;
  // Spreads four slots over the full column: (360 - 296) / 3 is about 21.3. The last slot then
  // starts at 302 and ends at 376, level with the column's right edge.
  const float gap = (kColumnWidth - 4.0F * kSlot) / 3.0F;
  for (int id = 1; id <= StartGameManager::kBonusCount; ++id) {
    // Bonus ids count from 1 while the arrays count from 0. Node names and UseBonus take the id,
    // the arrays take i.
    const auto i = static_cast<std::size_t>(id - 1);
    const std::string n = std::to_string(id);
    const float x = 16.0F + static_cast<float>(i) * (kSlot + gap);
    Node& slot = Box(e, panel, ("Bonus" + n + "Slot").c_str(), kTopLeft, glm::vec2(x, -392.0F), glm::vec2(kSlot));
    Node& use = Paint(Fill(Element(e, &slot, "UseBonus" + n, UiKind::Button), glm::vec2(8.0F)), icons[i]);
    // The id is captured by value, as the loop variable is gone by the time the slot is pressed.
    OnClick(use, self, [id](StartGameManager& m) { m.UseBonus(id); });
    // Anchored by its centre near the slot's top right corner, so the count straddles the edge and
    // leaves the icon readable.
    Node& badge = Paint(Place(Element(e, &slot, "Bonus" + n + "Badge", UiKind::Picture), kTopRight, kCentre,
                              glm::vec2(-6.0F, -6.0F), glm::vec2(34.0F, 28.0F)),
                        "ui_button_dark");
    setup.bonusCountText[i] = Label(e, badge, "Bonus" + n + "Count", TextStyle{17.0F, false, 0.6F}, kCentre,
                                    glm::vec2(0.0F), glm::vec2(30.0F, 24.0F));
    // The mark for a chosen item, hidden until the manager shows it through bonusToggle.
    setup.bonusToggle[i] = Picture(e, slot, "Bonus" + n + "Check", "icon_check", kBottomRight, glm::vec2(4.0F, -4.0F),
                                   glm::vec2(34.0F), false);
    Node& label = Label(e, slot, "Bonus" + n + "Float", TextStyle{22.0F, false, 0.6F}, kTop, glm::vec2(0.0F, 30.0F),
                        glm::vec2(60.0F, 28.0F));
    // The floating text starts hidden above its slot. The manager gets the node that carries the
    // animator, so it can show and play it in one place.
    label.SetActive(false);
    label.AddAnimator();
    setup.bonusAnimation[i] = label;
  }
}

void BuildModes(Engine& e, Node& panel, StartGameManager& setup, const Ref<Node>& self) {
  struct Mode {
    const char* name;
    const char* key;
    int mode;
    void (StartGameManager::*toggle)();
  };
  // Listed from left to right as easy, medium, hard, while the mode numbers run the other way, 2,
  // 1, 0. The position on screen comes from the row, never from the number.
  const Mode modes[] = {{"ToggleEasy", "menu_difficulty_easy", 2, &StartGameManager::ToggleEasyMode},
                        {"ToggleMedium", "menu_difficulty_medium", 1, &StartGameManager::ToggleMediumMode},
                        {"ToggleHard", "menu_difficulty_hard", 0, &StartGameManager::ToggleHardMode}};
  constexpr float kWidth = 112.0F;
  // (360 - 336) / 2 gives gaps of 12, so the buttons start at 16, 140 and 264 and the last one
  // ends at 376.
  const float gap = (kColumnWidth - 3.0F * kWidth) / 2.0F;
  for (int i = 0; i < 3; ++i) {
    const Mode& m = modes[i];
    Node& button =
        LabelledButton(e, panel, m.name, m.key, kTopLeft,
                       glm::vec2(16.0F + static_cast<float>(i) * (kWidth + gap), -478.0F), glm::vec2(kWidth, 46.0F));
    // The member pointer is copied into the closure, because the modes table is a local that ends
    // with this function.
    OnClick(button, self, [toggle = m.toggle](StartGameManager& s) {
      AudioManager::PlayButtonClick();
      (s.*toggle)();
    });
    // Indexed by mode number, not by place: the leftmost button, easy, goes to modeToggles[2].
    setup.modeToggles[static_cast<std::size_t>(m.mode)] = button;
  }
  Node& start = LabelledButton(e, panel, "StartButton", "setup_start", kTopLeft, glm::vec2(16.0F, -534.0F),
                               glm::vec2(kColumnWidth, 52.0F));
  // Picking a difficulty and starting are separate presses; this one starts with whatever mode the
  // manager holds by then.
  OnClick(start, self, [](StartGameManager& m) { m.StartSelectedModeButton(); });
  setup.startButton = start;
}

// One card of the list; its display fields go to the card's controller.
void BuildCard(Engine& e, Node& content, const LevelParameters& level, float top, StartGameManager& setup) {
  // The name comes from the level's id, and menu input finds buttons by name. Two cards with the
  // same id would be confused, which is why BuildLevelList drops repeats.
  const std::string n = "LevelCard" + std::to_string(level.levelID);
  // The left offset is 0 for now; BuildLevelList moves every card to 8 once all are built. The
  // width of 504 then leaves 8 px free on the right of the 520 px list as well.
  Node& card = Paint(Place(Element(e, &content, n, UiKind::Button), kTopLeft, kTopLeft, glm::vec2(0.0F, -top),
                           glm::vec2(kListWidth - 16.0F, kCardHeight)),
                     "ui_button");
  // Two types share this name: menus::LevelParameters is the component that runs the card, while
  // the level passed in is plain data. The component is given that data, the manager and its
  // display nodes here.
  auto& c = card.Add<menus::LevelParameters>();
  c.level = level;
  c.panel = &setup;
  c.backgroundPanel = card;
  card.GetUi()->color = c.brownBack;  // as an open card shows, before its first check
  // Captures the card's node and fetches the component at press time, so a press on a card that
  // has been removed has no effect.
  card.GetUi()->onClick = [ref = Ref<Node>(card)] {
    if (Node* node = ref.Get()) {
      if (auto* m = node->Get<menus::LevelParameters>()) m->ChooseLevel();
    }
  };
  c.levelNameText = Label(e, card, "Name", TextStyle{24.0F, false, 0.6F, kLight, UiElement::Align::Left}, kTopLeft,
                          glm::vec2(16.0F, -10.0F), glm::vec2(168.0F, 34.0F));
  c.levelDifficultyText = Label(e, card, "Difficulty", TextStyle{18.0F, false, 0.6F, kLight, UiElement::Align::Left},
                                kBottomLeft, glm::vec2(16.0F, 12.0F), glm::vec2(168.0F, 26.0F));
  constexpr TextStyle kFigure{20.0F, false, 0.6F, kLight, UiElement::Align::Left};
  c.energyImage = Picture(e, card, "EnergyIcon", "icon_energy", kTopLeft, glm::vec2(190.0F, -10.0F), glm::vec2(30.0F));
  c.energyCostText = Label(e, card, "EnergyCost", kFigure, kTopLeft, glm::vec2(220.0F, -10.0F), {50.0F, 30.0F});
  Picture(e, card, "CoinsIcon", "icon_coins", kTopLeft, glm::vec2(272.0F, -10.0F), glm::vec2(30.0F));
  c.rewardCoinsCountText = Label(e, card, "Reward", kFigure, kTopLeft, glm::vec2(304.0F, -10.0F), {64.0F, 30.0F});

  // One row per danger: the controller field that receives the icon, the node name's ending, the
  // sprite and the key of the explanation. The rows must stay in the same order as the held array
  // below, since both are read with the same index.
  struct Danger {
    Ref<Node> menus::LevelParameters::*field;
    const char* suffix;
    const char* sprite;
    const char* info;
  };
  const Danger dangers[] = {
      {&menus::LevelParameters::pikeButton, "Pikes", "icon_pikes", "danger_pikes_info"},
      {&menus::LevelParameters::webButton, "Web", "icon_web", "danger_web_info"},
      {&menus::LevelParameters::portalButton, "Portal", "icon_portal", "danger_portal_info"},
      {&menus::LevelParameters::poisonButton, "Poison", "icon_poison", "danger_poison_info"},
      {&menus::LevelParameters::ghostDamageButton, "GhostDamage", "icon_ghost_damage", "danger_ghost_damage_info"},
      {&menus::LevelParameters::ghostSpeedButton, "GhostSpeed", "icon_ghost_speed", "danger_ghost_speed_info"},
  };
  // Hidden until the card shows them; those the level holds sit side by side from the left.
  const bool held[] = {level.pikeCount > 0,   level.webCount > 0,    level.portalCount > 0,
                       level.poisonCount > 0, level.ghostDamage > 0, level.ghostSpeed > 1};
  // Only a danger the level holds moves x on. With pikes and a portal but no web, pikes sit at
  // 190, web and portal both at 221, and poison at 252; this works because the web icon stays
  // hidden. All six would end at 373, just short of the stars panel at 374.
  float x = 190.0F;
  for (std::size_t k = 0; k < std::size(dangers); ++k) {
    const Danger& d = dangers[k];
    Node& icon = Picture(e, card, n + d.suffix, d.sprite, kBottomLeft, glm::vec2(x, 10.0F), glm::vec2(28.0F), false);
    // Made as a hidden picture, then turned into a button so that a press can explain the danger.
    icon.GetUi()->kind = UiKind::Button;
    icon.GetUi()->onClick = [ref = Ref<Node>(card), key = std::string(d.info)] {
      if (Node* node = ref.Get()) {
        if (auto* m = node->Get<menus::LevelParameters>()) m->ShowInfo(key);
      }
    };
    c.*(d.field) = icon;
    if (held[k]) x += 31.0F;
  }

  Node& stars = Paint(Place(Element(e, &card, "StarsPanel", UiKind::Picture), kRight, kRight, glm::vec2(-12.0F, 0.0F),
                            glm::vec2(118.0F, 48.0F)),
                      "ui_button_dark", c.backStars);
  c.starsPanel = stars;
  for (int i = 0; i < 3; ++i) {
    // Stars of 32 at steps of 35 start at 8, 43 and 78. The last ends at 110, which leaves the
    // same 8 px on the right of the 118 px panel.
    c.starSlots[i] = Picture(e, stars, "Star" + std::to_string(i + 1), "icon_star_empty", kLeft,
                             glm::vec2(8.0F + 35.0F * static_cast<float>(i), 0.0F), glm::vec2(32.0F));
  }
  // A locked card shows the lock where its cost would be.
  c.lockImage = Picture(e, card, "Lock", "icon_lock", kTopLeft, glm::vec2(188.0F, -8.0F), glm::vec2(34.0F), false);
  // Appended in the order the list is built, so the tutorial card is first. This is a plain
  // pointer to the component, so the entry is valid for as long as the card exists.
  setup.startButtons.push_back(&c);
}

void BuildLevelList(Engine& e, Node& panel, StartGameManager& setup, const GameConfig& config) {
  constexpr float kListTop = -56.0F;
  constexpr float kListHeight = 492.0F;
  Place(FixedText(e, panel, "LevelsTitle", TextStyle{20.0F, false, 0.6F, kDim}, "setup_levels"), kTopRight, kTopRight,
        glm::vec2(-16.0F, -18.0F), glm::vec2(kListWidth, 30.0F));
  // Built before the list so that it lies behind it, and 8 px larger on every side, which shows as
  // a glowing rim.
  setup.chooseLevelMask = Glow(e, panel, "ChooseLevelMask", kTopRight, glm::vec2(-8.0F, kListTop + 8.0F),
                               glm::vec2(kListWidth + 16.0F, kListHeight + 16.0F));
  Node& list = Paint(Place(Element(e, &panel, "ChooseLevelPanel", UiKind::ScrollList), kTopRight, kTopRight,
                           glm::vec2(-16.0F, kListTop), glm::vec2(kListWidth, kListHeight)),
                     nullptr, kInset);
  list.GetUi()->value = 1.0F;
  setup.chooseLevelPanel = list;

  // The tutorial card plays the last tutorial board again; then the list from data.
  std::vector<LevelParameters> levels{TutorialLevel(3)};
  // Holds the ids already used.
  std::set<int> seen{0};
  for (const LevelParameters& level : config.levels) {
    // The first card with an id wins. Ids 1, 2, 2, -1 give cards for 1 and 2 and two warnings; a
    // bad entry costs its own card and the rest of the list still loads.
    if (level.levelID <= 0 || !seen.insert(level.levelID).second) {
      e.log.Warning("level list: a card with level " + std::to_string(level.levelID) +
                    " is a repeat or not a level; it is left out");
      continue;
    }
    levels.push_back(level);
  }
  // One step per card plus 8 for the margin. Three cards give 320: they start at 8, 112 and 216,
  // and the last ends at 312, so the bottom margin equals the top one. The tutorial card counts
  // too, so the list is never empty.
  const float height = kCardStep * static_cast<float>(levels.size()) + 8.0F;
  Node& content = Paint(
      Place(Element(e, &list, "Content", UiKind::Panel), kTop, kTop, glm::vec2(0.0F), glm::vec2(kListWidth, height)),
      nullptr, kClear);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    BuildCard(e, content, levels[i], 8.0F + kCardStep * static_cast<float>(i), setup);
  }
  // Cards inset from the list's left edge by the same 8 px as from its top.
  for (Node* child : content.Children()) child->GetUi()->offset.x = 8.0F;
}

}  // namespace

// Builds the panel and enters it in the menu. The manager is added before the helpers run, because
// they write into its fields, and every helper passes the same self reference on to its buttons or
// works on the manager directly.
void BuildSetupPanel(Engine& engine, Node& screen, MenuManager& menu, const GameConfig& config) {
  Engine& e = engine;
  Node& panel = Card(e, screen, "StartGamePanel", kPanelSize);
  panel.GetUi()->offset.y = -kPanelDrop;
  StartGameManager& setup = panel.Add<StartGameManager>();
  const Ref<Node> self(panel);
  setup.startGamePanel = panel;
  Place(FixedText(e, panel, "Title", kTitleStyle, "setup_title"), kTopLeft, kTopLeft, glm::vec2(16.0F, -12.0F),
        glm::vec2(kColumnWidth, 40.0F));
  BuildHeroColumn(e, panel, setup, self);
  // The one helper that needs the menu as well, for the glow stored in menu.startGameMask.
  BuildItems(e, panel, menu, setup, self);
  BuildModes(e, panel, setup, self);
  BuildLevelList(e, panel, setup, config);
  Node& close = LabelledButton(e, panel, "SetupClose", "button_close", kBottomRight, glm::vec2(-16.0F, 10.0F),
                               glm::vec2(220.0F, 48.0F));
  // Closing just hides the panel, without a call to the manager, so the choices it holds are not
  // touched here.
  close.GetUi()->onClick = [self] {
    AudioManager::PlayButtonClick();
    SetShown(self, false);
  };
  menu.startGamePanel = panel;
}

}  // namespace cw
