/*
 * Holds the state that outlives a scene: the hero roster, the figures of each mode, the parameters
 * of the chosen level and the player's stored counters. ApplyConfig copies a loaded GameConfig
 * into fields and rebuilds the roster. The mode setters and the LevelParameters overload end in
 * the long SetGameLevel, and CurrentLevelParameters reads its values back. Counters live in the
 * preferences as comma-separated numbers whose sum is the value: ReadCounter sums them,
 * AddToCounter appends a change, and UpdateValue shortens the text at Start.
 */
#include "core/GameController.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/StoredValue.h"

namespace cw {

namespace {
constexpr std::string_view kZeroPair = "0,0";
constexpr std::string_view kFreshEnergy = "10,10";  // a fresh profile starts with 20 energy

// The counter's text. Another tool may have stored a plain integer; it reads as that number. GetInt gives its
// fallback unless the key holds an integer, so two different fallbacks tell.
std::string CounterText(const Preferences& prefs, std::string_view key) {
  // For a stored integer 7 both calls give 7 and the text is "7". For a string they give the two
  // different fallbacks, and GetString is used.
  const int low = prefs.GetInt(key, std::numeric_limits<int>::min());
  if (low == prefs.GetInt(key, std::numeric_limits<int>::max())) return std::to_string(low);
  return prefs.GetString(key);
}
}  // namespace

GameController* GameController::Instance() { return Engine::CurrentInstance<GameController>(); }

// A second copy leaves at the claim, before it can wipe the preferences or build anything. The
// wipe comes before the quality is read, so no setting from before it is picked up. Only the exact
// text "low" gives low quality; anything else gives high.
void GameController::Awake() {
  Engine& engine = GetEngine();
  if (!engine.ClaimInstanceOrDestroy(*this)) return;  // the first copy lives on
  if (deletePrefs) engine.Prefs().DeleteAll();
  engine.DontDestroyOnLoad(GetNode());
  BuildRoster();
  currentQuality = engine.Prefs().GetString(keys::kQualitySettings) == "low" ? Quality::low : Quality::high;
}

// Each getter runs before UpdateValue and creates a missing key, so there is a text to shorten.
// The amounts themselves do not change.
void GameController::Start() {
  // Compaction: each string shrinks to two parts with the same sum.
  UpdateValue(keys::kCoinsCount, CoinsCount());
  UpdateValue(keys::kEnergyCharge, EnergyCharge());
  UpdateValue(keys::kExperienceAmount, ExperienceAmount());
}

// Overwrites the figures of heroes, modes and economy. The current level's parameters stay as they
// are, so a mode chosen earlier has to be set again to take on new figures.
void GameController::ApplyConfig(const GameConfig& config) {
  runDataHash = config.runDataHash;
  auto hero = [&](PlayerClass c) -> const HeroFigures& { return config.Hero(c); };
  warriorMovementRate = hero(PlayerClass::Warrior).movementRate;
  warriorDamageRatio = hero(PlayerClass::Warrior).damageRatio;
  warriorSpecialDescription = hero(PlayerClass::Warrior).specialDescription;
  mageMovementRate = hero(PlayerClass::Mage).movementRate;
  mageDamageRatio = hero(PlayerClass::Mage).damageRatio;
  mageAbilityCount = hero(PlayerClass::Mage).abilityCount;
  mageSpecialDescription = hero(PlayerClass::Mage).specialDescription;
  rangerMovementRate = hero(PlayerClass::Ranger).movementRate;
  rangerDamageRatio = hero(PlayerClass::Ranger).damageRatio;
  rangerSpecialDescription = hero(PlayerClass::Ranger).specialDescription;
  barbarianMovementRate = hero(PlayerClass::Barbarian).movementRate;
  barbarianDamageRatio = hero(PlayerClass::Barbarian).damageRatio;
  barbarianAbilityCount = hero(PlayerClass::Barbarian).abilityCount;
  barbarianSpecialDescription = hero(PlayerClass::Barbarian).specialDescription;
  knightMovementRate = hero(PlayerClass::Knight).movementRate;
  knightDamageRatio = hero(PlayerClass::Knight).damageRatio;
  knightAbilityCount = hero(PlayerClass::Knight).abilityCount;
  knightSpecialDescription = hero(PlayerClass::Knight).specialDescription;
  thiefMovementRate = hero(PlayerClass::Thief).movementRate;
  thiefDamageRatio = hero(PlayerClass::Thief).damageRatio;
  thiefSpecialDescription = hero(PlayerClass::Thief).specialDescription;

  // All eight targets are int references matched by position, so a swapped pair would still
  // compile. Here win comes before loss, whereas SetGameLevel takes loss before win.
  auto mode = [&](GameMode m, int& walls, int& tiles, int& traps, int& bonuses, int& coins, int& energy, int& win,
                  int& loss) {
    const ModeDefaults& d = config.Mode(m);
    walls = d.removeWallsCount;
    tiles = d.tileCount;
    traps = d.trapsCount;
    bonuses = d.bonusesCount;
    coins = d.coinsReward;
    energy = d.energyCost;
    win = d.experienceOnWin;
    loss = d.experienceOnLoss;
  };
  mode(GameMode::Hard, hardModeRemoveWallsCount, hardModeTileCount, hardModeTrapsCount, hardModeBonusesCount,
       hardModeCoinsReward, hardModeEnergyCost, hardModeExperienceOnWin, hardModeExperienceOnLoss);
  mode(GameMode::Medium, mediumModeRemoveWallsCount, mediumModeTileCount, mediumModeTrapsCount, mediumModeBonusesCount,
       mediumModeCoinsReward, mediumModeEnergyCost, mediumModeExperienceOnWin, mediumModeExperienceOnLoss);
  mode(GameMode::Easy, easyModeRemoveWallsCount, easyModeTileCount, easyModeTrapsCount, easyModeBonusesCount,
       easyModeCoinsReward, easyModeEnergyCost, easyModeExperienceOnWin, easyModeExperienceOnLoss);

  const EconomyConfig& e = config.economy;
  experienceAmountForLevelUp = e.experienceAmountForLevelUp;
  maxEnergyChargeForLevel = e.maxEnergyChargeForLevel;
  bonusForDay = e.bonusForDay;
  energyForTimeMultiplier = e.energyForTimeMultiplier;
  energyForTimeFrequency = e.energyForTimeFrequency;
  coinsForRewardedVideo = e.coinsForRewardedVideo;
  bonusCoinsAfterWinForRewardedVideo = e.bonusCoinsAfterWinForRewardedVideo;
  bonusCoinsAfterLoseForRewardedVideo = e.bonusCoinsAfterLoseForRewardedVideo;
  energyForRewardedVideo = e.energyForRewardedVideo;
  // Comes last because the roster is built from the hero fields set above; without it the
  // characters would keep the old figures.
  BuildRoster();
}

// Assigns into the existing members, so references from GetCharacterByPlayerClass stay valid, but
// changes made through them are overwritten. The index given to each character has to agree with
// PlayerClassToString. Classes without an ability pass 0.
void GameController::BuildRoster() {
  warrior = Character("Warrior", 0, warriorSpecialDescription, warriorMovementRate, warriorDamageRatio,
                      PlayerClass::Warrior, 0);
  mage = Character("Mage", 1, mageSpecialDescription, mageMovementRate, mageDamageRatio, PlayerClass::Mage,
                   mageAbilityCount);
  ranger =
      Character("Ranger", 2, rangerSpecialDescription, rangerMovementRate, rangerDamageRatio, PlayerClass::Ranger, 0);
  barbarian = Character("Barbarian", 3, barbarianSpecialDescription, barbarianMovementRate, barbarianDamageRatio,
                        PlayerClass::Barbarian, barbarianAbilityCount);
  knight = Character("Knight", 4, knightSpecialDescription, knightMovementRate, knightDamageRatio, PlayerClass::Knight,
                     knightAbilityCount);
  thief = Character("Thief", 5, thiefSpecialDescription, thiefMovementRate, thiefDamageRatio, PlayerClass::Thief, 0);
}

Character& GameController::GetCharacterByPlayerClass(PlayerClass playerClass) {
  switch (playerClass) {
    case PlayerClass::Mage:
      return mage;
    case PlayerClass::Ranger:
      return ranger;
    case PlayerClass::Barbarian:
      return barbarian;
    case PlayerClass::Knight:
      return knight;
    case PlayerClass::Thief:
      return thief;
    default:
      return warrior;
  }
}

// A number outside 1 to 5 reads as Warrior, the same fallback as in GetCharacterByPlayerClass.
std::string GameController::PlayerClassToString(int value) {
  switch (value) {
    case 1:
      return "Mage";
    case 2:
      return "Ranger";
    case 3:
      return "Barbarian";
    case 4:
      return "Knight";
    case 5:
      return "Thief";
    default:
      return "Warrior";
  }
}

// Replaces all parameters of the current level at once. The long row of ints is matched by
// position alone. Only the level id is also written to the preferences; the other values are held
// in memory.
void GameController::SetGameLevel(int levelID, GameMode gameMode, int removeWallsCount, int tileCount, int trapsCount,
                                  int portalCount, int poisonCount, int webCount, int pikeCount, int antidoteCount,
                                  int potionCount, int torchCount, int scrollCount, int runCoinsCount, int bonusesCount,
                                  int ghostSpeed, int ghostDamage, int coinsReward, int energyCost,
                                  int experienceOnLoss, int experienceOnWin) {
  currentModeLevelID = levelID;
  GetEngine().Prefs().SetInt(keys::kCurrentLevelID, levelID);
  currentMode = gameMode;
  currentModeRemoveWallsCount = removeWallsCount;
  currentModeTileCount = tileCount;
  currentModeTrapsCount = trapsCount;
  currentModePortalCount = portalCount;
  currentModePoisonCount = poisonCount;
  currentModeWebCount = webCount;
  currentModePikeCount = pikeCount;
  currentModeAntidoteCount = antidoteCount;
  currentModePotionCount = potionCount;
  currentModeTorchCount = torchCount;
  currentModeScrollCount = scrollCount;
  currentCoinsCount = runCoinsCount;
  currentModeBonusesCount = bonusesCount;
  currentModeGhostSpeed = ghostSpeed;
  currentModeGhostDamage = ghostDamage;
  currentModeCoinsReward = coinsReward;
  currentModeEnergyCost = energyCost;
  currentModeExperienceOnLoss = experienceOnLoss;
  currentModeExperienceOnWin = experienceOnWin;
}

void GameController::SetGameLevel(const LevelParameters& l) {
  SetGameLevel(l.levelID, l.gameMode, l.removeWallsCount, l.tileCount, l.trapsCount, l.portalCount, l.poisonCount,
               l.webCount, l.pikeCount, l.antidoteCount, l.potionCount, l.torchCount, l.scrollCount, l.coinsCount,
               l.bonusesCount, l.ghostSpeed, l.ghostDamage, l.coinsReward, l.energyCost, l.experienceOnLoss,
               l.experienceOnWin);
}

// The reverse of SetGameLevel: a LevelParameters that was set reads back with the same values. A
// field added to the struct has to be carried through both overloads and through here, or it is
// lost on the way.
LevelParameters GameController::CurrentLevelParameters() const {
  LevelParameters l;
  l.levelID = currentModeLevelID;
  l.gameMode = currentMode;
  l.removeWallsCount = currentModeRemoveWallsCount;
  l.tileCount = currentModeTileCount;
  l.trapsCount = currentModeTrapsCount;
  l.portalCount = currentModePortalCount;
  l.poisonCount = currentModePoisonCount;
  l.webCount = currentModeWebCount;
  l.pikeCount = currentModePikeCount;
  l.antidoteCount = currentModeAntidoteCount;
  l.potionCount = currentModePotionCount;
  l.torchCount = currentModeTorchCount;
  l.scrollCount = currentModeScrollCount;
  l.coinsCount = currentCoinsCount;
  l.bonusesCount = currentModeBonusesCount;
  l.ghostSpeed = currentModeGhostSpeed;
  l.ghostDamage = currentModeGhostDamage;
  l.coinsReward = currentModeCoinsReward;
  l.energyCost = currentModeEnergyCost;
  l.experienceOnLoss = currentModeExperienceOnLoss;
  l.experienceOnWin = currentModeExperienceOnWin;
  return l;
}

// The level id is 0 because the cards count from 1. The nine zeros are the portal to scroll counts
// and the run coins; after the bonuses come ghost speed 1 and ghost damage 0.
void GameController::SetGameModeToHard() {
  SetGameLevel(0, GameMode::Hard, hardModeRemoveWallsCount, hardModeTileCount, hardModeTrapsCount, 0, 0, 0, 0, 0, 0, 0,
               0, 0, hardModeBonusesCount, 1, 0, hardModeCoinsReward, hardModeEnergyCost, hardModeExperienceOnLoss,
               hardModeExperienceOnWin);
}

void GameController::SetGameModeToMedium() {
  SetGameLevel(0, GameMode::Medium, mediumModeRemoveWallsCount, mediumModeTileCount, mediumModeTrapsCount, 0, 0, 0, 0,
               0, 0, 0, 0, 0, mediumModeBonusesCount, 1, 0, mediumModeCoinsReward, mediumModeEnergyCost,
               mediumModeExperienceOnLoss, mediumModeExperienceOnWin);
}

// Passes 1 for each of the eight counts from portal to scroll, and 0 run coins. ReadModes reserves
// eight tiles for them on Easy, so the two have to change together.
void GameController::SetGameModeToEasy() {
  SetGameLevel(0, GameMode::Easy, easyModeRemoveWallsCount, easyModeTileCount, easyModeTrapsCount, 1, 1, 1, 1, 1, 1, 1,
               1, 0, easyModeBonusesCount, 1, 0, easyModeCoinsReward, easyModeEnergyCost, easyModeExperienceOnLoss,
               easyModeExperienceOnWin);
}

// The cw:: is needed: inside the class the plain name finds this method, which takes no argument.
TutorialStage GameController::GetTutorialStage() const { return cw::GetTutorialStage(GetEngine().Prefs()); }

void GameController::OpenSelectedLevel(double time, std::string sceneName) {
  StartRoutine(LoadSceneAfterWait(time, std::move(sceneName)));
}

Routine GameController::LoadSceneAfterWait(double time, std::string sceneName) {
  co_await Wait(0.1);
  if (isSceneLoading) co_return;  // another load runs: this request is dropped
  // Nothing suspends between the test and this line, so of several requests waiting together the
  // first to wake takes the flag and the others end. The flag is released only after the load is
  // done.
  isSceneLoading = true;
  co_await Wait(time);
  auto load = GetEngine().LoadSceneAsync(sceneName);
  while (!load->isDone) co_await NextFrame();
  isSceneLoading = false;
}

// --- Profile counters ---

void GameController::ReportDamaged(std::string_view key, std::string_view text, const StoredValue& parsed) {
  if (reportedKeys_.count(key) > 0) return;  // once per key, not on every read
  reportedKeys_.emplace(key);
  // Builds one line for both kinds of damage. For "5,abc" it says that the text has parts that are
  // not 32-bit integers (counted as 0) and ends in "read as 5".
  std::string line = "Stored value \"" + std::string(key) + "\" = \"" + std::string(text) + "\"";
  if (parsed.hasUnreadablePart) line += " has parts that are not 32-bit integers (counted as 0)";
  if (parsed.saturated) line += std::string(parsed.hasUnreadablePart ? " and" : "") + " sums beyond the 32-bit range";
  line += "; read as " + std::to_string(parsed.value);
  GetEngine().log.Warning(line);
}

// Reading can write too: a missing key is stored with its default, so a fresh energy counter
// becomes "10,10" and reads as 20. The stored text decides, and `cache` only receives a copy of
// the sum. A damaged text is reported but still yields a number.
int GameController::ReadCounter(std::string_view key, std::string_view defaultText, int& cache) {
  Preferences& prefs = GetEngine().Prefs();
  if (!prefs.HasKey(key)) prefs.SetString(key, defaultText);
  const std::string text = CounterText(prefs, key);
  const StoredValue parsed = ParseStoredValue(text);
  if (!parsed.IsClean()) ReportDamaged(key, text, parsed);
  cache = parsed.value;
  return cache;
}

// ReadCounter has to run first: it creates a missing key with its default, and the change is then
// appended to that text. With "10,10" and a change of -5 the cache becomes 15 and the text
// "10,10,-5".
void GameController::AddToCounter(std::string_view key, std::string_view defaultText, int& cache, int change) {
  cache = SaturatingAdd(ReadCounter(key, defaultText, cache), change);
  SetCryptedValue(key, change);
}

int GameController::GetCryptedValueFromString(std::string_view summary) { return ParseStoredValue(summary).value; }

// Here `value` is a change, not the new amount. It becomes one more part of the sum, so a text
// that was readable grows with each call.
void GameController::SetCryptedValue(std::string_view key, int value) {
  Preferences& prefs = GetEngine().Prefs();
  std::string text = CounterText(prefs, key);
  const StoredValue parsed = ParseStoredValue(text);
  // A damaged text is rewritten as the value it reads as, so the damage stops here.
  if (!parsed.IsClean()) text = std::to_string(parsed.value);
  text += ',';
  text += std::to_string(value);
  prefs.SetString(key, text);
}

// Here `value` is the whole amount, unlike in SetCryptedValue. The last part is kept and the first
// becomes the remainder: "10,10,-5" with value 15 turns into "20,-5". A missing key stays missing.
void GameController::UpdateValue(std::string_view key, int value) {
  Preferences& prefs = GetEngine().Prefs();
  if (!prefs.HasKey(key)) return;
  const std::string text = CounterText(prefs, key);
  std::int32_t last = 0;
  const std::int64_t difference =
      ParseStoredPart(LastStoredPart(text), last) ? static_cast<std::int64_t>(value) - last : value;
  // The 64-bit arithmetic keeps the difference exact. When it does not fit a 32-bit part, the last
  // part is replaced by 0: value 2000000000 with last -2000000000 would need 4000000000, so
  // "2000000000,0" is stored.
  if (difference < INT32_MIN || difference > INT32_MAX) last = 0;
  const std::int64_t first = static_cast<std::int64_t>(value) - last;
  prefs.SetString(key, std::to_string(first) + "," + std::to_string(last));
}

// Each counter has two overloads: without an argument it reads, with one it adds a change, so
// CoinsCount(-50) takes 50 coins away and does not set -50. Both pass the same default text, so it
// does not matter which of them meets a missing key first.
int GameController::EnergyCharge() { return ReadCounter(keys::kEnergyCharge, kFreshEnergy, energyCharge); }
void GameController::EnergyCharge(int change) { AddToCounter(keys::kEnergyCharge, kFreshEnergy, energyCharge, change); }
int GameController::Bonus1Count() { return ReadCounter(keys::kBonus1, kZeroPair, bonus1Count); }
void GameController::Bonus1Count(int change) { AddToCounter(keys::kBonus1, kZeroPair, bonus1Count, change); }
int GameController::Bonus2Count() { return ReadCounter(keys::kBonus2, kZeroPair, bonus2Count); }
void GameController::Bonus2Count(int change) { AddToCounter(keys::kBonus2, kZeroPair, bonus2Count, change); }
int GameController::Bonus3Count() { return ReadCounter(keys::kBonus3, kZeroPair, bonus3Count); }
void GameController::Bonus3Count(int change) { AddToCounter(keys::kBonus3, kZeroPair, bonus3Count, change); }
int GameController::Bonus4Count() { return ReadCounter(keys::kBonus4, kZeroPair, bonus4Count); }
void GameController::Bonus4Count(int change) { AddToCounter(keys::kBonus4, kZeroPair, bonus4Count, change); }
int GameController::CoinsCount() { return ReadCounter(keys::kCoinsCount, kZeroPair, coinsCount); }
void GameController::CoinsCount(int change) { AddToCounter(keys::kCoinsCount, kZeroPair, coinsCount, change); }
int GameController::ExperienceAmount() { return ReadCounter(keys::kExperienceAmount, kZeroPair, experienceAmount); }
void GameController::ExperienceAmount(int change) {
  AddToCounter(keys::kExperienceAmount, kZeroPair, experienceAmount, change);
}

int GameController::CurrentLevel() {
  currentLevel = GetEngine().Prefs().GetInt(keys::kCurrentLevel, 1);
  return currentLevel;
}

// Sets the level itself, where the overloads of the counters add a change.
void GameController::CurrentLevel(int level) {
  currentLevel = level;
  GetEngine().Prefs().SetInt(keys::kCurrentLevel, level);
}

int GameController::MaxEnergyCharge() {
  // std::clamp needs a low bound that is not above the high one. An empty list would make them 1
  // and 0, so that case leaves first.
  if (maxEnergyChargeForLevel.empty()) return maxEnergyCharge = 0;
  const int level = CurrentLevel();
  const int last = static_cast<int>(maxEnergyChargeForLevel.size());
  if (level < 1 || level > last) {
    GetEngine().log.Warning("Player level " + std::to_string(level) + " has no energy cap; using the nearest one");
  }
  // With ten entries, level 0 uses index 0 and level 12 uses index 9.
  const int index = std::clamp(level, 1, last) - 1;
  maxEnergyCharge = maxEnergyChargeForLevel[static_cast<std::size_t>(index)];
  return maxEnergyCharge;
}

// Raises the level by at most one per call and keeps the surplus: with thresholds {100, 200},
// level 1 and 130 experience it takes 100, leaves 30 and gives level 2. If the surplus is enough
// for yet another level, that takes another call.
bool GameController::CheckForLevelUp() {
  int level = CurrentLevel();
  if (level >= static_cast<int>(experienceAmountForLevelUp.size())) {
    GetEngine().log.Info("Current level is maximum");
    return false;
  }
  if (level < 1) {
    GetEngine().log.Warning("Stored player level " + std::to_string(level) + " is below 1; read as 1");
    level = 1;
  }
  const int needed = experienceAmountForLevelUp[static_cast<std::size_t>(level - 1)];
  if (ExperienceAmount() < needed) return false;
  // The event is sent before the change and carries the level being left, 1 in the example above.
  GetEngine().GetAnalytics().LogEvent(analytics::kLevelUp,
                                      {{std::string(analytics::kParamLevel), static_cast<long long>(level)}});
  ExperienceAmount(-needed);
  CurrentLevel(level + 1);
  return true;
}

}  // namespace cw
