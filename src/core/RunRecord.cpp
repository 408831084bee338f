/*
 * Turns levels, scripted inputs, profile keys and whole replays into JSON text and back. A replay
 * is one header line followed by one input per line; the header is parsed first because its
 * tileCount bounds the taps that follow. Parsing helpers throw Fault, the callers around them
 * prefix where it happened, and Guard turns it into an error result at the public parsers. The
 * table kLevelCounts drives the key check, the range checks and the writing of a level, so the two
 * directions stay in step.
 */
#include "core/RunRecord.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <type_traits>
#include <utility>

#include "core/GameController.h"

namespace cw {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Passing both limits to IntValue means that the only bound is int itself, which also selects its
// "does not fit an int" message.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// "closeInfoPanel" closes the topmost hint panel (the second tutorial waits for one).
constexpr std::array<std::string_view, 4> kButtons{"skip", "speedUp", "speedDown", "closeInfoPanel"};
constexpr std::array<std::string_view, 4> kItems{"potion", "antidote", "scroll", "torch"};
// HeaderFromJson refuses any other key, so a key added to HeaderToJson must be added here or
// written replays no longer read back.
constexpr std::array<std::string_view, 7> kHeaderKeys{"seed", "level", "hero", "items", "keys", "version", "dataHash"};

// What a playable board allows, given its side n.
struct LevelRange {
  std::string_view name;
  // A pointer to member lets one loop read, check and write every count.
  int LevelParameters::*field;
  int min;
  // The upper bound is a function of the side, so it can only be evaluated once tileCount is
  // known; fixed limits ignore n.
  int (*max)(int n);
  // Only decides whether an error message adds the board's side; the check itself is the same
  // either way.
  bool dependsOnBoard;
};

constexpr int kMaxLevelID = 10000;
constexpr int kMaxGhostDamage = 10;
constexpr int kMaxAmount = 1000000;  // rewards, costs and experience

// An n by n board has 2n(n-1) inner walls, and a maze joining all tiles opens n² - 1 of them. For
// n = 4 that is 24 - 15 = 9, which equals 3 * 3.
constexpr int InteriorWalls(int n) { return (n - 1) * (n - 1); }  // what a carved maze has left to knock down
// On a board of side 4 this leaves 16 - 2 = 14 tiles.
constexpr int FreeTiles(int n) { return n * n - 2; }              // the start tile and the lair stay free

// Every level key after "gameMode", in argument order. The things placed on the board are each
// bounded by its free tiles here and checked together below.
constexpr std::array<LevelRange, 19> kLevelCounts{{
    {"removeWallsCount", &LevelParameters::removeWallsCount, 0, InteriorWalls, true},
    {"tileCount", &LevelParameters::tileCount, kMinTileCount, [](int) { return kMaxTileCount; }, false},
    {"trapsCount", &LevelParameters::trapsCount, 0, FreeTiles, true},
    {"portalCount", &LevelParameters::portalCount, 0, FreeTiles, true},
    {"poisonCount", &LevelParameters::poisonCount, 0, FreeTiles, true},
    {"webCount", &LevelParameters::webCount, 0, FreeTiles, true},
    {"pikeCount", &LevelParameters::pikeCount, 0, FreeTiles, true},
    {"antidoteCount", &LevelParameters::antidoteCount, 0, FreeTiles, true},
    {"potionCount", &LevelParameters::potionCount, 0, FreeTiles, true},
    {"torchCount", &LevelParameters::torchCount, 0, FreeTiles, true},
    {"scrollCount", &LevelParameters::scrollCount, 0, FreeTiles, true},
    {"coinsCount", &LevelParameters::coinsCount, 0, FreeTiles, true},
    {"bonusesCount", &LevelParameters::bonusesCount, 0, FreeTiles, true},
    {"ghostSpeed", &LevelParameters::ghostSpeed, 0, [](int n) { return 2 * n; }, true},
    {"ghostDamage", &LevelParameters::ghostDamage, 0, [](int) { return kMaxGhostDamage; }, false},
    {"coinsReward", &LevelParameters::coinsReward, 0, [](int) { return kMaxAmount; }, false},
    {"energyCost", &LevelParameters::energyCost, 0, [](int) { return kMaxAmount; }, false},
    {"experienceOnLoss", &LevelParameters::experienceOnLoss, 0, [](int) { return kMaxAmount; }, false},
    {"experienceOnWin", &LevelParameters::experienceOnWin, 0, [](int) { return kMaxAmount; }, false},
}};
// These are row indices into kLevelCounts, both inclusive. Adding, removing or moving a row there
// means adjusting them, or the sum in LevelFromJson counts the wrong fields.
constexpr std::size_t kFirstPlaced = 2;  // trapsCount .. bonusesCount
constexpr std::size_t kLastPlaced = 12;

// Raised inside this file only; the public functions turn it into Parsed::error.
struct Fault {
  std::string message;
};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Never throws on text that is not UTF-8, so writers and messages cannot fail on odd strings.
template <class J>
std::string Dump(const J& j) {
  // The indent of -1 puts everything on one line, and line breaks inside strings are escaped. The
  // line-by-line format of replays and inputs depends on that.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Going through JSON escapes quotes and control characters, so a strange key cannot break up the
// message that names it.
std::string Quote(std::string_view text) { return Dump(Json(std::string(text))); }

// Runs `body`, prefixing any fault it raises with `prefix`.
template <class F>
auto Prefixed(std::string_view prefix, F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (Fault& fault) {
    fault.message.insert(0, prefix);
    throw;
  }
}

// The result type follows from what the body returns. On success the error text is empty; on
// failure the value is nullopt.
template <class F>
auto Guard(F&& body) -> Parsed<std::decay_t<decltype(body())>> {
  try {
    return {body(), {}};
  } catch (const Fault& fault) {
    return {std::nullopt, fault.message};
  } catch (const std::exception& e) {
    // Reached by exceptions other than Fault, for instance a failed allocation or a type error
    // from the JSON library.
    return {std::nullopt, std::string("internal error: ") + e.what()};
  } catch (...) {
    return {std::nullopt, "internal error"};
  }
}

// nlohmann's text without its exception id; a single line drops the line, which is always 1 there.
std::string SyntaxMessage(const Json::parse_error& error, bool singleLine) {
  std::string text = error.what();
  if (const auto id = text.find("] "); text.starts_with("[json.exception") && id != std::string::npos) {
    text.erase(0, id + 2);
  }
  constexpr std::string_view kAt = "parse error at ";
  const auto colon = text.find(": ");
  // A message of another shape is passed on whole instead of being cut at the wrong place.
  if (!text.starts_with(kAt) || colon == std::string::npos) return "bad JSON: " + text;
  std::string where = text.substr(kAt.size(), colon - kAt.size());
  if (const auto column = where.find("column "); singleLine && column != std::string::npos) where.erase(0, column);
  return "bad JSON at " + where + text.substr(colon);
}

// nlohmann keeps the last of repeated keys silently; a record that repeats one is malformed.
Json ParseJson(std::string_view text, bool singleLine) {
  // One set of seen keys for each object still open, innermost last. The same key may therefore
  // appear in a header and in its nested level without counting as repeated.
  std::vector<std::set<std::string>> openObjects;
  std::string duplicate;
  const Json::parser_callback_t track = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      openObjects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      openObjects.pop_back();
    } else if (event == Json::parse_event_t::key && !openObjects.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      // insert reports false for a key already in the set. Only the first repeat is kept, so the
      // message names the earliest one.
      if (!openObjects.back().insert(key).second && duplicate.empty()) duplicate = key;
    }
    // Returning true keeps the value; false would make the parser drop it from the result.
    return true;
  };
  Json j;
  try {
    j = Json::parse(text.begin(), text.end(), track);
  } catch (const Json::parse_error& error) {
    throw Fault{SyntaxMessage(error, singleLine)};
  }
  // Checked after parsing, so a syntax error is reported ahead of a repeated key. {"a":1,"a":2}
  // fails here with duplicate key "a".
  if (!duplicate.empty()) throw Fault{"duplicate key " + Quote(duplicate)};
  return j;
}

// The returned reference points into `object`, which must outlive its use.
const Json& Required(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) throw Fault{"missing " + Quote(key)};
  return *it;
}

// `where` qualifies the range when it depends on something else (" on a board of side 4").
int IntValue(const Json& j, std::string_view name, int min, int max, std::string_view where = "") {
  // The test goes by how the number is written: 4 passes, while 4.0 is a floating-point value and
  // is refused.
  if (!j.is_number_integer()) throw Fault{Quote(name) + " must be an integer, got " + Dump(j)};
  // Unsigned values above the int64 maximum would turn negative when read as int64:
  // 18446744073709551615 would become -1 and could pass a range that includes it. They are clamped
  // to the int64 maximum instead, which is beyond every int range, and the message still prints
  // the number as given.
  const bool beyondInt64 = j.is_number_unsigned() && j.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max();
  const std::int64_t value = beyondInt64 ? std::numeric_limits<std::int64_t>::max() : j.get<std::int64_t>();
  if (value >= min && value <= max) return static_cast<int>(value);
  if (min == kIntMin && max == kIntMax) throw Fault{Quote(name) + " does not fit an int, got " + Dump(j)};
  throw Fault{Quote(name) + " must be in " + std::to_string(min) + ".." + std::to_string(max) + std::string(where) +
              ", got " + Dump(j)};
}

// The parser stores plain non-negative literals as unsigned and those with a minus sign as signed,
// so the second test is what admits -0.
bool IsNonNegativeInteger(const Json& j) {
  return j.is_number_unsigned() || (j.is_number_integer() && j.get<std::int64_t>() >= 0);
}

// The carriage return counts as blank, so empty lines of a file with CRLF endings are skipped as
// well.
bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// Walks text line by line, keeping the file's line numbers.
class Lines {
 public:
  // Starts one below firstLine because NextNonBlank counts a line before it reports it.
  Lines(std::string_view text, int firstLine) : text_(text), number_(firstLine - 1) {}

  // The next line that is not blank, or false at the end of the text.
  bool NextNonBlank(std::string_view& line, int& number) {
    while (start_ <= text_.size()) {
      // Without a further line break, find returns npos and min turns that into the end of the
      // text, so a last line without a break is still read.
      const std::size_t end = std::min(text_.find('\n', start_), text_.size());
      line = text_.substr(start_, end - start_);
      // After the last line this is size() + 1, which ends the loop.
      start_ = end + 1;
      ++number_;
      if (!IsBlank(line)) {
        number = number_;
        return true;
      }
    }
    return false;
  }

  // The guard is needed because start_ may be one past the size, where substr throws.
  std::string_view Rest() const { return start_ < text_.size() ? text_.substr(start_) : std::string_view{}; }
  int NextNumber() const { return number_ + 1; }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  int number_;
};

// Accepts exactly the 21 level keys, all of them required, so a level never silently falls back to
// a default.
LevelParameters LevelFromJson(const Json& j) {
  if (!j.is_object()) throw Fault{"not a JSON object"};
  // Unknown keys are looked for before the required ones, so a misspelt key is reported by its own
  // name and not as a missing key.
  for (const auto& entry : j.items()) {
    const std::string& key = entry.key();
    const bool known =
        key == "levelID" || key == "gameMode" ||
        std::any_of(kLevelCounts.begin(), kLevelCounts.end(), [&](const LevelRange& k) { return k.name == key; });
    if (!known) throw Fault{"unknown key " + Quote(key)};
  }
  LevelParameters level;
  level.levelID = IntValue(Required(j, "levelID"), "levelID", 0, kMaxLevelID);
  const Json& mode = Required(j, "gameMode");
  const auto gameMode = mode.is_string() ? GameModeFromName(mode.get_ref<const std::string&>()) : std::nullopt;
  if (!gameMode) throw Fault{R"("gameMode" must be "Hard", "Medium" or "Easy", got )" + Dump(mode)};
  level.gameMode = *gameMode;
  // The board's side bounds most of the others.
  const int n = IntValue(Required(j, "tileCount"), "tileCount", kMinTileCount, kMaxTileCount);
  const std::string board = " on a board of side " + std::to_string(n);
  // tileCount passes through here a second time; this pass is the one that stores it in the level.
  for (const LevelRange& k : kLevelCounts) {
    level.*k.field = IntValue(Required(j, k.name), k.name, k.min, k.max(n), k.dependsOnBoard ? board : "");
  }
  int placed = 0;
  std::string names;
  for (std::size_t i = kFirstPlaced; i <= kLastPlaced; ++i) {
    // Each count has already passed its own limit, but together they may still not fit. On side 4,
    // 10 traps and 5 coins are each below 14 yet add up to 15, which is refused.
    placed += level.*kLevelCounts[i].field;
    if (!names.empty()) names += i == kLastPlaced ? " and " : ", ";
    names += kLevelCounts[i].name;
  }
  if (placed > FreeTiles(n)) {
    throw Fault{names + " add up to " + std::to_string(placed) + board + ", which has room for " +
                std::to_string(FreeTiles(n)) + " (tileCount² - 2: the start tile and the lair stay free)"};
  }
  return level;
}

// The ordered JSON type keeps insertion order, so the text follows the table: levelID, gameMode,
// then the 19 counts.
OrderedJson LevelToJson(const LevelParameters& level) {
  OrderedJson j;
  j["levelID"] = level.levelID;
  j["gameMode"] = GameModeName(level.gameMode);
  for (const LevelRange& k : kLevelCounts) j[std::string(k.name)] = level.*k.field;
  return j;
}

// The caller must have checked that the coordinate is an integer. Unsigned values are compared in
// their own type so that huge ones do not wrap, and a negative tileCount is raised to 0 so that it
// does not become a huge bound.
bool OnBoard(const Json& coordinate, int tileCount) {
  if (coordinate.is_number_unsigned())
    return coordinate.get<std::uint64_t>() < static_cast<std::uint64_t>(std::max(tileCount, 0));
  const auto value = coordinate.get<std::int64_t>();
  return value >= 0 && value < tileCount;
}

// Reads one input: a tick plus exactly one action, either a tap or a button press. The tick's
// order relative to other inputs is left to InputsFromText.
ScriptedInput InputFromJson(const Json& j, int tileCount) {
  if (!j.is_object()) throw Fault{"not a JSON object"};
  // A replay handed over as inputs would otherwise fail on its header's keys one by one.
  if (j.contains("dataHash") || j.contains("version") || (j.contains("seed") && j.contains("level"))) {
    throw Fault{"this is a replay's header, not an input: a replay is played with `cryptwake-cli replay FILE`"};
  }
  for (const auto& [key, value] : j.items()) {
    if (key != "tick" && key != "tap" && key != "button" && key != "press") throw Fault{"unknown key " + Quote(key)};
  }
  const Json& tick = Required(j, "tick");
  if (!IsNonNegativeInteger(tick)) throw Fault{R"("tick" must be a non-negative integer, got )" + Dump(tick)};
  ScriptedInput input;
  input.tick = tick.get<std::uint64_t>();
  // The tick is compared as 64 bits, so no large value is cut down into the allowed range first.
  if (input.tick > kMaxInputTick) {
    throw Fault{"tick " + Dump(tick) + " is past the last tick a run may take, " + std::to_string(kMaxInputTick) +
                " (an hour of game time)"};
  }
  const auto tap = j.find("tap");
  // "press" is the session scripts' word for it.
  const auto button = j.contains("press") ? j.find("press") : j.find("button");
  if (j.contains("press") && j.contains("button")) throw Fault{R"(has both "press" and "button")"};
  if (tap != j.end() && button != j.end()) throw Fault{R"(has both "tap" and "button")"};
  if (tap != j.end()) {
    if (!tap->is_array() || tap->size() != 2 || !(*tap)[0].is_number_integer() || !(*tap)[1].is_number_integer()) {
      throw Fault{R"("tap" must be [z, x] with two integers, got )" + Dump(*tap)};
    }
    if (!OnBoard((*tap)[0], tileCount) || !OnBoard((*tap)[1], tileCount)) {
      const std::string side = std::to_string(tileCount);
      throw Fault{"tap " + Dump(*tap) + " is outside the " + side + "x" + side + " board"};
    }
    // OnBoard has bounded both coordinates below tileCount, so the conversion to int loses
    // nothing.
    input.event = TapCell{(*tap)[0].get<int>(), (*tap)[1].get<int>()};
  } else if (button != j.end()) {
    if (!button->is_string()) throw Fault{R"("button" must be a string, got )" + Dump(*button)};
    const auto& name = button->get_ref<const std::string&>();
    // The level's own names, or a shown button of the screen by its element name.
    const bool elementName = !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!Contains(kButtons, name) && !elementName) throw Fault{"unknown button " + Quote(name)};
    input.event = PressButton{name};
  } else {
    throw Fault{R"(needs "tap" or "button")"};
  }
  return input;
}

// Collects the inputs until the first fault, which discards the whole list. Blank lines are
// skipped but still counted in the numbers reported.
std::vector<ScriptedInput> InputsFromText(std::string_view text, int tileCount, int firstLine) {
  std::vector<ScriptedInput> inputs;
  Lines lines(text, firstLine);
  std::string_view line;
  int number = 0;
  while (lines.NextNonBlank(line, number)) {
    Prefixed("line " + std::to_string(number) + ": ", [&] {
      ScriptedInput input = InputFromJson(ParseJson(line, true), tileCount);
      // Equal ticks are allowed and keep their order in the text: 5, 5, 7 passes, while 5, 4 is
      // refused.
      if (!inputs.empty() && input.tick < inputs.back().tick) {
        throw Fault{"tick " + std::to_string(input.tick) + " comes before the previous tick " +
                    std::to_string(inputs.back().tick)};
      }
      inputs.push_back(std::move(input));
    });
  }
  return inputs;
}

// Seeds beyond 2^53 may come as decimal text from writers whose numbers are doubles.
std::uint64_t SeedFromJson(const Json& j) {
  if (IsNonNegativeInteger(j)) return j.get<std::uint64_t>();
  if (j.is_string()) {
    const auto& text = j.get_ref<const std::string&>();
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, seed);
    // The whole text must be digits that fit 64 bits: "12a" fails because parsing stops before the
    // end, and "18446744073709551616" because it overflows.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9' && result.ec == std::errc{} && result.ptr == end) return seed;
  }
  throw Fault{R"("seed" must be an integer in 0..18446744073709551615 or its decimal text, got )" + Dump(j)};
}

// Demands the exact form DataHashText writes, including leading zeros and lowercase letters.
// Sixteen hex digits always fit 64 bits, so the conversion result needs no check.
std::uint64_t HashFromJson(const Json& j) {
  const auto isLowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (j.is_string()) {
    const auto& text = j.get_ref<const std::string&>();
    if (text.size() == 16 && std::all_of(text.begin(), text.end(), isLowerHex)) {
      std::uint64_t hash = 0;
      std::from_chars(text.data(), text.data() + text.size(), hash, 16);
      return hash;
    }
  }
  throw Fault{R"("dataHash" must be 16 lowercase hex digits, got )" + Dump(j)};
}

// Keeps the order given and refuses repeats, so the list holds each known item at most once.
std::vector<std::string> ItemsFromJson(const Json& j) {
  if (!j.is_array()) throw Fault{R"("items" must be an array of item names, got )" + Dump(j)};
  std::vector<std::string> items;
  for (const Json& item : j) {
    if (!item.is_string() || !IsItemName(item.get_ref<const std::string&>())) throw Fault{"unknown item " + Dump(item)};
    if (std::find(items.begin(), items.end(), item.get_ref<const std::string&>()) != items.end()) {
      throw Fault{"item " + Dump(item) + " is listed twice"};
    }
    items.push_back(item.get<std::string>());
  }
  return items;
}

// The JSON type chooses the stored type: "1" stays text, 1 becomes an int and 1.0 a float.
// Booleans, null and nested values are refused.
PreferenceMap KeysFromJson(const Json& j) {
  if (!j.is_object()) throw Fault{R"("keys" must be an object, got )" + Dump(j)};
  PreferenceMap keys;
  for (const auto& entry : j.items()) {
    const std::string& name = entry.key();
    const Json& value = entry.value();
    Prefixed("keys: ", [&] {
      if (value.is_string()) {
        keys.emplace(name, value.get<std::string>());
      } else if (value.is_number_integer()) {
        keys.emplace(name, IntValue(value, name, kIntMin, kIntMax));
      } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // Converting a double beyond float's range is undefined, not merely inexact.
        if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
          throw Fault{Quote(name) + " is out of float range, got " + Dump(value)};
        }
        keys.emplace(name, static_cast<float>(number));
      } else {
        throw Fault{Quote(name) + " must be text, an integer or a number, got " + Dump(value)};
      }
    });
  }
  return keys;
}

ReplayHeader HeaderFromJson(const Json& j) {
  if (!j.is_object()) throw Fault{"the header is not a JSON object"};
  for (const auto& [key, value] : j.items()) {
    if (!Contains(kHeaderKeys, key)) throw Fault{"unknown header key " + Quote(key)};
  }
  ReplayHeader header;
  header.seed = SeedFromJson(Required(j, "seed"));
  const Json& level = Required(j, "level");
  // The prefix tells a fault inside the nested level from one in the header itself.
  header.level = Prefixed("level: ", [&] { return LevelFromJson(level); });
  const Json& hero = Required(j, "hero");
  const auto playerClass = hero.is_string() ? PlayerClassFromName(hero.get_ref<const std::string&>()) : std::nullopt;
  if (!playerClass)
    throw Fault{"unknown hero " + Dump(hero) + "; heroes are Warrior, Mage, Ranger, Barbarian, Knight, Thief"};
  header.hero = *playerClass;
  // Items may be left out, and the header then keeps its initial value; version and dataHash below
  // work the same way.
  if (const auto items = j.find("items"); items != j.end()) header.items = ItemsFromJson(*items);
  const auto keys = j.find("keys");
  // Leaving out "keys" means a profile with finished tutorials, while an explicit empty object {}
  // means no keys at all.
  header.keys = keys != j.end() ? KeysFromJson(*keys) : FinishedTutorialKeys();
  if (const auto version = j.find("version"); version != j.end()) {
    if (!version->is_string()) throw Fault{R"("version" must be a string, got )" + Dump(*version)};
    header.version = version->get<std::string>();
  }
  if (const auto hash = j.find("dataHash"); hash != j.end()) header.dataHash = HashFromJson(*hash);
  return header;
}

Replay ReplayFromText(std::string_view text) {
  Lines lines(text, 1);
  std::string_view line;
  int number = 0;
  if (!lines.NextNonBlank(line, number)) throw Fault{"replay: no header line"};
  Replay replay;
  replay.header =
      Prefixed("line " + std::to_string(number) + ": ", [&] { return HeaderFromJson(ParseJson(line, true)); });
  // The inputs begin right after the header line, and their taps are checked against the board
  // that the header describes.
  replay.inputs = InputsFromText(lines.Rest(), replay.header.level.tileCount, lines.NextNumber());
  return replay;
}

OrderedJson HeaderToJson(const ReplayHeader& header) {
  OrderedJson keys = OrderedJson::object();
  // Pointers avoid copying the entries; they stay valid because the map is not changed here.
  // Sorting by name makes equal key sets give the same text.
  std::vector<const PreferenceMap::value_type*> sorted;
  for (const auto& entry : header.keys) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : sorted) {
    // Each value is written in its own type. A whole float such as 2.0F comes out as 2.0, so
    // KeysFromJson reads it back as a float and not as an int.
    std::visit([&](const auto& value) { keys[entry->first] = value; }, entry->second);
  }
  OrderedJson j;
  j["seed"] = header.seed;
  j["level"] = LevelToJson(header.level);
  // Reading back goes through PlayerClassFromName, so the name given here must match its table
  // exactly.
  j["hero"] = GameController::PlayerClassToString(static_cast<int>(header.hero));
  j["items"] = header.items;
  j["keys"] = std::move(keys);
  j["version"] = header.version;
  j["dataHash"] = DataHashText(header.dataHash);
  return j;
}

}  // namespace

// Fills a string of zeros from the right, four bits at a time, and stops once nothing is left:
// 0x1f gives "000000000000001f". HashFromJson relies on the fixed length.
std::string DataHashText(std::uint64_t hash) {
  std::string text(16, '0');
  for (auto digit = text.rbegin(); digit != text.rend() && hash != 0; ++digit, hash >>= 4U) {
    *digit = "0123456789abcdef"[hash & 0xFU];
  }
  return text;
}

// The text may span several lines, so syntax errors keep their line number as well as the column.
Parsed<LevelParameters> ParseLevel(std::string_view text) {
  return Guard([&] { return Prefixed("level: ", [&] { return LevelFromJson(ParseJson(text, false)); }); });
}

// Returns empty text on failure, which cannot be confused with a level, as that has at least its
// braces. No range is checked, so a level outside the limits is written but will not parse again.
std::string WriteLevel(const LevelParameters& level) {
  try {
    return Dump(LevelToJson(level));
  } catch (const std::exception&) {
    return {};
  }
}

// firstLine is the number of the first line of `text` in the file it came from, and only affects
// messages. One bad line fails the whole call.
Parsed<std::vector<ScriptedInput>> ParseInputs(std::string_view text, int tileCount, int firstLine) {
  return Guard([&] { return InputsFromText(text, tileCount, firstLine); });
}

// Gives one line without its line break, or empty text when the event is not recorded or writing
// fails. A button read under the key "press" is written under "button".
std::string WriteInput(const ScriptedInput& input) {
  try {
    OrderedJson j;
    j["tick"] = input.tick;
    if (const auto* tap = std::get_if<TapCell>(&input.event)) {
      // The order is z first, then x, as InputFromJson expects it.
      j["tap"] = OrderedJson::array({tap->z, tap->x});
    } else if (const auto* button = std::get_if<PressButton>(&input.event)) {
      j["button"] = button->name;
    } else {
      return {};  // pointer gestures only steer the camera; a run never records them
    }
    return Dump(j);
  } catch (const std::exception&) {
    return {};
  }
}

Parsed<Replay> ParseReplay(std::string_view text) {
  return Guard([&] { return ReplayFromText(text); });
}

// Inputs are written in the order they are held, without sorting. They must already be in tick
// order, as ParseReplay refuses a tick lower than the one before.
std::string WriteReplay(const Replay& replay) {
  try {
    std::string text = Dump(HeaderToJson(replay.header)) + "\n";
    for (const ScriptedInput& input : replay.inputs) {
      const std::string line = WriteInput(input);
      // Inputs that yield no text are left out, so no blank line takes their place.
      if (!line.empty()) text += line + "\n";
    }
    return text;
  } catch (const std::exception&) {
    return {};
  }
}

// The values are the text "true" and not booleans, the same form KeysFromJson can read from a
// header.
PreferenceMap FinishedTutorialKeys() {
  return {{"FirstTutorialComplete", "true"}, {"SecondTutorialComplete", "true"}, {"CompleteTutorial", "true"}};
}

bool IsItemName(std::string_view name) { return Contains(kItems, name); }

}  // namespace cw

namespace cw {

// Applies the rules of a replay header's "keys", but an empty object gives an empty map, with no
// default filled in.
Parsed<PreferenceMap> ParseKeys(std::string_view text) {
  return Guard([&] { return KeysFromJson(ParseJson(text, false)); });
}

// Stage 1 or lower gives no keys, stage 2 the first key, and stage 3 or higher both.
// "CompleteTutorial" is not set at any stage, unlike in FinishedTutorialKeys.
PreferenceMap TutorialStageKeys(int stage) {
  PreferenceMap keys;
  if (stage >= 2) keys.emplace("FirstTutorialComplete", std::string("true"));
  if (stage >= 3) keys.emplace("SecondTutorialComplete", std::string("true"));
  return keys;
}

LevelParameters TutorialLevel(int stage) {
  // Level 0 on Easy with nothing placed, no ghost damage and nothing to pay or lose.
  LevelParameters level;
  level.levelID = 0;
  level.gameMode = GameMode::Easy;
  level.tileCount = stage >= 3 ? 6 : 4;
  // 9 is every wall a carved maze of side 4 has left, so that board ends up fully open. Side 6 has
  // 25 left, of which 17 go and 8 remain.
  level.removeWallsCount = stage >= 3 ? 17 : 9;
  // The ghost's speed is 0 only below stage 2.
  level.ghostSpeed = stage >= 2 ? 1 : 0;
  level.coinsReward = stage >= 3 ? 100 : 0;
  level.experienceOnWin = stage >= 3 ? 25 : 10;
  return level;
}

}  // namespace cw
