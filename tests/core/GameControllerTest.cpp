/*
 * Checks the game state object and the loader of the data files inside the test process, without
 * launching the game. The fixture supplies an engine, the shipped config and one controller that
 * has been given it; tests that need preferences stored before the controller exists build engines
 * of their own. Time is moved on with RunTicks, so the delayed scene change is checked to within a
 * tick or two. The config tests load the shipped files as they are, then a temporary copy with one
 * file damaged at a time, and look for the expected words in the error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "CoreFixture.h"

namespace cw {
namespace {

using GameControllerTest = test::CoreFixture;

// Class, index, name and movement rate must agree between the controller, the record and the
// config for the six classes listed. A class added to the enum is covered only once it is added to
// the list too.
TEST_F(GameControllerTest, RosterAndClassLookups) {
  EXPECT_EQ(GameController::Instance(), game);
  const PlayerClass classes[] = {PlayerClass::Warrior,   PlayerClass::Mage,   PlayerClass::Ranger,
                                 PlayerClass::Barbarian, PlayerClass::Knight, PlayerClass::Thief};
  for (PlayerClass c : classes) {
    const Character& record = game->GetCharacterByPlayerClass(c);
    EXPECT_EQ(record.GetPlayerClass(), c);
    EXPECT_EQ(record.ClassIndex(), static_cast<int>(c));
    EXPECT_EQ(record.Name(), GameController::PlayerClassToString(static_cast<int>(c)));
    EXPECT_EQ(record.MovementRate(), config.Hero(c).movementRate);
  }
  // The records must carry the counts held in the controller's fields; the Warrior has no such
  // count and reports 0.
  EXPECT_EQ(game->mage.SpecialAbilityParameter(), game->mageAbilityCount);
  EXPECT_EQ(game->knight.SpecialAbilityParameter(), game->knightAbilityCount);
  EXPECT_EQ(game->warrior.SpecialAbilityParameter(), 0);
  // Addresses are compared, so a value outside the enum must give the Warrior's own record and not
  // an equal copy.
  EXPECT_EQ(&game->GetCharacterByPlayerClass(static_cast<PlayerClass>(9)), &game->warrior);
  // The name lookup falls back the same way: 6 and -1 give Warrior, as 0 does.
  for (int outside : {0, 6, -1}) EXPECT_EQ(GameController::PlayerClassToString(outside), "Warrior");
}

TEST_F(GameControllerTest, SetGameLevelCopiesEveryArgumentInItsOrder) {
  // After the level and the mode come the distinct numbers 1 to 19, so two arguments stored in
  // each other's place cannot go unnoticed.
  game->SetGameLevel(0, GameMode::Medium, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(engine.Prefs().GetInt("currentLevelID", -1), 0);  // written even for level 0
  EXPECT_EQ(game->currentMode, GameMode::Medium);
  // Must stay in the order of the parameters, where experience on loss comes before experience on
  // win.
  const int fields[] = {
      game->currentModeRemoveWallsCount, game->currentModeTileCount,     game->currentModeTrapsCount,
      game->currentModePortalCount,      game->currentModePoisonCount,   game->currentModeWebCount,
      game->currentModePikeCount,        game->currentModeAntidoteCount, game->currentModePotionCount,
      game->currentModeTorchCount,       game->currentModeScrollCount,   game->currentCoinsCount,
      game->currentModeBonusesCount,     game->currentModeGhostSpeed,    game->currentModeGhostDamage,
      game->currentModeCoinsReward,      game->currentModeEnergyCost,    game->currentModeExperienceOnLoss,
      game->currentModeExperienceOnWin};
  // Level and mode are arguments 1 and 2, so index i is argument i + 3. At i = 13 the ghost speed
  // must be 14, the 16th argument.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(fields[i], i + 1) << "argument " << i + 3;
}

TEST_F(GameControllerTest, ModeTogglesUseTheModeDefaultsAndOnlyEasyAddsFixedKinds) {
  // Easy has to go first: it leaves the eight fixed kinds at 1, so the zeros after Hard show that
  // the toggle resets them and does not merely leave them alone.
  game->SetGameModeToEasy();
  const ModeDefaults& easy = config.Mode(GameMode::Easy);
  EXPECT_EQ(game->currentMode, GameMode::Easy);
  EXPECT_EQ(game->currentModeTileCount, easy.tileCount);
  EXPECT_EQ(game->currentModeTrapsCount, easy.trapsCount);
  EXPECT_EQ(game->currentModeExperienceOnLoss, easy.experienceOnLoss);
  for (int n : {game->currentModePortalCount, game->currentModePoisonCount, game->currentModeWebCount,
                game->currentModePikeCount, game->currentModeAntidoteCount, game->currentModePotionCount,
                game->currentModeTorchCount, game->currentModeScrollCount}) {
    EXPECT_EQ(n, 1);
  }
  EXPECT_EQ(game->currentModeGhostSpeed, 1);
  EXPECT_EQ(game->currentCoinsCount, 0);

  // Called for two modes from the same lines, so the mode's name in the message is what tells
  // their failures apart.
  auto expectNoFixedKinds = [&](const char* mode) {
    EXPECT_EQ(game->currentModeLevelID, 0) << mode;
    EXPECT_EQ(game->currentModePortalCount + game->currentModePoisonCount + game->currentModeWebCount +
                  game->currentModePikeCount + game->currentModeAntidoteCount + game->currentModePotionCount +
                  game->currentModeTorchCount + game->currentModeScrollCount,
              0)
        << mode;
  };
  game->SetGameModeToHard();
  expectNoFixedKinds("Hard");
  EXPECT_EQ(game->currentModeTileCount, config.Mode(GameMode::Hard).tileCount);
  game->SetGameModeToMedium();
  expectNoFixedKinds("Medium");
  EXPECT_EQ(game->currentModeTileCount, config.Mode(GameMode::Medium).tileCount);
}

TEST(GameControllerCreationTest, QualitySecondCopyAndDeletePrefs) {
  struct Case {
    const char* stored;
    Quality expected;
  };
  // The stored text is matched exactly, case included: "low" gives low quality, while "Low" and a
  // missing preference both give high. A null here means that nothing is stored.
  for (const Case& c : {Case{"low", Quality::low}, Case{"Low", Quality::high}, Case{"high", Quality::high},
                        Case{nullptr, Quality::high}}) {
    Engine engine;
    // Has to come before Add: the quality is already set when Add returns, as the check right
    // after it shows.
    if (c.stored != nullptr) engine.Prefs().SetString("QualitySettings", c.stored);
    GameController& g = engine.CreateNode("gc").Add<GameController>();
    EXPECT_EQ(g.currentQuality, c.expected) << (c.stored ? c.stored : "(none)");
  }

  Engine engine;
  engine.Prefs().SetString("coinsCount", "5,5");
  GameController& first = engine.CreateNode("gc").Add<GameController>();
  Node& second = engine.CreateNode("gc2");
  // The second controller takes its own node down while it is being added, so the reference Add
  // returns is not kept. The first stays the instance, and the stored coins remain because
  // deletePrefs was not set.
  second.Add<GameController>();
  EXPECT_FALSE(second.IsAlive());
  EXPECT_EQ(GameController::Instance(), &first);
  EXPECT_TRUE(engine.Prefs().HasKey("coinsCount"));

  Engine wiped;
  wiped.Prefs().SetString("coinsCount", "5,5");
  // The flag is set in a scene's builder because Add on its own, as used above, has done its
  // start-up work by the time it returns, and the flag would come too late to wipe anything.
  wiped.RegisterScene("Loader", [](Engine& e) { e.CreateNode("gc").Add<GameController>().deletePrefs = true; });
  wiped.LoadSceneNow("Loader");  // fields are set before Awake, as the layout does
  EXPECT_FALSE(wiped.Prefs().HasKey("coinsCount"));
}

TEST_F(GameControllerTest, DelayedLoaderWaitsAndDropsASecondRequest) {
  std::vector<std::string> built;
  for (const char* name : {"MainMenu", "PresceneLoader"}) {
    // The builders run later, inside RunTicks, when the loop is over, so name is captured by
    // value; built is shared by reference to collect the scenes in order.
    engine.RegisterScene(name, [&built, name](Engine&) { built.emplace_back(name); });
  }
  // The second request asks for no delay at all, so if it replaced the first or ran beside it, its
  // scene would be built long before the 1.5 s are up.
  game->OpenSelectedLevel(1.5, "MainMenu");
  game->OpenSelectedLevel(0.0, "PresceneLoader");  // same frame: dropped
  // At 60 ticks a second, 0.1 s is 6 ticks and 1.5 s is 90, so the scene is due around tick 96: 95
  // ticks stop short of it and the 2 below go past it.
  engine.RunTicks(6 + 89);                         // 0.1 s, then just short of 1.5 s
  EXPECT_TRUE(built.empty());
  EXPECT_TRUE(game->IsSceneLoading());
  engine.RunTicks(2);
  // Comparing the whole list shows both that MainMenu was built once and that the dropped scene
  // never was.
  EXPECT_EQ(built, std::vector<std::string>{"MainMenu"});
  // The loading flag is read one tick after the scene is built, to leave the loader time to
  // finish.
  engine.RunTicks(1);
  EXPECT_FALSE(game->IsSceneLoading());
  EXPECT_EQ(GameController::Instance(), game);  // it survives the change

  game->OpenSelectedLevel(0.1, "PresceneLoader");  // a later request goes through
  // A delay of 0.1 s is 6 ticks, and 12 with the same 0.1 s in front of it, so 20 leave some room.
  engine.RunTicks(20);
  EXPECT_EQ(built.back(), "PresceneLoader");
}

TEST(GameConfigTest, ShippedDataLoadsAndFaultsNameTheFile) {
  auto shipped = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(shipped.config) << shipped.error;
  // Fatal, because back() needs a level to return and the cases below patch the card at index 59.
  ASSERT_EQ(shipped.config->levels.size(), 60U);
  EXPECT_EQ(shipped.config->levels.back().levelID, 60);

  // The checks after this point do not end the test when they fail, so the folder is still removed
  // at the end.
  const auto dir = std::filesystem::temp_directory_path() / ("cw-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const char* const files[] = {"heroes.json", "modes.json", "economy.json", "levels.json", "shop.json"};
  const auto copyShipped = [&] {
    for (const char* f : files) {
      std::filesystem::copy_file(std::filesystem::path(DefaultDataDir()) / f, dir / f,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  };
  copyShipped();
  // Replaces the whole file, and the unnamed stream closes at the end of the statement, so the
  // loader reads the complete text.
  auto write = [&](const char* file, const std::string& text) { std::ofstream(dir / file) << text; };
  struct Case {
    const char* file;
    std::string text;
    std::string expected;
  };
  // The shipped level list with card `index` changed by a JSON merge patch (null removes a key).
  const auto shippedLevels =
      nlohmann::json::parse(std::ifstream(std::filesystem::path(DefaultDataDir()) / "levels.json"), nullptr, true,
                            /*ignore_comments=*/true);
  // Patches a copy, so changes do not pile up from case to case. The index starts at 0 and the
  // levels at 1: levels(59, ...) changes level 60.
  const auto levels = [&](std::size_t index, const nlohmann::json& patch) {
    nlohmann::json list = shippedLevels;
    list["levels"][index].merge_patch(patch);
    return list.dump();
  };
  const auto shippedShop = nlohmann::json::parse(std::ifstream(std::filesystem::path(DefaultDataDir()) / "shop.json"),
                                                 nullptr, true, /*ignore_comments=*/true);
  // The same for the products, which the errors name by index and by id, so a change in the order
  // of the shipped shop means new indexes in the cases below.
  const auto shop = [&](std::size_t index, const nlohmann::json& patch) {
    nlohmann::json list = shippedShop;
    list["products"][index].merge_patch(patch);
    return list.dump();
  };
  // A complete Hard entry that ends in a comma. Each case adds its own Medium and the closing
  // braces, so the fault found has to be the one in Medium.
  const std::string modesOk =
      std::string(R"({"modes":{"Hard":)") +
      R"({"tileCount":8,"removeWallsCount":1,"trapsCount":1,"bonusesCount":1,"coinsReward":1,"energyCost":1,"experienceOnWin":1,"experienceOnLoss":1},)";
  // Each expected text is a part of the message, so it can stop before wording that does not
  // matter. Number cases mostly sit just past a limit, such as 3 for 4..99 or 17 for 0..16. In the
  // case of the sum, 10 coins and 14 potions pass their own ranges, and it is their total of 24
  // that is refused.
  const Case cases[] = {
      {"heroes.json", "{ \"heroes\": { ", "not valid JSON"},
      {"heroes.json", R"({"heroes":{"Warrior":{"movementRate":3,"damageRatio":1,"specialDescription":"x"}}})",
       "movementRate\" is 3, outside 4..99"},
      {"heroes.json", R"({"heroes":{"Paladin":{}}})", "unknown hero class \"Paladin\""},
      {"modes.json", modesOk + R"("Medium":{}}})", "modes.Medium: missing field \"tileCount\""},
      {"economy.json", R"({"experienceAmountForLevelUp":[10,"x"]})", "experienceAmountForLevelUp[1]"},
      // A misspelt key would be ignored and its field silently take another value.
      {"heroes.json", R"({"heroes":{"Warrior":{"movementRate":9,"damageRatio":1,"specialDescription":"x","speed":2}}})",
       "heroes.Warrior: unknown key \"speed\""},
      {"heroes.json", R"({"heroes":{},"villains":{}})", "top level: unknown key \"villains\""},
      {"modes.json", modesOk + R"("Medium":{"tilecount":8}}})", "modes.Medium: unknown key \"tilecount\""},
      {"economy.json", R"({"energyForRewardVideo":5})", "top level: unknown key \"energyForRewardVideo\""},
      // Integers past 2^63 are reported as written, not wrapped.
      {"heroes.json", R"({"heroes":{"Warrior":{"movementRate":18446744073709551615}}})",
       "\"movementRate\" is 18446744073709551615, outside 4..99"},
      {"economy.json", R"({"experienceAmountForLevelUp":[9223372036854775808]})",
       "experienceAmountForLevelUp[0]: 9223372036854775808 is outside 1..1000000"},
      // A bad card names its place, its level and the field, with the range a level file has.
      {"levels.json", levels(1, {{"webCount", 30}}),
       R"(levels[1] (levelID 2): "webCount" must be in 0..23 on a board of side 5, got 30)"},
      {"levels.json", levels(59, {{"ghostDamage", 11}}), R"(levels[59] (levelID 60): "ghostDamage" must be in 0..10)"},
      {"levels.json", levels(2, {{"removeWallsCount", 17}}),
       R"(levels[2] (levelID 3): "removeWallsCount" must be in 0..16 on a board of side 5, got 17)"},
      {"levels.json", levels(0, {{"coinsCount", 10}, {"potionCount", 14}}),
       "levels[0] (levelID 1): trapsCount, portalCount, poisonCount, webCount, pikeCount, antidoteCount, "
       "potionCount, torchCount, scrollCount, coinsCount and bonusesCount add up to 24 on a board of side 5"},
      {"levels.json", levels(4, {{"gameMode", "Nightmare"}}), R"(levels[4] (levelID 5): "gameMode" must be)"},
      {"levels.json", levels(6, {{"energyCost", nullptr}}), R"(levels[6] (levelID 7): missing "energyCost")"},
      {"levels.json", levels(6, {{"energycost", 3}}), R"(levels[6] (levelID 7): unknown key "energycost")"},
      // Numbered 1, 2, 3, ... : a gap, a repeat or the tutorial's 0 would break the unlock chain.
      {"levels.json", levels(1, {{"levelID", 3}}), R"(levels[1] (levelID 3): "levelID" must be 2: the cards are)"},
      {"levels.json", levels(0, {{"levelID", 0}}), R"(levels[0] (levelID 0): "levelID" must be 1)"},
      {"levels.json", R"({"levels":[7]})", "levels[0]: not a JSON object"},
      {"levels.json", R"({"levels":[]})", "levels: must list at least level 1"},
      {"levels.json", R"({"cards":[]})", "top level: unknown key \"cards\""},
      // The shop: every grant must parse, and the panels find what they sell.
      {"shop.json", shop(2, {{"features", "Energy:five"}}),
       R"(products[2] (IAP_Hero_Barbarian): "features": ERROR : five is not a whole number)"},
      {"shop.json", shop(9, {{"features", "Bonus:1, Gold:5"}}),
       "products[9] (IAP_Bonus_1): \"features\": Unknown feature id:Gold"},
      {"shop.json", shop(9, {{"features", " "}}), "products[9] (IAP_Bonus_1): \"features\" must grant something"},
      {"shop.json", shop(0, {{"features", "Hero_Thief:Ever"}}),
       "products (IAP_Hero_Mage): \"features\" must unlock Hero_Mage"},
      {"shop.json", shop(12, {{"id", "IAP_Bonus_3"}}), "products[12] (IAP_Bonus_3): the id is listed twice"},
      {"shop.json", shop(12, {{"id", "IAP_Bonus_5"}}), R"("IAP_Bonus_4" is missing: the shop sells it)"},
      {"shop.json", shop(5, {{"id", "IAP_Energy_"}}), "an energy pack's id ends in the energy it gives"},
      {"shop.json", shop(0, {{"id", "IAP_Hero_Warrior"}}), "the Warrior is never for sale"},
      {"shop.json", shop(5, {{"priceInGold", 0}}), R"("priceInGold" is 0, outside 1..1000000)"},
  };
  for (const Case& c : cases) {
    // Puts back what the previous case damaged; otherwise its error could be reported in place of
    // this one.
    copyShipped();
    write(c.file, c.text);
    auto result = LoadGameConfig(dir.string());
    EXPECT_FALSE(result.config) << c.text;
    EXPECT_NE(result.error.find(c.file), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
  }
  std::filesystem::remove(dir / "economy.json");
  EXPECT_NE(LoadGameConfig(dir.string()).error.find("economy.json: cannot be read"), std::string::npos);
  // A directory exists under the right name but cannot be read as a file, so it has a message of
  // its own, apart from the one for a missing file.
  std::filesystem::create_directory(dir / "economy.json");
  EXPECT_NE(LoadGameConfig(dir.string()).error.find("economy.json: is a directory"), std::string::npos);
  // The directory has to go first, because copy_file cannot overwrite a directory with a file.
  std::filesystem::remove(dir / "economy.json");
  // Restores the full set, so that levels.json is the one thing wrong in the last check.
  copyShipped();
  std::filesystem::remove(dir / "levels.json");
  EXPECT_NE(LoadGameConfig(dir.string()).error.find("levels.json: cannot be read"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// The menu opens the torch, scroll and antidote for sale after the first win of levels 7, 10 and 13: each of
// those levels brings the danger its item answers, with one on the board. A trap of random kind may be any
// danger, so none comes before all four are known.
TEST(GameConfigTest, ShippedLevelsIntroduceEachDangerWithItsItem) {
  auto shipped = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(shipped.config) << shipped.error;
  const std::vector<LevelParameters>& levels = shipped.config->levels;
  // Gives the levelID of the first level that fits, or 0 if none does. Levels start at 1, so 0
  // cannot be mistaken for one, and it fails the comparisons below.
  const auto first = [&](auto fits) {
    const auto it = std::find_if(levels.begin(), levels.end(), fits);
    return it == levels.end() ? 0 : it->levelID;
  };
  // Pointers to members let one loop read a different count for each danger.
  struct Danger {
    const char* name;
    int LevelParameters::*trap;
    int LevelParameters::*item;
    int level;  // 0: no item answers it
  };
  // The rows stand in the order in which the dangers must appear, and the loop relies on it:
  // sorting them another way would make it fail.
  const Danger dangers[] = {{"pikes", &LevelParameters::pikeCount, nullptr, 0},
                            {"webs", &LevelParameters::webCount, &LevelParameters::torchCount, 7},
                            {"portals", &LevelParameters::portalCount, &LevelParameters::scrollCount, 10},
                            {"poison", &LevelParameters::poisonCount, &LevelParameters::antidoteCount, 13}};
  int lastIntroduced = 0;
  for (const Danger& d : dangers) {
    const int introduced = first([&](const LevelParameters& l) { return l.*d.trap > 0; });
    // Each danger must start at a later level than the one before. Pikes are compared with 0, so
    // they must appear somewhere, and before the webs at level 7.
    EXPECT_GT(introduced, lastIntroduced) << d.name << " come one at a time, in this order";
    lastIntroduced = introduced;
    if (d.item == nullptr) continue;
    EXPECT_EQ(introduced, d.level) << d.name;
    // Levels are numbered from 1 without gaps, so level 7 is at index 6.
    EXPECT_GT(levels[static_cast<std::size_t>(d.level) - 1].*d.item, 0) << d.name;
  }
  // Here lastIntroduced is the level that brought the poison, the last row, so traps of random
  // kind must start after it. If no level had any, first would give 0 and the check would fail.
  EXPECT_GT(first([](const LevelParameters& l) { return l.trapsCount > 0; }), lastIntroduced);
}

}  // namespace
}  // namespace cw
