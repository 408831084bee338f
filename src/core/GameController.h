#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Character.h"
#include "core/GameConfig.h"
#include "core/GameTypes.h"
#include "core/TutorialStage.h"
#include "platform/Engine.h"

namespace cw {

// The global game state: the hero roster, the run parameters of the next run,
// the delayed scene loader and the persistent profile counters. Created with
// the first scene; survives every scene change.
class GameController final : public Behaviour {
 public:
  static GameController* Instance();

  void Awake() override;
  void Start() override;

  // Fills the configured fields (per-class figures, mode defaults, economy).
  void ApplyConfig(const GameConfig& config);
  // The hash of the data a run's rules read: the server plays only runs of the same data.
  std::uint64_t runDataHash = 0;

  // --- Roster and run parameters ---
  Character& GetCharacterByPlayerClass(PlayerClass playerClass);
  static std::string PlayerClassToString(int value);

  // Note the order: the loss experience comes before the win experience.
  void SetGameLevel(int levelID, GameMode gameMode, int removeWallsCount, int tileCount, int trapsCount,
                    int portalCount, int poisonCount, int webCount, int pikeCount, int antidoteCount, int potionCount,
                    int torchCount, int scrollCount, int coinsCount, int bonusesCount, int ghostSpeed, int ghostDamage,
                    int coinsReward, int energyCost, int experienceOnLoss, int experienceOnWin);
  // The same from a level's card or file: its 21 parameters in that order.
  void SetGameLevel(const LevelParameters& level);
  // The run parameters now set, as a level's card holds them.
  LevelParameters CurrentLevelParameters() const;
  void SetGameModeToHard();
  void SetGameModeToMedium();
  void SetGameModeToEasy();
  TutorialStage GetTutorialStage() const;

  // --- Delayed scene loader ---
  void OpenSelectedLevel(double time, std::string sceneName);
  Routine LoadSceneAfterWait(double time, std::string sceneName);
  bool IsSceneLoading() const { return isSceneLoading; }

  // --- Profile counters. The one-argument forms ADD their argument. ---
  int EnergyCharge();
  void EnergyCharge(int change);
  int Bonus1Count();
  void Bonus1Count(int change);
  int Bonus2Count();
  void Bonus2Count(int change);
  int Bonus3Count();
  void Bonus3Count(int change);
  int Bonus4Count();
  void Bonus4Count(int change);
  int CoinsCount();
  void CoinsCount(int change);
  int ExperienceAmount();
  void ExperienceAmount(int change);
  int CurrentLevel();
  void CurrentLevel(int level);  // absolute, not a change
  int MaxEnergyCharge();
  bool CheckForLevelUp();

  static int GetCryptedValueFromString(std::string_view summary);
  void SetCryptedValue(std::string_view key, int value);
  void UpdateValue(std::string_view key, int value);

  // --- Fields of the run about to be played ---
  GameMode currentMode = GameMode::Easy;
  PlayerClass currentPlayerClass = PlayerClass::Warrior;
  Quality currentQuality = Quality::high;

  int hardModeRemoveWallsCount = 0, hardModeTileCount = 0, hardModeTrapsCount = 0, hardModeBonusesCount = 0,
      hardModeCoinsReward = 0, hardModeEnergyCost = 0, hardModeExperienceOnWin = 0, hardModeExperienceOnLoss = 0;
  int mediumModeRemoveWallsCount = 0, mediumModeTileCount = 0, mediumModeTrapsCount = 0, mediumModeBonusesCount = 0,
      mediumModeCoinsReward = 0, mediumModeEnergyCost = 0, mediumModeExperienceOnWin = 0,
      mediumModeExperienceOnLoss = 0;
  int easyModeRemoveWallsCount = 0, easyModeTileCount = 0, easyModeTrapsCount = 0, easyModeBonusesCount = 0,
      easyModeCoinsReward = 0, easyModeEnergyCost = 0, easyModeExperienceOnWin = 0, easyModeExperienceOnLoss = 0;

  int currentModeLevelID = 0;
  int currentModeRemoveWallsCount = 0;
  int currentModeTileCount = 0;
  int currentModeTrapsCount = 0;
  int currentModePortalCount = 0, currentModeWebCount = 0, currentModePoisonCount = 0, currentModePikeCount = 0;
  int currentModeBonusesCount = 0;
  int currentModeAntidoteCount = 0, currentModePotionCount = 0, currentModeTorchCount = 0, currentModeScrollCount = 0;
  int currentCoinsCount = 0;
  int currentModeGhostSpeed = 0;
  int currentModeGhostDamage = 0;
  int currentModeCoinsReward = 0;
  int currentModeEnergyCost = 0;
  int currentModeExperienceOnWin = 0, currentModeExperienceOnLoss = 0;
  bool startWithBonus1 = false, startWithBonus2 = false, startWithBonus3 = false, startWithBonus4 = false;

  // Per-class configuration: the source values of the roster.
  int warriorMovementRate = 0, warriorDamageRatio = 0;
  std::string warriorSpecialDescription;
  int mageMovementRate = 0, mageDamageRatio = 0, mageAbilityCount = 20;
  std::string mageSpecialDescription;
  int rangerMovementRate = 0, rangerDamageRatio = 0;
  std::string rangerSpecialDescription;
  int barbarianMovementRate = 0, barbarianDamageRatio = 0, barbarianAbilityCount = 1;
  std::string barbarianSpecialDescription;
  int knightMovementRate = 0, knightDamageRatio = 0, knightAbilityCount = 2;
  std::string knightSpecialDescription;
  int thiefMovementRate = 0, thiefDamageRatio = 0;
  std::string thiefSpecialDescription;

  Character warrior, mage, ranger, barbarian, knight, thief;

  bool deletePrefs = false;  // development switch: erase the whole store at creation
  int getInMenuCounter = 0;

  // Configured economy.
  std::vector<int> experienceAmountForLevelUp;
  std::vector<int> maxEnergyChargeForLevel;
  std::vector<std::string> bonusForDay;
  int energyForTimeMultiplier = 0;
  float energyForTimeFrequency = 0.0F;
  int coinsForRewardedVideo = 0;
  int bonusCoinsAfterWinForRewardedVideo = 0;
  int bonusCoinsAfterLoseForRewardedVideo = 0;
  int energyForRewardedVideo = 0;

 private:
  int ReadCounter(std::string_view key, std::string_view defaultText, int& cache);
  void AddToCounter(std::string_view key, std::string_view defaultText, int& cache, int change);
  void ReportDamaged(std::string_view key, std::string_view text, const struct StoredValue& parsed);
  void BuildRoster();

  int energyCharge = 0;
  int bonus1Count = 0, bonus2Count = 0, bonus3Count = 0, bonus4Count = 0;
  int coinsCount = 0;
  int experienceAmount = 0;
  int currentLevel = 1;
  int maxEnergyCharge = 0;
  bool isSceneLoading = false;
  std::set<std::string, std::less<>> reportedKeys_;
};

// Preference keys of the profile.
namespace keys {
inline constexpr const char* kEnergyCharge = "energyCharge";
inline constexpr const char* kBonus1 = "bonus1";
inline constexpr const char* kBonus2 = "bonus2";
inline constexpr const char* kBonus3 = "bonus3";
inline constexpr const char* kBonus4 = "bonus4";
inline constexpr const char* kCoinsCount = "coinsCount";
inline constexpr const char* kExperienceAmount = "experienceAmount";
inline constexpr const char* kCurrentLevel = "currentLevel";
inline constexpr const char* kCurrentLevelID = "currentLevelID";
inline constexpr const char* kQualitySettings = "QualitySettings";
// A run under way: "paid:ENERGY:ITEMS" from the start until its level is built, then its journal's mark.
inline constexpr const char* kRunInProgress = "runInProgress";
inline constexpr std::string_view kRunPaidPrefix = "paid:";
}  // namespace keys

}  // namespace cw
