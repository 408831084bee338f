#include "scenes/LevelLayout.h"

#include <algorithm>
#include <string>
#include <utility>

#include "board/CameraZoomAndScroll.h"
#include "board/InventoryItemManager.h"
#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "menus/InfoPanelManager.h"
#include "menus/PausePanelManager.h"
#include "online/ADsManager.h"
#include "platform/Ui.h"
#include "platform/UiQuery.h"
#include "presentation/AudioManager.h"
#include "presentation/FixedLabel.h"
#include "scenes/BoardLayout.h"
#include "scenes/EndScreenLayout.h"
#include "scenes/InventoryStripLayout.h"
#include "scenes/OptionsLayout.h"
#include "scenes/Scenes.h"
#include "scenes/UiBuild.h"
#include "scenes/VideoLayout.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

using namespace ui;  // NOLINT(google-build-using-namespace): the layout vocabulary

// Effects of the hero, the ghost and the tiles: one-shot emitters.
struct EffectTemplates {
  static Template Make(const char* name) {
    const Asset kind(name);
    return {name, [kind, name](Engine& e) -> Node& {
              Node& node = e.CreateNode(name);
              node.AddEffect(kind);
              return node;
            }};
  }
  Template blood = Make("effect_blood"), poison = Make("effect_poison"), buff = Make("effect_buff"),
           knight = Make("effect_knight"), mage = Make("effect_mage"), ranger = Make("effect_ranger"),
           thief = Make("effect_thief"), common = Make("effect_sense"), heal = Make("effect_heal"),
           antidote = Make("effect_antidote"), torch = Make("effect_torch"), scroll = Make("effect_scroll"),
           coins = Make("effect_coins"), treasure = Make("effect_treasure"), ghostAwake = Make("effect_ghost_awake");
};

const EffectTemplates& Effects() {
  static const EffectTemplates effects;
  return effects;
}

// The level's hints, each a card under the shared backdrop.
struct Hint {
  Ref<Node> SceneController::*field;
  const char* name;
  InfoPanelManager::CloseAction close;
};
using A = InfoPanelManager::CloseAction;
constexpr Hint kHints[] = {
    {&SceneController::tapTileInfoPanel, "tapTileInfoPanel", A::Close},
    {&SceneController::mediumLevelInfoPanel, "mediumLevelInfoPanel", A::Close},
    {&SceneController::challengeInfoPanel, "challengeInfoPanel", A::Close},
    {&SceneController::comeCloserInfoPanel, "comeCloserInfoPanel", A::Close},
    {&SceneController::zoomInfoPanel, "zoomInfoPanel", A::Close},
    {&SceneController::scrollInfoPanel, "scrollInfoPanel", A::Close},
    {&SceneController::stepInfoPanel, "stepInfoPanel", A::Close},
    {&SceneController::exitDungeonInfoPanel, "exitDungeonInfoPanel", A::Close},
    {&SceneController::wallInfoPanel, "wallInfoPanel", A::Close},
    {&SceneController::rangerAbilityInfoPanel, "rangerAbilityInfoPanel", A::Close},
    {&SceneController::ghostInfoPanel, "ghostInfoPanel", A::Close},
    {&SceneController::ghostWokeUpMediumLevelInfoPanel, "ghostWokeUpMediumLevelInfoPanel", A::Close},
    {&SceneController::takeDamageFromGhostInfoPanel, "takeDamageFromGhostInfoPanel", A::Close},
    {&SceneController::skipButtonInfoPanel, "skipButtonInfoPanel", A::Close},
    {&SceneController::damageInfoPanel, "damageInfoPanel", A::Close},
    {&SceneController::pikeInfoPanel, "pikeInfoPanel", A::Close},
    {&SceneController::webInfoPanel, "webInfoPanel", A::Close},
    {&SceneController::poisonInfoPanel, "poisonInfoPanel", A::Close},
    {&SceneController::portalInfoPanel, "portalInfoPanel", A::Close},
    {&SceneController::pikeWithBonusInfoPanel, "pikeWithBonusInfoPanel", A::Close},
    {&SceneController::webWithBonusInfoPanel, "webWithBonusInfoPanel", A::Close},
    {&SceneController::poisonWithBonusInfoPanel, "poisonWithBonusInfoPanel", A::Close},
    {&SceneController::portalWithBonusInfoPanel, "portalWithBonusInfoPanel", A::Close},
    {&SceneController::healPotionBonusInfoPanel, "healPotionBonusInfoPanel", A::Close},
    {&SceneController::antidoteBonusInfoPanel, "antidoteBonusInfoPanel", A::Close},
    {&SceneController::scrollBonusInfoPanel, "scrollBonusInfoPanel", A::Close},
    {&SceneController::torchBonusInfoPanel, "torchBonusInfoPanel", A::Close},
    {&SceneController::coinsInfoPanel, "coinsInfoPanel", A::Close},
    {&SceneController::treasureInfoPanel, "treasureInfoPanel", A::Close},
    {&SceneController::mageAbilityInfoPanel, "mageAbilityInfoPanel", A::Close},
    {&SceneController::barbarianAbilityInfoPanel, "barbarianAbilityInfoPanel", A::Close},
    {&SceneController::knightAbilityInfoPanel, "knightAbilityInfoPanel", A::Close},
    {&SceneController::thiefAbilityInfoPanel, "thiefAbilityInfoPanel", A::Close},
    {&SceneController::commonAbilityInfoPanel, "commonAbilityInfoPanel", A::Close},
    {&SceneController::deathInfoPanel, "deathInfoPanel", A::Close},
    {&SceneController::tryAgainInfoPanel, "tryAgainInfoPanel", A::Close},
    // Closing it hands the second tutorial's turn to the awake ghost.
    {&SceneController::weaponIsUselessInfoPanel, "weaponIsUselessInfoPanel", A::CloseGhost},
    {&SceneController::winInfoPanel, "winInfoPanel", A::CloseAndShowWinScreen},
    {&SceneController::loseInfoPanel, "loseInfoPanel", A::Close},
};

void BuildHintPanels(Engine& e, SceneController& scene, Node& screen) {
  // Its children must all be hints: it goes when none of them is left shown.
  Node& backdrop = Paint(Fill(Element(e, &screen, "BackgroundInfoPanel", UiKind::Panel, false)), nullptr, kBackdrop);
  scene.backgroundInfoPanel = backdrop;
  for (const Hint& hint : kHints) {
    Node& panel = Card(e, backdrop, hint.name, glm::vec2(620.0F, 300.0F));
    // Filled in the current language each time the hint is shown.
    Place(Text(e, panel, "Title", kTitleStyle), kTop, kTop, glm::vec2(0.0F, -12.0F), glm::vec2(572.0F, 48.0F))
        .GetUi()
        ->key = std::string(hint.name) + "_title";
    Place(Text(e, panel, "Body", kBodyStyle), kTop, kTop, glm::vec2(0.0F, -64.0F), glm::vec2(572.0F, 150.0F))
        .GetUi()
        ->key = std::string(hint.name) + "_body";
    // Greyed by the painter while its one-second lock holds.
    Node& close =
        LabelledButton(e, panel, "Close", "button_close", kBottom, glm::vec2(0.0F, 12.0F), glm::vec2(200.0F, 56.0F));
    InfoPanelManager& manager = close.Add<InfoPanelManager>();
    manager.panel = panel;
    manager.action = hint.close;
    scene.*hint.field = panel;
  }
}

// Under the floor, where the board's overview does not see it.
constexpr glm::vec3 kOutOfSight{0.0F, -40.0F, 0.0F};
constexpr float kFigureScale = 1.3F;

void BuildHero(Engine& e, SceneController& scene, Node& screen) {
  const EffectTemplates& fx = Effects();
  Node& pawn = e.CreateNode("Player");
  pawn.SetPosition(kOutOfSight);  // until its start tile is chosen
  // Larger than life: the figure must read at a glance on a phone, where a tile is a fingertip.
  pawn.SetLocalScale(glm::vec3(kFigureScale));
  PlayerManager& hero = pawn.Add<PlayerManager>();
  const char* classes[] = {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"};
  for (const char* name : classes) {
    Node& model = e.CreateNode(std::string("Hero") + name, &pawn);
    model.AddRenderer(Asset(std::string("hero_") + name), Asset("hero"));
    model.AddAnimator();
    // Hand props are modelled in the hero's own space, so their nodes sit at its origin.
    const std::string weapon = std::string("weapon_") + name;
    const std::pair<const char*, std::string> props[] = {{"torchL", "prop_torch_left"},
                                                         {"torchR", "prop_torch_right"},
                                                         {"weaponL", weapon + "_left"},
                                                         {"weaponR", weapon + "_right"}};
    for (const auto& [prop, mesh] : props) e.CreateNode(prop, &model).AddRenderer(Asset(mesh), Asset("prop"));
    model.SetActive(false);
    hero.heroModel.emplace_back(model);
    hero.heroIcon.emplace_back(std::string("portrait_") + name);
  }
  hero.walkAnimationTrigger = "walk";
  hero.hitWallAnimationTrigger = "hitWall";
  hero.takeDamageFromGhoustAnimationTrigger = "hitByGhost";
  hero.getPoisonedAnimationTrigger = "poisoned";
  hero.useTorchAnimationTrigger = "useTorch";
  hero.useScrollAnimationTrigger = "useScroll";
  hero.stuckInWebAnimationTrigger = "stuck";
  hero.knightBlockPikesAnimationTrigger = "block";
  hero.thiefAbilityAnimationTrigger = "sense";
  hero.barbarianRegenerationAnimationTrigger = "regenerate";
  hero.pickUpTreasureAnimationTrigger = "pickUpTreasure";
  hero.pickUpBonusAnimationTrigger = "pickUp";
  hero.bloodParticle = &fx.blood;
  hero.poisonParticle = &fx.poison;
  hero.buffParticle = &fx.buff;
  hero.knightAbilityParticle = &fx.knight;
  hero.mageAbilityParticle = &fx.mage;
  hero.rangerAbilityParticle = &fx.ranger;
  hero.thiefAbilityParticle = &fx.thief;
  hero.commonAbilityParticle = &fx.common;
  hero.healBonusParticle = &fx.heal;
  hero.antidoteBonusParticle = &fx.antidote;
  hero.torchBonusParticle = &fx.torch;
  hero.scrollBonusParticle = &fx.scroll;
  hero.coinsBonusParticle = &fx.coins;
  hero.treasureParticle = &fx.treasure;

  // The hero's part of the level screen, in the top-left corner: the portrait
  // with its turn marker behind and the treasure badge on it, the step bar
  // under it and the inventory strip under that. The group is the portrait's
  // square; the rest hangs from its edges.
  Node& group = Place(Element(e, &screen, "PlayerIcons0", UiKind::Panel, false), kTopLeft, kTopLeft,
                      glm::vec2(16.0F, -16.0F), glm::vec2(96.0F));
  Paint(group, nullptr, kClear);
  // The code writes only widths (17 px a point of movement rate; the frame 63
  // px more, for the step count), so everything of the bar grows rightwards from a fixed left end.
  // The frame is drawn first, the portrait last but for its badge.
  Node& frame = Place(Element(e, &group, "SliderBG", UiKind::Picture), kBottomLeft, kTopLeft, glm::vec2(0.0F, -10.0F),
                      glm::vec2(63.0F, 36.0F));
  hero.sliderBG = Paint(frame, "ui_panel", Color{44, 36, 32, 235});
  // The frame's room past the bar holds the steps left as a number.
  hero.stepCountText =
      Place(Text(e, frame, "StepCount", TextStyle{24.0F, false, 0.6F, kLight, UiElement::Align::Right}), kRight, kRight,
            glm::vec2(-9.0F, 0.0F), glm::vec2(40.0F, 30.0F));
  const glm::vec2 bar(12.0F, -28.0F);  // the bar's left end
  hero.sliderBG2 =
      Paint(Place(Element(e, &group, "SliderBG2", UiKind::Picture), kBottomLeft, kLeft, bar, glm::vec2(0.0F, 22.0F)),
            nullptr, Color{12, 9, 8, 255});
  // The fill is the steps left this turn; its track (the colour at 35%) the rest.
  Node& slider =
      Paint(Place(Element(e, &group, "StepSlider", UiKind::Slider), kBottomLeft, kLeft, bar, glm::vec2(0.0F, 16.0F)),
            nullptr, Color{236, 186, 72, 255});
  hero.stepSlider = slider;
  // Points lost to damage darken the bar's right end, over the fill.
  hero.missingHPFill = Paint(
      Place(Element(e, &slider, "MissingHP", UiKind::Picture), kRight, kRight, glm::vec2(0.0F), glm::vec2(0.0F, 16.0F)),
      nullptr, Color{128, 24, 22, 255});
  hero.sliderLine = Paint(Place(Element(e, &group, "SliderLine", UiKind::Picture), kBottomLeft, kLeft,
                                bar + glm::vec2(0.0F, 5.0F), glm::vec2(0.0F, 2.0F)),
                          nullptr, Color{255, 244, 214, 90});
  hero.backgroundIcon = Paint(Place(Element(e, &group, "TurnMarker", UiKind::Picture, false), kCentre, kCentre,
                                    glm::vec2(0.0F), glm::vec2(116.0F)),
                              "icon_turn");
  // The class's portrait comes from heroIcon; tapping it shows what the hero can do.
  Node& portrait =
      Place(Element(e, &group, "PlayerIcon", UiKind::Button), kCentre, kCentre, glm::vec2(0.0F), glm::vec2(96.0F));
  portrait.GetUi()->onClick = [] {
    if (SceneController* s = SceneController::Instance()) s->ShowHeroInfoPanel();
  };
  hero.playerIcon = portrait;
  hero.treasureIcon = Paint(Place(Element(e, &group, "TreasureIcon", UiKind::Picture, false), kBottomRight, kCentre,
                                  glm::vec2(-8.0F, 8.0F), glm::vec2(44.0F)),
                            "icon_treasure");
  // The code sets the strip's width (60 px an entry, 20 more); the entries
  // take their slots from the arranging behaviour.
  Node& strip = Paint(Place(Element(e, &group, "Inventory", UiKind::Panel, false), kBottomLeft, kTopLeft,
                            glm::vec2(0.0F, -56.0F), glm::vec2(20.0F, 64.0F)),
                      nullptr, kShade);
  strip.Add<InventoryStripLayout>();
  hero.inventoryPanel = strip;
  constexpr TextStyle kCount{16.0F, false, 0.6F, kLight, UiElement::Align::Right};
  auto item = [&](const char* name, const char* sprite, Ref<Node>& image, Ref<Node>* text, const char* explanation) {
    Node& icon = Paint(Place(Element(e, &strip, name, UiKind::Button, false), kLeft, kCentre, glm::vec2(40.0F, 0.0F),
                             glm::vec2(52.0F)),
                       sprite);
    image = icon;
    // Tapping an icon explains it on a card of its own.
    Node& card = Card(e, screen, (std::string(name) + "InfoPanel").c_str(), glm::vec2(560.0F, 250.0F));
    Place(FixedText(e, card, "Body", kBodyStyle, explanation), kTop, kTop, glm::vec2(0.0F, -20.0F),
          glm::vec2(512.0F, 140.0F));
    InventoryItemManager& info = icon.Add<InventoryItemManager>();
    info.dialogText = explanation;
    info.infoDialog = card;
    icon.GetUi()->onClick = [ref = Ref<InventoryItemManager>(info)] {
      if (InventoryItemManager* m = ref.Get()) m->ShowInfoDialogButton();
    };
    LabelledButton(e, card, "Close", "button_close", kBottom, glm::vec2(0.0F, 16.0F), glm::vec2(200.0F, 56.0F))
        .GetUi()
        ->onClick = [ref = Ref<InventoryItemManager>(info)] {
      AudioManager::PlayButtonClick();
      if (InventoryItemManager* m = ref.Get()) m->CloseInfoDialogButton();
    };
    if (text != nullptr) {
      *text = Place(Text(e, icon, "Count", kCount), kBottomRight, kBottomRight, glm::vec2(3.0F, -3.0F),
                    glm::vec2(30.0F, 22.0F));
    }
  };
  item("HealPotion", "icon_potion", hero.healBonusImage, &hero.healBonusText, "item_potion_info");
  item("Antidote", "icon_antidote", hero.antidoteBonusImage, &hero.antidoteBonusText, "item_antidote_info");
  item("Scroll", "icon_scroll", hero.scrollBonusImage, &hero.scrollBonusText, "item_scroll_info");
  item("Torch", "icon_torch", hero.torchBonusImage, &hero.torchBonusText, "item_torch_info");
  item("Poison", "icon_poison", hero.poisonImage, &hero.poisonStatusText, "item_poison_info");
  item("Block", "icon_block", hero.blockImage, nullptr, "item_block_info");
  item("Clairvoyance", "icon_clairvoyance", hero.clairvoyanceImage, &hero.clairvoyanceAbilityCounterText,
       "item_clairvoyance_info");
  item("Regeneration", "icon_regeneration", hero.regenerationImage, nullptr, "item_regeneration_info");

  scene.players.emplace_back(pawn);
  scene.playersIcons.emplace_back(group);
  Node& spot = e.CreateNode("PlayerSpot0");
  spot.SetPosition(kOutOfSight);
  spot.AddRenderer(Asset("start_spot"), Asset("start_spot"));
  scene.playersSpot.emplace_back(spot);
}

void BuildGhost(Engine& e, SceneController& scene, Node& screen) {
  Node& node = e.CreateNode("Ghost");
  GhostManager& ghost = node.Add<GhostManager>();
  Node& model = e.CreateNode("GhostModel", &node);
  model.AddRenderer(Asset("ghost"), Asset("ghost")).enabled = false;  // unseen until revealed
  model.SetLocalScale(glm::vec3(kFigureScale));
  model.AddAnimator();
  ghost.ghostModel = model;
  ghost.flyAnimationTrigger = "fly";
  ghost.atackAnimationTrigger = "attack";
  ghost.awakeAnimationTrigger = "awake";
  ghost.awakeParticle = &Effects().ghostAwake;
  // Top right, left of the pause button; the turn marker behind the icon.
  Node& group = Place(Element(e, &screen, "GhostIcons", UiKind::Panel, false), kTopRight, kTopRight,
                      glm::vec2(-88.0F, -16.0F), glm::vec2(88.0F));
  Paint(group, nullptr, kClear);
  ghost.backgroundIcon = Paint(Place(Element(e, &group, "GhostTurnMarker", UiKind::Picture, false), kCentre, kCentre,
                                     glm::vec2(0.0F), glm::vec2(108.0F)),
                               "icon_turn");
  ghost.ghostIcon = Paint(
      Place(Element(e, &group, "GhostIcon", UiKind::Picture), kCentre, kCentre, glm::vec2(0.0F), glm::vec2(88.0F)),
      "icon_ghost");
  scene.ghost = node;
}

}  // namespace

void BuildLevelScene(Engine& engine, const GameConfig& config) {
  if (engine.serverRunSeed) {
    // An online run: the server chose its seed, and it replays the run from it.
    engine.lastRunSeed = *std::exchange(engine.serverRunSeed, std::nullopt);
    engine.random.Seed(engine.lastRunSeed);
  } else if (engine.runSeedSource) {
    engine.lastRunSeed = engine.runSeedSource();
    engine.random.Seed(engine.lastRunSeed);
  }
  // The run paid for at the start is under way now: its journal, if one is kept, marks it from here.
  if (engine.Prefs().GetString(keys::kRunInProgress).starts_with(keys::kRunPaidPrefix)) {
    engine.Prefs().DeleteKey(keys::kRunInProgress);
  }
  if (engine.onRunStart) engine.onRunStart();
  BuildGameState(engine, config);
  BuildAudio(engine);  // a second copy goes at once
  ADsManager& ads = engine.CreateNode("ADsManager").Add<ADsManager>();

  Node& controller = engine.CreateNode("SceneController");
  SceneController& scene = controller.Add<SceneController>();
  // Siblings paint in order: the HUD first, then the panels over it, the hints
  // over those and the pause screen over everything.
  Node& screen = Paint(Fill(Element(engine, nullptr, "LevelScreen", UiKind::Panel)), nullptr, kClear);

  // Top centre, between the portrait and the ghost even at 4:3: what is going
  // on (two lines) and the death count, on a shade that keeps them readable.
  Node& status = Paint(Place(Element(engine, &screen, "StatusPanel", UiKind::Panel), kTop, kTop,
                             glm::vec2(0.0F, -10.0F), glm::vec2(560.0F, 98.0F)),
                       nullptr, kShade);
  // A portrait phone has no room between the corners: there the banner sits above the turn buttons.
  status.GetUi()->narrow = UiPlacement{kBottom, kBottom, glm::vec2(0.0F, 100.0F), glm::vec2(560.0F, 98.0F)};
  scene.stateText = Place(Text(engine, status, "StateText", TextStyle{20.0F, true, 0.7F}), kTop, kTop,
                          glm::vec2(0.0F, -6.0F), glm::vec2(536.0F, 60.0F));
  scene.stepText = Place(Text(engine, status, "StepText", TextStyle{17.0F, false, 0.75F, kDim}), kBottom, kBottom,
                         glm::vec2(0.0F, 5.0F), glm::vec2(536.0F, 26.0F));

  BuildHero(engine, scene, screen);
  BuildGhost(engine, scene, screen);

  // Under the ghost: the coins this run has picked up, on levels with piles to find.
  Node& coins = Paint(Place(Element(engine, &screen, "CoinsFoundPanel", UiKind::Panel, false), kTopRight, kTopRight,
                            glm::vec2(-16.0F, -116.0F), glm::vec2(132.0F, 48.0F)),
                      nullptr, kShade);
  Paint(Place(Element(engine, &coins, "CoinsIcon", UiKind::Picture), kLeft, kLeft, glm::vec2(8.0F, 0.0F),
              glm::vec2(36.0F)),
        "icon_coins");
  scene.coinsFoundPanel = coins;
  scene.coinsFoundText =
      Place(Text(engine, coins, "CoinsFoundText", TextStyle{24.0F, false, 0.6F, kLight, UiElement::Align::Right}),
            kRight, kRight, glm::vec2(-10.0F, 0.0F), glm::vec2(76.0F, 36.0F));

  // Bottom right: the speed toggle in the corner (one of its two faces at a
  // time), the skip button left of it.
  Node& skip = LabelledButton(engine, screen, "SkipButton", "button_skip", kBottomRight, glm::vec2(-100.0F, 20.0F),
                              glm::vec2(200.0F, 64.0F), false);  // shown once the ghost wakes
  skip.GetUi()->onClick = [] {
    if (SceneController* s = SceneController::Instance()) s->EndTurnButton();
  };
  scene.skipButton = skip;
  // Each face shows the speed the run goes at now, with a badge that says it: one chevron at
  // 1x, two lit ones at 2x. Pressing it goes to the other.
  auto speedButton = [&](const char* name, const char* sprite, Color tint, const char* speed, bool shown) -> Node& {
    Node& button = Paint(Place(Element(engine, &screen, name, UiKind::Button, shown), kBottomRight, kBottomRight,
                               glm::vec2(-16.0F, 16.0F), glm::vec2(72.0F)),
                         sprite, tint);
    Node& badge = Paint(Place(Element(engine, &button, "SpeedBadge", UiKind::Picture), kTopRight, kCentre,
                              glm::vec2(-8.0F, -4.0F), glm::vec2(44.0F, 28.0F)),
                        FaceSprite(ButtonFace::Dark));
    SetText(Place(Text(engine, badge, "Speed", TextStyle{18.0F, false, 0.6F}), kCentre, kCentre, glm::vec2(0.0F),
                  glm::vec2(40.0F, 24.0F)),
            speed);
    return button;
  };
  Node& speedUp = speedButton("SpeedUpButton", "icon_speed_down", Color{}, "1\u00d7", true);
  speedUp.GetUi()->onClick = [] {
    if (SceneController* s = SceneController::Instance()) s->SpeedUpButoon(true);
  };
  scene.speedUpButton = speedUp;
  Node& speedDown = speedButton("SpeedDownButton", "icon_speed_up", Color{255, 206, 96, 255}, "2\u00d7", false);
  speedDown.GetUi()->onClick = [] {
    if (SceneController* s = SceneController::Instance()) s->SpeedUpButoon(false);
  };
  scene.speedDownButton = speedDown;
  Node& pauseButton = Paint(Place(Element(engine, &screen, "PauseButton", UiKind::Button), kTopRight, kTopRight,
                                  glm::vec2(-16.0F, -16.0F), glm::vec2(60.0F)),
                            "icon_pause");

  // Under the dialog (the end screen's own messages use it) and the hints.
  BuildEndOfRunPanels(engine, scene, screen);

  Node& dialog = Card(engine, screen, "DialogPanel", glm::vec2(560.0F, 250.0F));
  Place(Text(engine, dialog, "DialogText", TextStyle{24.0F, true, 0.7F}), kTop, kTop, glm::vec2(0.0F, -18.0F),
        glm::vec2(512.0F, 130.0F));
  // The caption is the panel's own child (the turn engine finds it there), over the button's face.
  Node& ok = Paint(Place(Element(engine, &dialog, "DialogButton", UiKind::Button), kBottom, kBottom,
                         glm::vec2(0.0F, 16.0F), glm::vec2(200.0F, 58.0F)),
                   "ui_button");
  ok.GetUi()->onClick = [shown = Ref<Node>(dialog)] {
    AudioManager::PlayButtonClick();
    SetShown(shown, false);  // the message is acknowledged
  };
  Place(Text(engine, dialog, "ButtonText",
             TextStyle{kButtonStyle.fontSize, kButtonStyle.wrap, kButtonStyle.minFontScale,
                       CaptionInk(ButtonFace::Bright)}),
        kBottom, kBottom, glm::vec2(0.0F, 20.0F), glm::vec2(176.0F, 50.0F));
  scene.dialogPanel = dialog;

  // The hero's class and ability; the menus' hero card replaces it.
  Node& heroInfo = Card(engine, screen, "HeroInfoPanel", glm::vec2(560.0F, 330.0F));
  LabelledButton(engine, heroInfo, "Close", "button_close", kBottom, glm::vec2(0.0F, 16.0F), glm::vec2(200.0F, 56.0F))
      .GetUi()
      ->onClick = [shown = Ref<Node>(heroInfo)] {
    AudioManager::PlayButtonClick();
    SetShown(shown, false);
  };
  if (GameController* game = GameController::Instance()) {
    const Character& hero = game->GetCharacterByPlayerClass(game->currentPlayerClass);
    Place(FixedText(engine, heroInfo, "Title", kTitleStyle, hero.Name()), kTop, kTop, glm::vec2(0.0F, -14.0F),
          glm::vec2(512.0F, 48.0F));
    Place(FixedText(engine, heroInfo, "Body", kBodyStyle, hero.SpecialDescription()), kTop, kTop,
          glm::vec2(0.0F, -70.0F), glm::vec2(512.0F, 160.0F));
  }
  scene.heroInfoPanel = heroInfo;

  BuildHintPanels(engine, scene, screen);

  // The pause screen, over everything.
  Node& pause = Paint(Fill(Element(engine, &screen, "PausePanel", UiKind::Panel, false)), nullptr, kShade);
  PausePanelManager& pausing = controller.Add<PausePanelManager>();
  pausing.pausePanel = pause;
  scene.pausePanel = pause;
  Node& pauseBox = Card(engine, pause, "PauseBox", glm::vec2(440.0F, 390.0F), true);
  Place(FixedText(engine, pauseBox, "Title", TextStyle{34.0F, true, 0.6F}, "pause_title"), kTop, kTop,
        glm::vec2(0.0F, -18.0F), glm::vec2(392.0F, 56.0F));
  Node& resume = LabelledButton(engine, pauseBox, "ContinueButton", "pause_continue", kTop, glm::vec2(0.0F, -92.0F),
                                glm::vec2(280.0F, 64.0F));
  resume.GetUi()->pivot = kTop;
  // The options over the pause screen: the language and the volumes without leaving the run.
  Node& options = BuildOptionsPanel(engine, pause);
  Node& optionsButton = LabelledButton(engine, pauseBox, "PauseOptionsButton", "options_title", kCentre,
                                       glm::vec2(0.0F, -40.0F), glm::vec2(280.0F, 64.0F));
  optionsButton.GetUi()->onClick = [shown = Ref<Node>(options)] {
    AudioManager::PlayButtonClick();
    SetShown(shown, true);
  };
  Node& exit = LabelledButton(engine, pauseBox, "ExitButton", "pause_exit", kBottom, glm::vec2(0.0F, 22.0F),
                              glm::vec2(280.0F, 64.0F));
  const std::pair<Node*, void (PausePanelManager::*)()> pauseButtons[] = {
      {&pauseButton, &PausePanelManager::PauseButton},
      {&resume, &PausePanelManager::ContinueButton},
      {&exit, &PausePanelManager::ExitButton}};
  for (const auto& [button, action] : pauseButtons) {
    button->GetUi()->onClick = [ref = Ref<PausePanelManager>(pausing), handler = action] {
      if (PausePanelManager* p = ref.Get()) (p->*handler)();
    };
  }

  Node& treasure = engine.CreateNode("Treasure");
  treasure.AddRenderer(Asset("treasure"), Asset("treasure"));
  treasure.SetActive(false);
  scene.treasure = treasure;
  // Above the near edge of the board, looking over it (the camera's own rules place it from then on).
  Node& camera = engine.CreateNode("MainCamera");
  camera.Add<CameraZoomAndScroll>();
  const GameController* game = GameController::Instance();
  const auto side = static_cast<float>(std::max(game != nullptr ? game->currentModeTileCount : 8, 4));
  camera.SetPosition(glm::vec3(side * 0.5F - 1.0F, 6.0F, -2.0F));
  camera.SetLocalEuler(glm::vec3(60.0F, 0.0F, 0.0F));

  BuildSceneGenerator(engine);
  BuildVideoPanel(engine, ads);
  engine.SetInputHandler(ApplyLevelInput);
}

void ApplyLevelInput(const InputEvent& event) {
  SceneController* scene = SceneController::Instance();
  if (scene == nullptr) return;
  if (const auto* tap = std::get_if<TapCell>(&event)) {
    // A panel over the board (end screen, resurrect offer, dialog, pause) takes the tap.
    if (scene->IsBoardCovered()) return;
    TileManager* tile = scene->tilesMatrix.At(tap->z, tap->x);
    if (tile == nullptr) return;
    Node* button = tile->button.Get();
    // Only a shown tap target can be tapped: the highlight decides what is offered.
    if (button == nullptr || !button->ActiveInHierarchy() || button->GetUi() == nullptr ||
        !button->GetUi()->interactable) {
      return;
    }
    tile->OnClick();
    return;
  }
  if (const auto* press = std::get_if<PressButton>(&event)) {
    Ref<Node> target;
    if (press->name == "skip") target = scene->skipButton;
    if (press->name == "speedUp") target = scene->speedUpButton;
    if (press->name == "speedDown") target = scene->speedDownButton;
    if (press->name == "closeInfoPanel") {
      for (auto it = scene->shownInfoPanels.rbegin(); it != scene->shownInfoPanels.rend(); ++it) {
        if (Node* panel = it->Get(); panel != nullptr && panel->ActiveInHierarchy()) {
          target = panel->FindChild("Close");
          break;
        }
      }
    }
    if (!target) {
      // Any other button of the screen, by its element name (end screen, pause, dialogs).
      if (UiElement* ui = FindPressable(scene->GetEngine(), press->name)) ui->Press();
      return;
    }
    if (Node* node = target.Get()) {
      if (UiElement* ui = node->GetUi()) {
        if (InfoPanelManager* close = node->Get<InfoPanelManager>();
            close != nullptr && node->ActiveInHierarchy() && ui->interactable) {
          close->Close();
          return;
        }
        if (node->Get<InfoPanelManager>() == nullptr) ui->Press();
      }
    }
  }
}

std::vector<std::string> LevelHintNames() {
  std::vector<std::string> names;
  for (const Hint& hint : kHints) names.emplace_back(hint.name);
  return names;
}

}  // namespace cw
