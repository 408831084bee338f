#include "scenes/LevelLayout.h"

#include <algorithm>
#include <string>

#include "board/CameraZoomAndScroll.h"
#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "menus/EndScreenManager.h"
#include "menus/InfoPanelManager.h"
#include "online/ADsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "scenes/BoardLayout.h"
#include "scenes/Scenes.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

Node& Element(Engine& e, Node* parent, const char* name, UiKind kind, bool shown = true) {
  Node& node = e.CreateNode(name, parent);
  node.AddUi(kind);
  node.SetActive(shown);
  return node;
}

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

void BuildHintPanels(Engine& e, SceneController& scene, Node& screen) {
  Node& backdrop = Element(e, &screen, "BackgroundInfoPanel", UiKind::Panel, false);
  scene.backgroundInfoPanel = backdrop;
  struct Hint {
    Ref<Node>* field;
    const char* name;
    InfoPanelManager::CloseAction close;
  };
  using A = InfoPanelManager::CloseAction;
  const Hint hints[] = {
      {&scene.tapTileInfoPanel, "tapTileInfoPanel", A::Close},
      {&scene.mediumLevelInfoPanel, "mediumLevelInfoPanel", A::Close},
      {&scene.challengeInfoPanel, "challengeInfoPanel", A::Close},
      {&scene.comeCloserInfoPanel, "comeCloserInfoPanel", A::Close},
      {&scene.zoomInfoPanel, "zoomInfoPanel", A::Close},
      {&scene.scrollInfoPanel, "scrollInfoPanel", A::Close},
      {&scene.stepInfoPanel, "stepInfoPanel", A::Close},
      {&scene.exitDungeonInfoPanel, "exitDungeonInfoPanel", A::Close},
      {&scene.wallInfoPanel, "wallInfoPanel", A::Close},
      {&scene.rangerAbilityInfoPanel, "rangerAbilityInfoPanel", A::Close},
      {&scene.ghostInfoPanel, "ghostInfoPanel", A::Close},
      {&scene.ghostWokeUpMediumLevelInfoPanel, "ghostWokeUpMediumLevelInfoPanel", A::Close},
      {&scene.takeDamageFromGhostInfoPanel, "takeDamageFromGhostInfoPanel", A::Close},
      {&scene.skipButtonInfoPanel, "skipButtonInfoPanel", A::Close},
      {&scene.damageInfoPanel, "damageInfoPanel", A::Close},
      {&scene.pikeInfoPanel, "pikeInfoPanel", A::Close},
      {&scene.webInfoPanel, "webInfoPanel", A::Close},
      {&scene.poisonInfoPanel, "poisonInfoPanel", A::Close},
      {&scene.portalInfoPanel, "portalInfoPanel", A::Close},
      {&scene.pikeWithBonusInfoPanel, "pikeWithBonusInfoPanel", A::Close},
      {&scene.webWithBonusInfoPanel, "webWithBonusInfoPanel", A::Close},
      {&scene.poisonWithBonusInfoPanel, "poisonWithBonusInfoPanel", A::Close},
      {&scene.portalWithBonusInfoPanel, "portalWithBonusInfoPanel", A::Close},
      {&scene.healPotionBonusInfoPanel, "healPotionBonusInfoPanel", A::Close},
      {&scene.antidoteBonusInfoPanel, "antidoteBonusInfoPanel", A::Close},
      {&scene.scrollBonusInfoPanel, "scrollBonusInfoPanel", A::Close},
      {&scene.torchBonusInfoPanel, "torchBonusInfoPanel", A::Close},
      {&scene.coinsInfoPanel, "coinsInfoPanel", A::Close},
      {&scene.treasureInfoPanel, "treasureInfoPanel", A::Close},
      {&scene.mageAbilityInfoPanel, "mageAbilityInfoPanel", A::Close},
      {&scene.barbarianAbilityInfoPanel, "barbarianAbilityInfoPanel", A::Close},
      {&scene.knightAbilityInfoPanel, "knightAbilityInfoPanel", A::Close},
      {&scene.thiefAbilityInfoPanel, "thiefAbilityInfoPanel", A::Close},
      {&scene.commonAbilityInfoPanel, "commonAbilityInfoPanel", A::Close},
      {&scene.deathInfoPanel, "deathInfoPanel", A::Close},
      {&scene.tryAgainInfoPanel, "tryAgainInfoPanel", A::Close},
      // Closing it hands the second tutorial's turn to the awake ghost.
      {&scene.weaponIsUselessInfoPanel, "weaponIsUselessInfoPanel", A::CloseGhost},
      {&scene.winInfoPanel, "winInfoPanel", A::CloseAndShowWinScreen},
      {&scene.loseInfoPanel, "loseInfoPanel", A::Close},
  };
  for (const Hint& hint : hints) {
    Node& panel = Element(e, &backdrop, hint.name, UiKind::Panel, false);
    // Filled in the current language each time the hint is shown.
    Element(e, &panel, "Title", UiKind::Text).GetUi()->key = std::string(hint.name) + "_title";
    Element(e, &panel, "Body", UiKind::Text).GetUi()->key = std::string(hint.name) + "_body";
    Node& close = Element(e, &panel, "Close", UiKind::Button);
    InfoPanelManager& manager = close.Add<InfoPanelManager>();
    manager.panel = panel;
    manager.action = hint.close;
    *hint.field = panel;
  }
}

void BuildHero(Engine& e, SceneController& scene, Node& screen) {
  const EffectTemplates& fx = Effects();
  Node& pawn = e.CreateNode("Player");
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

  // The hero's part of the level screen: portrait, step bar, inventory strip.
  Node& group = Element(e, &screen, "PlayerIcons0", UiKind::Panel, false);
  hero.playerIcon = Element(e, &group, "PlayerIcon", UiKind::Picture);
  hero.backgroundIcon = Element(e, &group, "TurnMarker", UiKind::Picture, false);
  hero.treasureIcon = Element(e, &group, "TreasureIcon", UiKind::Picture, false);
  hero.stepSlider = Element(e, &group, "StepSlider", UiKind::Slider);
  hero.sliderBG = Element(e, &group, "SliderBG", UiKind::Picture);
  hero.sliderBG2 = Element(e, &group, "SliderBG2", UiKind::Picture);
  hero.sliderLine = Element(e, &group, "SliderLine", UiKind::Picture);
  hero.missingHPFill = Element(e, &group, "MissingHP", UiKind::Picture);
  Node& strip = Element(e, &group, "Inventory", UiKind::Panel, false);
  hero.inventoryPanel = strip;
  auto item = [&](const char* name, Ref<Node>& image, Ref<Node>* text) {
    Node& icon = Element(e, &strip, name, UiKind::Button, false);
    image = icon;
    if (text != nullptr) *text = Element(e, &icon, "Count", UiKind::Text);
  };
  item("HealPotion", hero.healBonusImage, &hero.healBonusText);
  item("Antidote", hero.antidoteBonusImage, &hero.antidoteBonusText);
  item("Scroll", hero.scrollBonusImage, &hero.scrollBonusText);
  item("Torch", hero.torchBonusImage, &hero.torchBonusText);
  item("Poison", hero.poisonImage, &hero.poisonStatusText);
  item("Block", hero.blockImage, nullptr);
  item("Clairvoyance", hero.clairvoyanceImage, &hero.clairvoyanceAbilityCounterText);
  item("Regeneration", hero.regenerationImage, nullptr);

  scene.players.emplace_back(pawn);
  scene.playersIcons.emplace_back(group);
  Node& spot = e.CreateNode("PlayerSpot0");
  spot.AddRenderer(Asset("start_spot"), Asset("start_spot"));
  scene.playersSpot.emplace_back(spot);
}

void BuildGhost(Engine& e, SceneController& scene, Node& screen) {
  Node& node = e.CreateNode("Ghost");
  GhostManager& ghost = node.Add<GhostManager>();
  Node& model = e.CreateNode("GhostModel", &node);
  model.AddRenderer(Asset("ghost"), Asset("ghost")).enabled = false;  // unseen until revealed
  model.AddAnimator();
  ghost.ghostModel = model;
  ghost.flyAnimationTrigger = "fly";
  ghost.atackAnimationTrigger = "attack";
  ghost.awakeAnimationTrigger = "awake";
  ghost.awakeParticle = &Effects().ghostAwake;
  Node& group = Element(e, &screen, "GhostIcons", UiKind::Panel, false);
  ghost.ghostIcon = Element(e, &group, "GhostIcon", UiKind::Picture);
  ghost.backgroundIcon = Element(e, &group, "GhostTurnMarker", UiKind::Picture, false);
  scene.ghost = node;
}

}  // namespace

void BuildLevelScene(Engine& engine, const GameConfig& config) {
  BuildGameState(engine, config);
  BuildAudio(engine);  // a second copy goes at once
  engine.CreateNode("ADsManager").Add<ADsManager>();

  Node& controller = engine.CreateNode("SceneController");
  SceneController& scene = controller.Add<SceneController>();
  Node& screen = Element(engine, nullptr, "LevelScreen", UiKind::Panel);
  scene.stateText = Element(engine, &screen, "StateText", UiKind::Text);
  scene.stepText = Element(engine, &screen, "StepText", UiKind::Text);
  Node& skip = Element(engine, &screen, "SkipButton", UiKind::Button, false);  // shown once the ghost wakes
  skip.GetUi()->onClick = [] {
    if (SceneController* s = SceneController::Instance()) s->EndTurnButton();
  };
  scene.skipButton = skip;
  Node& speedUp = Element(engine, &screen, "SpeedUpButton", UiKind::Button);
  speedUp.GetUi()->onClick = [] {
    if (SceneController* s = SceneController::Instance()) s->SpeedUpButoon(true);
  };
  scene.speedUpButton = speedUp;
  Node& speedDown = Element(engine, &screen, "SpeedDownButton", UiKind::Button, false);
  speedDown.GetUi()->onClick = [] {
    if (SceneController* s = SceneController::Instance()) s->SpeedUpButoon(false);
  };
  scene.speedDownButton = speedDown;
  Node& dialog = Element(engine, &screen, "DialogPanel", UiKind::Panel, false);
  Element(engine, &dialog, "DialogText", UiKind::Text);
  Element(engine, &dialog, "ButtonText", UiKind::Text);
  scene.dialogPanel = dialog;
  scene.heroInfoPanel = Element(engine, &screen, "HeroInfoPanel", UiKind::Panel, false);
  Node& endScreen = Element(engine, &screen, "EndScreenPanel", UiKind::Panel, false);
  endScreen.Add<EndScreenManager>();
  scene.EndScreenPanel = endScreen;
  scene.AnotherLifePanel = Element(engine, &screen, "AnotherLifePanel", UiKind::Panel, false);
  BuildHintPanels(engine, scene, screen);

  BuildHero(engine, scene, screen);
  BuildGhost(engine, scene, screen);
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
  engine.SetInputHandler(ApplyLevelInput);
}

void ApplyLevelInput(const InputEvent& event) {
  SceneController* scene = SceneController::Instance();
  if (scene == nullptr) return;
  if (const auto* tap = std::get_if<TapCell>(&event)) {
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
    if (Node* node = target.Get()) {
      if (UiElement* ui = node->GetUi()) {
        if (InfoPanelManager* close = node->Get<InfoPanelManager>();
            close != nullptr && node->ActiveInHierarchy() && ui->interactable) {
          switch (close->action) {
            case InfoPanelManager::CloseAction::Close:
              close->CloseInfoPanel();
              break;
            case InfoPanelManager::CloseAction::CloseGhost:
              close->CloseGhostInfoPanel();
              break;
            case InfoPanelManager::CloseAction::CloseAndShowWinScreen:
              close->CloseInfoPanelAndShowWinScreen();
              break;
          }
          return;
        }
        if (node->Get<InfoPanelManager>() == nullptr) ui->Press();
      }
    }
  }
}

}  // namespace cw
