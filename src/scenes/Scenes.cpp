#include "scenes/Scenes.h"

#include <cstdlib>
#include <memory>

#include "menus/LoaderManager.h"
#include "menus/OptionsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/FixedLabel.h"
#include "presentation/LocalizationManager.h"
#include "scenes/BoardLayout.h"
#include "scenes/LevelLayout.h"

namespace cw {

GameController& BuildGameState(Engine& engine, const GameConfig& config) {
  GameController& game = engine.CreateNode("GameController").Add<GameController>();
  game.ApplyConfig(config);
  if (!config.dataDir.empty()) {
    // Awake reads the table and the fonts: it waits until the fields are filled.
    Node& node = engine.CreateNode("LocalizationManager");
    node.SetActive(false);
    LocalizationManager& l10n = node.Add<LocalizationManager>();
    l10n.stringsPath = config.dataDir + "/strings.csv";
    // A folder of the deployer's own fonts comes first; Debian's Noto fonts otherwise.
    if (const char* fonts = std::getenv("CRYPTWAKE_FONTS"); fonts != nullptr) l10n.fontsDirectory = fonts;
    node.SetActive(true);
  }
  return game;
}

void BuildAudio(Engine& engine) {
  Node& node = engine.CreateNode("AudioManager");
  AudioManager& audio = node.Add<AudioManager>();
  struct Source {
    Ref<Node> AudioManager::*field;
    const char* clip;
    bool loop;
  };
  const Source sources[] = {
      {&AudioManager::playerMove, "player_move", true},
      {&AudioManager::playerHitTheWall, "hit_wall", false},
      {&AudioManager::dragonWokeUp, "ghost_wake", false},
      {&AudioManager::dragonMove, "ghost_move", true},
      {&AudioManager::dragonAtack, "ghost_attack", false},
      {&AudioManager::playerDie, "player_die", false},
      {&AudioManager::playerLose, "player_lose", false},
      {&AudioManager::playerWin, "player_win", false},
      {&AudioManager::allLose, "all_lose", false},
      {&AudioManager::playersFight, "fight", false},
      {&AudioManager::pickUpTreasure, "pick_up", false},
      {&AudioManager::webTrap, "web_burn", false},
      {&AudioManager::pikeTrap, "pikes", false},
      {&AudioManager::teleportTrap, "portal", false},
      {&AudioManager::poisonTrap, "darts", false},
      {&AudioManager::poisonDamage, "poison", false},
      {&AudioManager::usePotionBonus, "potion", false},
      {&AudioManager::useTorch, "torch", false},
      {&AudioManager::useScroll, "scroll", false},
      {&AudioManager::buttonClick, "click", false},
      {&AudioManager::playButtonClick, "play_click", false},
      {&AudioManager::barbarianAbility, "regenerate", false},
      {&AudioManager::knightAbility, "block", false},
      {&AudioManager::mageAbility, "clairvoyance", false},
      {&AudioManager::rangerAbility, "ranger", false},
      {&AudioManager::thiefAbility, "sense", false},
      {&AudioManager::menuBackground, "music_menu", true},
      {&AudioManager::gameBackground, "music_dungeon", true},
  };
  for (const Source& s : sources) {
    Node& source = engine.CreateNode(s.clip, &node);
    source.AddAudioSource(Asset(s.clip), s.loop);
    audio.*(s.field) = source;
  }
}

namespace {

Node& Element(Engine& e, Node* parent, const char* name, UiKind kind, bool shown = true) {
  Node& node = e.CreateNode(name, parent);
  node.AddUi(kind);
  node.SetActive(shown);
  return node;
}

// The options panel of the menu: language steps, the two volume sliders, close and (first launch) ok.
void BuildOptionsPanel(Engine& e) {
  Node& panel = Element(e, nullptr, "OptionsPanel", UiKind::Panel, false);
  Element(e, &panel, "Title", UiKind::Text).Add<FixedLabel>("options_title");
  Element(e, &panel, "LanguageLabel", UiKind::Text).Add<FixedLabel>("options_language");
  Element(e, &panel, "SoundLabel", UiKind::Text).Add<FixedLabel>("options_sound");
  Element(e, &panel, "MusicLabel", UiKind::Text).Add<FixedLabel>("options_music");
  Node& language = Element(e, &panel, "LanguageText", UiKind::Text);
  Node& sound = Element(e, &panel, "SoundSlider", UiKind::Slider);
  Node& music = Element(e, &panel, "MusicSlider", UiKind::Slider);
  Node& next = Element(e, &panel, "NextLanguage", UiKind::Button);
  Node& previous = Element(e, &panel, "PreviousLanguage", UiKind::Button);
  Node& close = Element(e, &panel, "Close", UiKind::Button);
  Node& ok = Element(e, &panel, "OkButton", UiKind::Button, false);
  Element(e, &ok, "Text", UiKind::Text).Add<FixedLabel>("options_ok");
  OptionsManager& options = panel.Add<OptionsManager>();
  options.soundSlider = sound;
  options.musicSlider = music;
  options.okButton = ok;
  options.languageText = language;
  options.playTutorialPanel = Element(e, nullptr, "PlayTutorialPanel", UiKind::Panel, false);
  Ref<Node> self(panel);
  auto manager = [self] { return self ? self->Get<OptionsManager>() : nullptr; };
  next.GetUi()->onClick = [manager] {
    if (auto* o = manager()) o->NextLanguageButton();
  };
  previous.GetUi()->onClick = [manager] {
    if (auto* o = manager()) o->PreviousLanguageButton();
  };
  close.GetUi()->onClick = [manager] {
    if (auto* o = manager()) o->CloseButton();
  };
  ok.GetUi()->onClick = [manager] {
    if (auto* o = manager()) o->CloseButton();
  };
}

}  // namespace

void RegisterScenes(Engine& engine, const GameConfig& config) {
  auto shared = std::make_shared<const GameConfig>(config);
  auto loader = [shared](Engine& e) {
    BuildGameState(e, *shared);
    BuildAudio(e);
    Node& screen = e.CreateNode("LoaderManager");
    screen.Add<LoaderManager>();
  };
  engine.RegisterScene("Loader", loader);
  engine.RegisterScene("PresceneLoader", loader);
  engine.RegisterScene("MenuLoader", loader);
  engine.RegisterScene("MainMenu", [shared](Engine& e) {
    BuildGameState(e, *shared);
    BuildAudio(e);
    BuildOptionsPanel(e);
  });
  engine.RegisterScene("FirstScene", [shared](Engine& e) { BuildLevelScene(e, *shared); });
}

}  // namespace cw
