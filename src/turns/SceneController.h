#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "board/TileManager.h"
#include "core/GameTypes.h"
#include "platform/Engine.h"
#include "platform/TimeSource.h"
#include "turns/GameState.h"

namespace cw {

class GhostManager;
class PlayerManager;

// The turn engine of one run: heroes choose start tiles, then hero turns and
// ghost turns alternate until a hero brings the treasure home (win) or no hero
// is left (loss). CheckState is the one place that moves the state on.
class SceneController final : public Behaviour {
 public:
  static SceneController* Instance();

  void Awake() override;
  void Start() override;
  // Walls between the camera and the active hero turn see-through.
  void Update() override;
  double QuietUntil() const override;
  void CheckWallsTransparent(bool left);

  void CheckState();
  Routine StartPlayersTurn(double time);
  void UseThiefAbility();
  void UseCommonAbility();
  void EndTurnButton();
  void SpeedUpButoon(bool value);  // the name is spelled so
  void ShowDialogPanel(std::string_view dialogText, std::string_view buttonText);
  // Opens the end screen once (a second call does nothing); hints still open are closed first.
  void ShowEndScreen();
  // Whether a panel over the board (end screen, resurrect offer, dialog, pause) takes the taps now.
  bool IsBoardCovered() const;
  void ShowHeroInfoPanel();
  Routine TutorialRevive();
  Routine GhostInSecondTutorial();
  int StepCountForLeaderboard() const { return static_cast<int>(stepCounter.size()); }

  // The ghost's movement, run from the ghost's turn.
  TileManager* FindClosestPlayer();
  // Where the ghost goes while every hero is home: it stays, but in the second tutorial it guards the treasure.
  TileManager* GuardedTile();
  TileManager* LairTile() const;
  // Clairvoyance is offered only while some tile has not been seen by it.
  bool AnyTileForClairvoyance() const;
  Routine MoveGhost(TileManager* target);
  glm::vec3 SetTargetDirection(float angle, int rowShift, int columnShift);
  // The icons of whose turn it is grow and shrink over 25 frames; a world nothing draws takes all of them at once.
  void SwapIconsFor(bool isGhostTurn);
  Routine SwapIcons(bool isGhostTurn);
  // Grows one turn icon and shrinks the other by `change`, `frames` times over.
  void ScaleTurnIcons(float change, int frames = 1);

  PlayerManager* ActivePlayer() const;
  // The tile a camera centring with no target looks at, or null.
  const TileManager* CentringTile() const;
  void SetStateText(std::string_view key, std::string_view argument = "");
  // A message that counts something ("Poisoned for 2 turns!"), in the language's plural form.
  void SetStateCount(std::string_view key, long long count);
  // Counts a coin pile picked up, on the HUD too.
  void AddFoundCoins();
  bool InSecondTutorialStage() const;  // "FirstTutorialComplete" present, "SecondTutorialComplete" absent
  bool InSecondTutorialRun() const;    // that stage's own run: level 0, the tutorial not yet complete

  TileGrid tilesMatrix;
  std::vector<Ref<Node>> players;
  std::vector<Ref<Node>> playersIcons;
  Ref<Node> ghost;
  Ref<Node> treasure;
  std::vector<Ref<Node>> playersSpot;
  Ref<Node> EndScreenPanel;
  Ref<Node> AnotherLifePanel;
  Ref<Node> skipButton, speedUpButton, speedDownButton;
  Ref<Node> dialogPanel, heroInfoPanel, pausePanel;
  Ref<Node> stateText, stepText;
  Ref<Node> coinsFoundPanel, coinsFoundText;  // the coins picked up this run, on levels that hide piles

  // One-time hint panels.
  Ref<Node> backgroundInfoPanel;
  Ref<Node> tapTileInfoPanel, mediumLevelInfoPanel, challengeInfoPanel, comeCloserInfoPanel, zoomInfoPanel,
      scrollInfoPanel, stepInfoPanel, exitDungeonInfoPanel, wallInfoPanel, rangerAbilityInfoPanel, ghostInfoPanel,
      ghostWokeUpMediumLevelInfoPanel, takeDamageFromGhostInfoPanel, skipButtonInfoPanel, damageInfoPanel,
      pikeInfoPanel, webInfoPanel, poisonInfoPanel, portalInfoPanel, pikeWithBonusInfoPanel, webWithBonusInfoPanel,
      poisonWithBonusInfoPanel, portalWithBonusInfoPanel, healPotionBonusInfoPanel, antidoteBonusInfoPanel,
      scrollBonusInfoPanel, torchBonusInfoPanel, coinsInfoPanel, treasureInfoPanel, mageAbilityInfoPanel,
      barbarianAbilityInfoPanel, knightAbilityInfoPanel, thiefAbilityInfoPanel, commonAbilityInfoPanel, deathInfoPanel,
      tryAgainInfoPanel, weaponIsUselessInfoPanel, winInfoPanel, loseInfoPanel;

  int currentLevelID = 1;
  int size = 8;
  int playersCount = 1;
  int currentActivePlayerIndex = 0;
  int totalScore = 0;
  std::string stepCounter;
  int deathCounter = 0;
  int stepWhenPickUpTreasure = 0;
  GameState currentState = GameState::SetPlayersStartPoint;
  RunOutcome outcome = RunOutcome::Running;
  std::string_view lossCause = "";  // what felled the last hero to fall, for the run's trace
  bool showEndScreen = false;
  bool isSkipButtonInteractable = true;
  bool abilityWasUsed = false;
  Ref<WallManager> currentHiddenWall, currentHiddenLeftWall, currentHiddenRightWall;
  int currentGhostStep = 0;
  std::vector<PlayerManager*> playerManager;
  std::vector<Ref<TileManager>> tilesWithTrapsForThiefAbility;
  GhostManager* ghostManager = nullptr;
  bool showAnotherScreen = false;
  bool isSpeedUp = false;
  int foundCoinsCount = 0;
  static constexpr int kCoinsPerPile = 5;
  int currentBonusCount = 0;
  int currentTrapsCount = 0;
  TimeSource::TimePoint startTime{};

  // Hint panels in the order they were shown, for the close button of the topmost.
  std::vector<Ref<Node>> shownInfoPanels;
  std::vector<Ref<Node>> queuedInfoPanels;  // hints waiting for the one up to be closed

 private:
  // The run is over for the board: no step arrows, no skip or speed-up, no dialog left open.
  void SettleBoardForEnd();
  PlayerClass HeroClass() const;
  RoutineHandle turnStart_;  // a turn start waiting for its delay
  void ShowFoundCoins();
  // What the status line says between events (the turn, the start choice), and until when an
  // event's message stands over it.
  std::string standingKey_, standingArgument_;
  void KeepStateText(std::string_view key, std::string_view argument);
  double eventTextUntil_ = -1.0;
  // Puts the text into the status line unless it shows it already: every tap asks for the turn's line again.
  void ShowStateText(std::string_view key, std::string_view argument);
  Ref<Node> shownIn_;  // the line ShowStateText last filled, while nothing else has written it
  std::uint64_t shownGeneration_ = 0;
  // The transparency rays change only when the camera, the hero or a collider does.
  glm::vec3 lastCamera_{1e30F};
  glm::vec3 lastHero_{1e30F};
  std::uint64_t lastColliders_ = ~0ULL;
};

}  // namespace cw
