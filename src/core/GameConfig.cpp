/*
 * Loads the designer's data files into one GameConfig and rejects values that break its ranges and
 * rules. LoadGameConfig runs one reader per file; a reader refuses unknown keys, takes the fields
 * with their ranges and tests the rules that tie fields together. The readers report by throwing
 * DataError through DataFile, and the two public loaders turn that into an error text, so a caller
 * gets either a complete result or the first fault found. Heroes and modes are stored by index,
 * which makes the order of the name tables matter.
 */
#include "core/GameConfig.h"

#include <charconv>
#include <cstdlib>
#include <set>

#include "core/DataFile.h"
#include "core/FeatureString.h"
#include "core/HeroOwnership.h"

namespace cw {

namespace {

// Upper limit for counts and amounts. Sums of a few such values, as in ReadModes, stay far inside
// int.
constexpr int kBig = 1000000;

// The position in each table is the enum value: entry i is read into config.heroes[i] or
// config.modes[i], and i is cast to PlayerClass or GameMode. Reordering a table would give one
// class or mode the figures of another.
const char* const kClassNames[kPlayerClassCount] = {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"};
const char* const kModeNames[3] = {"Hard", "Medium", "Easy"};

// Decides in ReadHeroes whether abilityCount is required or forbidden.
bool HasAbility(PlayerClass c) {
  return c == PlayerClass::Mage || c == PlayerClass::Barbarian || c == PlayerClass::Knight;
}

void ReadHeroes(const DataFile& file, GameConfig& config) {
  file.OnlyKeys(file.Root(), "top level", {"heroes"});
  const auto& heroes = file.Object(file.Root(), "top level", "heroes");
  // This pass runs over what the file holds and catches names that are no class; the next one runs
  // over the classes and catches those the file leaves out.
  for (const auto& [name, value] : heroes.items()) {
    if (!PlayerClassFromName(name)) file.Fail("heroes", "unknown hero class \"" + name + "\"");
    if (!value.is_object()) file.Fail("heroes." + name, "must be an object");
  }
  for (int i = 0; i < kPlayerClassCount; ++i) {
    const std::string where = std::string("heroes.") + kClassNames[i];
    const auto& hero = file.Object(heroes, "heroes", kClassNames[i]);
    file.OnlyKeys(hero, where, {"movementRate", "damageRatio", "abilityCount", "specialDescription"});
    HeroFigures& figures = config.heroes[static_cast<std::size_t>(i)];
    // A hero at 3 or less is down, so full health must be at least 4.
    figures.movementRate = file.Int(hero, where, "movementRate", 4, 99);
    figures.damageRatio = file.Int(hero, where, "damageRatio", 0, 99);
    figures.specialDescription = file.String(hero, where, "specialDescription");
    // The key list above admits abilityCount for every class, so the class is tested here: a Mage
    // without it fails as a missing field, a Thief with it fails below. Where it is absent the
    // figure keeps its default of 0.
    if (HasAbility(static_cast<PlayerClass>(i))) {
      figures.abilityCount = file.Int(hero, where, "abilityCount", 0, kBig);
    } else if (hero.contains("abilityCount")) {
      file.Fail(where, "\"abilityCount\" has no meaning for this class");
    }
  }
}

void ReadModes(const DataFile& file, GameConfig& config) {
  file.OnlyKeys(file.Root(), "top level", {"modes"});
  const auto& modes = file.Object(file.Root(), "top level", "modes");
  for (const auto& [name, value] : modes.items()) {
    if (!GameModeFromName(name)) file.Fail("modes", "unknown mode \"" + name + "\"");
  }
  for (int i = 0; i < 3; ++i) {
    const std::string where = std::string("modes.") + kModeNames[i];
    const auto& mode = file.Object(modes, "modes", kModeNames[i]);
    file.OnlyKeys(mode, where,
                  {"tileCount", "removeWallsCount", "trapsCount", "bonusesCount", "coinsReward", "energyCost",
                   "experienceOnWin", "experienceOnLoss"});
    ModeDefaults& m = config.modes[static_cast<std::size_t>(i)];
    // Read first, since the limit on walls and the count of free tiles derive from it.
    m.tileCount = file.Int(mode, where, "tileCount", 4, 64);
    // For tileCount 4 the limit is 3 * 3 = 9, for 64 it is 63 * 63 = 3969.
    const int interior = (m.tileCount - 1) * (m.tileCount - 1);
    m.removeWallsCount = file.Int(mode, where, "removeWallsCount", 0, interior);
    m.trapsCount = file.Int(mode, where, "trapsCount", 0, kBig);
    m.bonusesCount = file.Int(mode, where, "bonusesCount", 0, kBig);
    m.coinsReward = file.Int(mode, where, "coinsReward", 0, kBig);
    m.energyCost = file.Int(mode, where, "energyCost", 0, kBig);
    m.experienceOnWin = file.Int(mode, where, "experienceOnWin", 0, kBig);
    m.experienceOnLoss = file.Int(mode, where, "experienceOnLoss", 0, kBig);
    // Easy adds one trap and one pickup of each kind; the start tile and the lair stay free.
    const int fixed = static_cast<GameMode>(i) == GameMode::Easy ? 8 : 0;
    // With tileCount 4, 16 - 2 = 14 tiles are free, so on Easy traps and bonuses may add up to 14
    // - 8 = 6, and on the other modes to 14.
    const int free = m.tileCount * m.tileCount - 2;
    if (m.trapsCount + m.bonusesCount + fixed > free) {
      file.Fail(where, std::to_string(m.trapsCount + m.bonusesCount + fixed) + " traps and pickups do not fit on " +
                           std::to_string(free) + " free tiles");
    }
  }
}

// Checks entry by entry so that an error can name the place, as in "maxEnergyChargeForLevel[2]".
// The range is tested on the JSON value before it is converted to int. An empty list is refused,
// so a list that comes back has an entry 0.
std::vector<int> IntList(const DataFile& file, const nlohmann::json& root, std::string_view key, int min) {
  std::vector<int> list;
  const auto& array = file.Array(root, "top level", key);
  for (std::size_t i = 0; i < array.size(); ++i) {
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    if (!array[i].is_number_integer()) file.Fail(where, "must be an integer, not " + array[i].dump());
    if (!IntInRange(array[i], min, kBig)) {
      file.Fail(where, array[i].dump() + " is outside " + std::to_string(min) + ".." + std::to_string(kBig));
    }
    list.push_back(array[i].get<int>());
  }
  if (list.empty()) file.Fail(key, "must not be empty");
  return list;
}

void ReadEconomy(const DataFile& file, GameConfig& config) {
  const auto& root = file.Root();
  file.OnlyKeys(root, "top level",
                {"experienceAmountForLevelUp", "maxEnergyChargeForLevel", "bonusForDay", "energyForTimeMultiplier",
                 "energyForTimeFrequency", "coinsForRewardedVideo", "bonusCoinsAfterWinForRewardedVideo",
                 "bonusCoinsAfterLoseForRewardedVideo", "energyForRewardedVideo"});
  EconomyConfig& e = config.economy;
  // The number of entries sets the highest player level: CheckForLevelUp stops once the level
  // reaches it.
  e.experienceAmountForLevelUp = IntList(file, root, "experienceAmountForLevelUp", 1);
  e.maxEnergyChargeForLevel = IntList(file, root, "maxEnergyChargeForLevel", 1);
  // Without this a player could reach a level that has no energy cap of its own. Extra caps are
  // accepted: 10 experience entries need 10 caps or more.
  if (e.maxEnergyChargeForLevel.size() < e.experienceAmountForLevelUp.size()) {
    file.Fail("maxEnergyChargeForLevel", "needs an entry for each of the " +
                                             std::to_string(e.experienceAmountForLevelUp.size()) + " player levels");
  }
  const auto& days = file.Array(root, "top level", "bonusForDay");
  if (days.size() != 7) file.Fail("bonusForDay", "must list 7 days, not " + std::to_string(days.size()));
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (!days[i].is_string()) file.Fail("bonusForDay[" + std::to_string(i) + "]", "must be a text");
    const auto text = days[i].get<std::string>();
    if (text.find(':') == std::string::npos) {
      file.Fail("bonusForDay[" + std::to_string(i) + "]", "\"" + text + "\" needs at least two fields (type:value)");
    }
    e.bonusForDay.push_back(text);
  }
  e.energyForTimeMultiplier = file.Int(root, "top level", "energyForTimeMultiplier", 1, kBig);
  e.energyForTimeFrequency = static_cast<float>(file.Number(root, "top level", "energyForTimeFrequency", 0.001, 1000));
  e.coinsForRewardedVideo = file.Int(root, "top level", "coinsForRewardedVideo", 0, kBig);
  e.bonusCoinsAfterWinForRewardedVideo = file.Int(root, "top level", "bonusCoinsAfterWinForRewardedVideo", 0, kBig);
  e.bonusCoinsAfterLoseForRewardedVideo = file.Int(root, "top level", "bonusCoinsAfterLoseForRewardedVideo", 0, kBig);
  e.energyForRewardedVideo = file.Int(root, "top level", "energyForRewardedVideo", 0, kBig);
}

// Each card holds a level file's keys and is checked by the same ranges, so a card that
// loads here also plays from a level file and a replay.
std::vector<LevelParameters> ReadLevels(const DataFile& file) {
  file.OnlyKeys(file.Root(), "top level", {"levels"});
  const auto& cards = file.Array(file.Root(), "top level", "levels");
  if (cards.empty()) file.Fail("levels", "must list at least level 1");
  std::vector<LevelParameters> levels;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    std::string where = "levels[" + std::to_string(i) + "]";
    const auto id = cards[i].find("levelID");  // end() for anything but an object
    if (id != cards[i].end()) where += " (levelID " + id->dump() + ")";
    Parsed<LevelParameters> level = ParseLevel(cards[i].dump());
    if (!level.value) {
      // An error that opens with "level: " would repeat what `where` already says, so the prefix
      // is cut.
      constexpr std::string_view kPrefix = "level: ";
      const std::string_view error = level.error;
      file.Fail(where, error.starts_with(kPrefix) ? error.substr(kPrefix.size()) : error);
    }
    // The unlock rule opens level N after a win of level N - 1: the list is that chain.
    const int expected = static_cast<int>(i) + 1;
    // The card at index 0 must carry levelID 1. A swap, a gap or a repeat fails at the first card
    // out of place.
    if (level.value->levelID != expected) {
      file.Fail(where, "\"levelID\" must be " + std::to_string(expected) +
                           ": the cards are numbered 1, 2, 3, ... in order, without gaps");
    }
    levels.push_back(*level.value);
  }
  return levels;
}

// The heroes panel sells every hero but the Warrior, the item tab the four items; the
// energy tab shows the number in each pack's id and has room for four packs.
std::vector<ShopProduct> ReadShop(const DataFile& file) {
  file.OnlyKeys(file.Root(), "top level", {"products"});
  const auto& products = file.Array(file.Root(), "top level", "products");
  std::vector<ShopProduct> shop;
  std::set<std::string> ids;
  int energyPacks = 0;
  for (std::size_t i = 0; i < products.size(); ++i) {
    // The place names only the position until the id is read; then the id is added, so later
    // errors show both.
    std::string where = "products[" + std::to_string(i) + "]";
    if (!products[i].is_object()) file.Fail(where, "must be an object");
    file.OnlyKeys(products[i], where, {"id", "priceInGold", "features"});
    ShopProduct product;
    product.productId = file.String(products[i], where, "id");
    where += " (" + product.productId + ")";
    if (!ids.insert(product.productId).second) file.Fail(where, "the id is listed twice");
    if (product.productId == "IAP_Hero_Warrior") file.Fail(where, "the Warrior is never for sale");
    product.priceInGold = file.Int(products[i], where, "priceInGold", 1, kBig);
    product.features = file.String(products[i], where, "features");
    const std::vector<std::string> entries = SplitFeatureList(product.features);
    if (entries.empty()) file.Fail(where, "\"features\" must grant something");
    // The entries are parsed only to test them; the grants are dropped and the product keeps the
    // text as written.
    for (const std::string& entry : entries) {
      const ParsedFeature parsed = ParseFeature(entry);
      if (!parsed.grant) file.Fail(where, "\"features\": " + parsed.error);
    }
    constexpr std::string_view kEnergy = "IAP_Energy_";
    if (std::string_view(product.productId).starts_with(kEnergy)) {
      const std::string_view number = std::string_view(product.productId).substr(kEnergy.size());
      int n = 0;
      const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
      // The whole rest of the id has to be a positive number: "IAP_Energy_50" gives 50, while a
      // bare "IAP_Energy_", a 0 or "50x" fails.
      if (ec != std::errc() || end != number.data() + number.size() || n <= 0) {
        file.Fail(where, "an energy pack's id ends in the energy it gives");
      }
      ++energyPacks;
    }
    shop.push_back(std::move(product));
  }
  std::vector<std::string> required;
  // Starts at 1 to leave out the Warrior at index 0, whose product is refused above.
  for (int c = 1; c < kPlayerClassCount; ++c) required.push_back(std::string("IAP_Hero_") + kClassNames[c]);
  for (int b = 1; b <= 4; ++b) required.push_back("IAP_Bonus_" + std::to_string(b));
  for (const std::string& id : required) {
    if (ids.count(id) == 0) file.Fail("products", "\"" + id + "\" is missing: the shop sells it");
  }
  // Runs after the check for missing products, so each hero's product is known to exist. The flag
  // is looked for in the text of the feature list, so other grants may stand beside it.
  for (int c = 1; c < kPlayerClassCount; ++c) {
    const std::string id = std::string("IAP_Hero_") + kClassNames[c];
    const std::string flag = HeroFeatureId(static_cast<PlayerClass>(c));
    for (const ShopProduct& p : shop) {
      if (p.productId == id && p.features.find(flag) == std::string::npos) {
        file.Fail("products (" + id + ")", "\"features\" must unlock " + flag);
      }
    }
  }
  if (energyPacks < 1 || energyPacks > 4) {
    file.Fail("products", "the energy tab holds 1 to 4 packs (IAP_Energy_<n>), not " + std::to_string(energyPacks));
  }
  return shop;
}

}  // namespace

// Stops at the first fault, so the files after it are not read. The configuration is filled in a
// local variable and moved into the result only at the end, which keeps a half-read one from
// getting out.
GameConfigResult LoadGameConfig(const std::string& dataDir) {
  GameConfigResult result;
  try {
    GameConfig config;
    // Kept in a variable, unlike the other files, because its hash is needed after reading.
    const DataFile heroes = DataFile::Load(dataDir + "/heroes.json");
    ReadHeroes(heroes, config);
    ReadModes(DataFile::Load(dataDir + "/modes.json"), config);
    ReadEconomy(DataFile::Load(dataDir + "/economy.json"), config);
    config.levels = ReadLevels(DataFile::Load(dataDir + "/levels.json"));
    config.shop = ReadShop(DataFile::Load(dataDir + "/shop.json"));
    // A run's rules read the hero figures; levels travel inside the replay itself.
    config.runDataHash = heroes.Hash();
    config.dataDir = dataDir;
    result.config = std::move(config);
  } catch (const DataError& e) {
    result.error = e.what();
  }
  return result;
}

Parsed<std::vector<LevelParameters>> LoadLevelList(const std::string& path) {
  try {
    return {ReadLevels(DataFile::Load(path)), {}};
  } catch (const DataError& e) {
    return {std::nullopt, e.what()};
  }
}

std::string DefaultDataDir() {
  // A variable set to an empty text counts as unset; otherwise the paths would start at the root,
  // as in "/heroes.json".
  if (const char* env = std::getenv("CRYPTWAKE_DATA"); env != nullptr && *env != '\0') return env;
  return CW_DATA_DIR;
}

}  // namespace cw
