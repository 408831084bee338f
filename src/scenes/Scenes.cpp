/*
 * Registers the game's scenes with the engine and builds the two objects they have in common, game
 * state and sound. RegisterScenes stores a closure per scene name; the engine runs it when that
 * scene loads, and it builds everything from one shared copy of the configuration.
 */
#include "scenes/Scenes.h"

#include <cstdlib>
#include <memory>

#include "menus/LoaderManager.h"
#include "online/LeaderboardLogin.h"
#include "online/TAGsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/FixedLabel.h"
#include "presentation/LocalizationManager.h"
#include "scenes/BoardLayout.h"
#include "scenes/LevelLayout.h"
#include "scenes/MenuLayout.h"

namespace cw {

GameController& BuildGameState(Engine& engine, const GameConfig& config) {
  GameController& game = engine.CreateNode("GameController").Add<GameController>();
  game.ApplyConfig(config);
  // Without a data directory no LocalizationManager is made at all, and the game state is still
  // built.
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
  // Ties a field of AudioManager to a clip through a pointer to member, so a new cue needs one row
  // in the table instead of code of its own.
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
  // Each cue gets its own child node, named after its clip, with its own source. Cues can
  // therefore overlap, and looping ones can be stopped singly.
  for (const Source& s : sources) {
    Node& source = engine.CreateNode(s.clip, &node);
    source.AddAudioSource(Asset(s.clip), s.loop);
    audio.*(s.field) = source;
  }
}

void RegisterScenes(Engine& engine, const GameConfig& config) {
  // The closures run long after this function has returned, when the caller's config may be gone.
  // They share ownership of one read-only copy.
  auto shared = std::make_shared<const GameConfig>(config);
  auto loader = [shared](Engine& e) {
    BuildGameState(e, *shared);
    BuildAudio(e);
    // The player on the game server lives through every scene; later copies go at once.
    e.CreateNode("LeaderboardLogin").Add<LeaderboardLogin>();
    // Checked before building, so the node is made by the first loader scene alone;
    // DontDestroyOnLoad then carries it through later scene changes.
    if (TAGsManager::Instance() == nullptr) {
      Node& tags = e.CreateNode("TAGsManager");
      tags.Add<TAGsManager>();
      e.DontDestroyOnLoad(tags);
    }
    Node& screen = e.CreateNode("LoaderManager");
    screen.Add<LoaderManager>();
  };
  // Three names for one layout: whatever sets these loaders apart has to be decided at run time,
  // not here.
  engine.RegisterScene("Loader", loader);
  engine.RegisterScene("PresceneLoader", loader);
  engine.RegisterScene("MenuLoader", loader);
  engine.RegisterScene("MainMenu", [shared](Engine& e) { BuildMenuScene(e, *shared); });
  engine.RegisterScene("FirstScene", [shared](Engine& e) { BuildLevelScene(e, *shared); });
}

}  // namespace cw
