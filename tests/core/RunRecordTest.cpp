/*
 * Checks the text form of levels, scripted inputs and replays in both directions. Good values are
 * written, parsed back and compared, and a table of malformed texts is matched against the
 * parsers' messages. Parsers hand back a Parsed with an optional value and an error text, so the
 * tests check the value before dereferencing it and print the error when it is absent. Inputs are
 * compared through their Show text, levels directly. Level and Header build valid JSON and alter
 * it by merge patch, which keeps the fault of a bad case down to what its patch changes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/RunRecord.h"

namespace cw {
namespace {

using nlohmann::json;

// Turns an input into one comparable line: tick 5 with TapCell{15, 0} becomes "5 tap 15,0".
// Whatever is neither a tap nor a button ends up as "gesture" without its payload, so two
// different gestures on the same tick look alike here.
std::string Show(const ScriptedInput& input) {
  std::string text = std::to_string(input.tick);
  if (const auto* tap = std::get_if<TapCell>(&input.event)) {
    return text + " tap " + std::to_string(tap->z) + "," + std::to_string(tap->x);
  }
  if (const auto* button = std::get_if<PressButton>(&input.event)) return text + " button " + button->name;
  return text + " gesture";
}

// Keeps the order and gives one string per input, so comparing two results checks count, order and
// content at once, and a failure prints readable text.
std::vector<std::string> Show(const std::vector<ScriptedInput>& inputs) {
  std::vector<std::string> shown;
  shown.reserve(inputs.size());
  for (const ScriptedInput& input : inputs) shown.push_back(Show(input));
  return shown;
}

// Every field different, so a swapped pair of keys shows; all in range on its 16x16 board.
LevelParameters DistinctLevel() {
  // The values are positional, so a field added or moved in LevelParameters shifts whatever
  // follows it. ghostDamage breaks the rising sequence with 2 because its range ends at 10. The
  // piece counts 3 to 13 add up to 88, well under the 16 * 16 - 2 = 254 this board has room for.
  return {40, GameMode::Medium, 1, 16, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 2, 17, 18, 19, 20};
}

TEST(RunRecordTest, LevelsRoundTripInArgumentOrder) {
  // Comparing with literal text pins key names, key order and compact form. A round trip alone
  // would miss two keys swapped in the writer and the parser alike.
  EXPECT_EQ(WriteLevel(DistinctLevel()),
            R"({"levelID":40,"gameMode":"Medium","removeWallsCount":1,"tileCount":16,"trapsCount":3,"portalCount":4,)"
            R"("poisonCount":5,"webCount":6,"pikeCount":7,"antidoteCount":8,"potionCount":9,"torchCount":10,)"
            R"("scrollCount":11,"coinsCount":12,"bonusesCount":13,"ghostSpeed":14,"ghostDamage":2,"coinsReward":17,)"
            R"("energyCost":18,"experienceOnLoss":19,"experienceOnWin":20})");

  // Other tools may indent and order the keys as they like.
  const std::string pretty = json::parse(WriteLevel(DistinctLevel())).dump(2);
  // nlohmann's default json type sorts object keys, so this text starts with "bonusesCount" rather
  // than "levelID". Parsing it shows that keys are matched by name, and that indentation and a
  // trailing newline do no harm.
  const Parsed<LevelParameters> fromPretty = ParseLevel(pretty + "\n");
  ASSERT_TRUE(fromPretty.value) << fromPretty.error;
  EXPECT_EQ(*fromPretty.value, DistinctLevel());

  // The edges of what a board allows, and the tutorial's boards with every interior wall knocked down.
  const auto edge = [](int n, int removeWalls, int traps, int coins, int ghostSpeed) {
    // Fields not set here keep their defaults, and the result must still pass the range checks.
    // The remaining piece counts therefore have to default to 0, or a board filled to its last
    // place would be refused.
    LevelParameters level;
    level.levelID = 0;
    level.tileCount = n;
    level.removeWallsCount = removeWalls;
    level.trapsCount = traps;
    level.coinsCount = coins;
    level.ghostSpeed = ghostSpeed;
    return level;
  };
  // These are the upper limits for side 64: 63 * 63 = 3969 removable walls, 4000 + 94 = 4094 = 64
  // * 64 - 2 pieces, and a ghost speed of 2 * 64 = 128. The values set below are limits that do
  // not depend on the side.
  LevelParameters top = edge(64, 63 * 63, 4000, 94, 128);
  top.levelID = 10000;
  top.gameMode = GameMode::Hard;
  top.ghostDamage = 10;
  top.coinsReward = top.energyCost = top.experienceOnLoss = top.experienceOnWin = 1000000;
  // The side 2 board is full as well: (2 - 1) * (2 - 1) = 1 wall, 1 + 1 = 2 * 2 - 2 pieces and
  // ghost speed 2 * 2 = 4. Side 8 with zeros covers the lower ends of the ranges.
  for (const LevelParameters& level :
       {edge(2, 1, 1, 1, 4), edge(4, 9, 0, 0, 1), edge(6, 17, 0, 0, 1), edge(8, 0, 0, 0, 0), top}) {
    const Parsed<LevelParameters> parsed = ParseLevel(WriteLevel(level));
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ(*parsed.value, level);
  }
}

TEST(RunRecordTest, InputsRoundTripAndSkipBlankLines) {
  EXPECT_EQ(WriteInput({120, TapCell{3, 5}}), R"({"tick":120,"tap":[3,5]})");
  EXPECT_EQ(WriteInput({300, PressButton{"skip"}}), R"({"tick":300,"button":"skip"})");
  // A wheel or drag has no text form and gives an empty string, not an error, so a caller must
  // expect to get no line for it.
  EXPECT_EQ(WriteInput({1, PointerWheel{2.0F}}), "");
  EXPECT_EQ(WriteInput({1, PointerDrag{}}), "");

  // Ticks may repeat but not fall, and inputs on the same tick must keep their order. TapCell{7,
  // 7} is the last cell of the 8x8 board used for parsing.
  const std::vector<ScriptedInput> inputs = {{0, TapCell{0, 0}},
                                             {0, PressButton{"speedUp"}},
                                             {7, TapCell{7, 7}},
                                             {7, PressButton{"speedDown"}},
                                             {9, PressButton{"skip"}}};
  // The text opens with a blank line, ends its records with a carriage return and newline, and
  // puts a line of space and tab after each. The parser has to treat lines of mere whitespace as
  // blank and tolerate the carriage return.
  std::string text = "\n";
  for (const ScriptedInput& input : inputs) text += WriteInput(input) + "\r\n \t\n";
  const Parsed<std::vector<ScriptedInput>> parsed = ParseInputs(text, 8);
  ASSERT_TRUE(parsed.value) << parsed.error;
  EXPECT_EQ(Show(*parsed.value), Show(inputs));

  // Blank text is a valid, empty list of inputs. A replay differs: the same kind of text fails
  // there with "no header line", since its header is required.
  const Parsed<std::vector<ScriptedInput>> none = ParseInputs(" \n\n", 8);
  ASSERT_TRUE(none.value) << none.error;
  EXPECT_TRUE(none.value->empty());
}

TEST(RunRecordTest, ReplaysRoundTripAndFillTheOptionalHeaderKeys) {
  Replay replay;
  // The largest 64-bit seed fits neither a signed integer nor a double exactly, so a detour
  // through either type would change it.
  replay.header.seed = std::numeric_limits<std::uint64_t>::max();
  replay.header.level = DistinctLevel();
  replay.header.level.tileCount = 16;
  replay.header.hero = PlayerClass::Thief;
  replay.header.items = {"torch", "potion"};
  // The keys mix text, integers and floats. 2.0F has no fraction and could easily turn into an
  // integer in text, 0.3F must come back as the same float, and 2147483647 is the largest 32-bit
  // int.
  replay.header.keys = {{"name", "Ann"}, {"coins", -5}, {"volume", 0.3F}, {"whole", 2.0F}, {"top", 2147483647}};
  replay.header.version = "1.4.0";
  // The leading zero byte shows whether the hash is padded: it has to be written as 16 lowercase
  // digits, which is also the form the parser insists on.
  replay.header.dataHash = 0x00abcdef01234567U;
  // Row 15 exists on the header's board of side 16 but not on the default side of 8, so parsing
  // succeeds only if taps are checked against the replay's own level. The wheel on tick 6 is there
  // to be dropped.
  replay.inputs = {{5, TapCell{15, 0}}, {5, PressButton{"skip"}}, {6, PointerWheel{1.0F}}, {9, TapCell{2, 3}}};

  const std::string text = WriteReplay(replay);
  // The seed is written as a bare JSON number and the level as a nested object, not as quoted
  // text.
  EXPECT_TRUE(text.starts_with(R"({"seed":18446744073709551615,"level":{"levelID":40,)")) << text;
  EXPECT_NE(text.find(R"("dataHash":"00abcdef01234567")"), std::string::npos) << text;
  const Parsed<Replay> parsed = ParseReplay(text);
  ASSERT_TRUE(parsed.value) << parsed.error;
  const ReplayHeader& header = parsed.value->header;
  EXPECT_EQ(header.seed, replay.header.seed);
  EXPECT_EQ(header.level, replay.header.level);
  EXPECT_EQ(header.hero, PlayerClass::Thief);
  EXPECT_EQ(header.items, replay.header.items);
  EXPECT_EQ(header.keys, replay.header.keys);
  EXPECT_EQ(header.version, "1.4.0");
  EXPECT_EQ(header.dataHash, replay.header.dataHash);
  // The camera gesture is no part of the record.
  EXPECT_EQ(Show(parsed.value->inputs), (std::vector<std::string>{"5 tap 15,0", "5 button skip", "9 tap 2,3"}));

  // Thief is covered by the replay above; these are the other heroes. The rest of the replay stays
  // at its defaults, which also shows that a default Replay with no inputs can be written and
  // read.
  for (PlayerClass hero :
       {PlayerClass::Warrior, PlayerClass::Mage, PlayerClass::Ranger, PlayerClass::Barbarian, PlayerClass::Knight}) {
    Replay other;
    other.header.hero = hero;
    const Parsed<Replay> back = ParseReplay(WriteReplay(other));
    ASSERT_TRUE(back.value) << back.error;
    EXPECT_EQ(back.value->header.hero, hero);
    EXPECT_TRUE(back.value->inputs.empty());
  }

  // A seed as decimal text, no optional keys, blank lines around the header.
  const std::string minimal =
      "\n  \n{\"seed\":\"18446744073709551615\",\"hero\":\"Mage\",\"level\":" + WriteLevel(LevelParameters{}) +
      "}\n\n{\"tick\":4,\"tap\":[1,2]}";
  // Header keys may come in another order, here with the hero before the level. Absent keys are
  // filled in: "keys" from FinishedTutorialKeys(), the items and version as empty, and the hash as
  // 0.
  const Parsed<Replay> filled = ParseReplay(minimal);
  ASSERT_TRUE(filled.value) << filled.error;
  EXPECT_EQ(filled.value->header.seed, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(filled.value->header.keys, FinishedTutorialKeys());
  EXPECT_TRUE(filled.value->header.items.empty());
  EXPECT_EQ(filled.value->header.version, "");
  EXPECT_EQ(filled.value->header.dataHash, 0U);
  EXPECT_EQ(Show(filled.value->inputs), (std::vector<std::string>{"4 tap 1,2"}));
}

// The default level's text changed by a JSON merge patch (null removes a key).
std::string Level(const json& patch = json::object()) {
  // Starting from the writer's own text gives a base with its keys present and in range. A merge
  // patch cannot set a key to null, because null deletes it; the cases for missing keys rely on
  // that.
  json level = json::parse(WriteLevel(LevelParameters{}));
  level.merge_patch(patch);
  return level.dump();
}

// A valid replay header on a 4x4 board, changed by a merge patch.
std::string Header(const json& patch = json::object()) {
  // The level is parsed again so that it nests as an object instead of a string. Merge patches
  // descend into objects, so {"level": {"tileCount": 99}} changes that one key and keeps its
  // neighbours. Side 4 differs from the default 8, which reveals whether taps are checked against
  // the header's board.
  json header = {{"seed", 7}, {"hero", "Knight"}, {"level", json::parse(Level({{"tileCount", 4}}))}};
  header.merge_patch(patch);
  return header.dump();
}

TEST(RunRecordTest, RejectsMalformedRecordsNamingLineAndFault) {
  enum class Kind { kLevel, kInputs, kReplay };
  struct Case {
    Kind kind;
    std::string text;
    std::string error;  // a fragment of the message
  };
  // A valid input line to put next to a faulty one. Its tick of 1 also makes it the offender when
  // it follows an input on tick 6.
  const std::string tap = R"({"tick":1,"tap":[0,0]})";
  // On the default side 8 the limits are 7 * 7 = 49 walls, 2 * 8 = 16 ghost speed and 8 * 8 - 2 =
  // 62 pieces. On side 4 there is room for 14, so 10 + 3 + 2 = 15 fails although each count is in
  // range. Huge numbers must be compared before narrowing: 4294967296 would wrap to tick 0 in 32
  // bits. A truncated line reports the column after its end: the input without its closing brace
  // has 21 characters, hence column 22.
  const Case cases[] = {
      {Kind::kLevel, "", "level: bad JSON at line 1, column 1"},
      {Kind::kLevel, "{\n\"levelID\":1,\n}", "level: bad JSON at line 3, column 1"},
      {Kind::kLevel, Level() + Level(), "level: bad JSON"},  // exactly one object
      {Kind::kLevel, "[1,2]", "level: not a JSON object"},
      {Kind::kLevel, Level({{"tileCount", nullptr}}), R"(level: missing "tileCount")"},
      {Kind::kLevel, Level({{"extra", 1}}), R"(level: unknown key "extra")"},
      {Kind::kLevel, "{\"levelID\":3," + Level().substr(1), R"(level: duplicate key "levelID")"},
      {Kind::kLevel, Level({{"trapsCount", "3"}}), R"(level: "trapsCount" must be an integer)"},
      {Kind::kLevel, Level({{"ghostSpeed", 1.0}}), R"(level: "ghostSpeed" must be an integer)"},
      // What a playable board allows: every field has its range, several depend on the side.
      {Kind::kLevel, Level({{"tileCount", 0}}), R"(level: "tileCount" must be in 2..64, got 0)"},
      {Kind::kLevel, Level({{"tileCount", 1}}), R"(level: "tileCount" must be in 2..64, got 1)"},
      {Kind::kLevel, Level({{"tileCount", 65}}), R"(level: "tileCount" must be in 2..64, got 65)"},
      {Kind::kLevel, Level({{"coinsReward", -1}}), R"(level: "coinsReward" must be in 0..1000000, got -1)"},
      {Kind::kLevel, Level({{"levelID", -1}}), R"(level: "levelID" must be in 0..10000, got -1)"},
      {Kind::kLevel, Level({{"levelID", 10001}}), R"(level: "levelID" must be in 0..10000, got 10001)"},
      {Kind::kLevel, Level({{"energyCost", 2147483648}}), R"("energyCost" must be in 0..1000000, got 2147483648)"},
      {Kind::kLevel, Level({{"experienceOnWin", 18446744073709551615U}}),
       R"("experienceOnWin" must be in 0..1000000, got 18446744073709551615)"},
      {Kind::kLevel, Level({{"removeWallsCount", 50}}),
       R"(level: "removeWallsCount" must be in 0..49 on a board of side 8, got 50)"},
      {Kind::kLevel, Level({{"removeWallsCount", 2147483647}}), R"("removeWallsCount" must be in 0..49 on a board)"},
      {Kind::kLevel, Level({{"ghostSpeed", 214748365}}), R"("ghostSpeed" must be in 0..16 on a board of side 8)"},
      {Kind::kLevel, Level({{"ghostDamage", 214748365}}), R"(level: "ghostDamage" must be in 0..10, got 214748365)"},
      {Kind::kLevel, Level({{"trapsCount", 214748365}}), R"("trapsCount" must be in 0..62 on a board of side 8)"},
      {Kind::kLevel, Level({{"tileCount", 4}, {"trapsCount", 100}}), R"("trapsCount" must be in 0..14 on a board)"},
      {Kind::kLevel, Level({{"tileCount", 4}, {"trapsCount", 10}, {"potionCount", 3}, {"coinsCount", 2}}),
       "level: trapsCount, portalCount, poisonCount, webCount, pikeCount, antidoteCount, potionCount, torchCount, "
       "scrollCount, coinsCount and bonusesCount add up to 15 on a board of side 4, which has room for 14"},
      {Kind::kLevel, Level({{"gameMode", "Nightmare"}}), R"(level: "gameMode" must be "Hard", "Medium" or "Easy")"},
      {Kind::kLevel, Level({{"gameMode", "hard"}}), R"(level: "gameMode" must be "Hard", "Medium" or "Easy")"},
      {Kind::kLevel, Level({{"gameMode", 0}}), R"(level: "gameMode" must be)"},

      // Parsed on an 8x8 board with the text starting at line 10 of its file.
      {Kind::kInputs, tap + "\n\n" + R"({"tick":1,"tap":[9,2]})", "line 12: tap [9,2] is outside the 8x8 board"},
      {Kind::kInputs, R"({"tick":1,"tap":[0,8]})", "line 10: tap [0,8] is outside the 8x8 board"},
      {Kind::kInputs, R"({"tick":1,"tap":[-1,0]})", "line 10: tap [-1,0] is outside"},
      {Kind::kInputs, R"({"tick":1,"tap":[1]})", R"(line 10: "tap" must be [z, x] with two integers)"},
      {Kind::kInputs, R"({"tick":1,"tap":[1.0,2]})", R"(line 10: "tap" must be [z, x] with two integers)"},
      {Kind::kInputs,
       R"({"tick":6,"button":"skip"})"
       "\n" +
           tap,
       "line 11: tick 1 comes before the previous tick 6"},
      {Kind::kInputs, R"({"tick":1,"button":"jump now"})", R"(line 10: unknown button "jump now")"},
      {Kind::kInputs, R"({"tick":1,"button":3})", R"(line 10: "button" must be a string)"},
      {Kind::kInputs, R"({"tick":1,"tap":[0,0],"button":"skip"})", R"(line 10: has both "tap" and "button")"},
      {Kind::kInputs, R"({"tick":1})", R"(line 10: needs "tap" or "button")"},
      {Kind::kInputs, R"({"tap":[0,0]})", R"(line 10: missing "tick")"},
      {Kind::kInputs, R"({"tick":-1,"tap":[0,0]})", R"(line 10: "tick" must be a non-negative integer)"},
      {Kind::kInputs, R"({"tick":"1","tap":[0,0]})", R"(line 10: "tick" must be a non-negative integer)"},
      {Kind::kInputs, R"({"tick":1,"tap":[0,0],"hold":true})", R"(line 10: unknown key "hold")"},
      {Kind::kInputs, R"({"tick":1,"tick":2,"tap":[0,0]})", R"(line 10: duplicate key "tick")"},
      {Kind::kInputs, tap + "\n" + R"({"tick":1,"tap":[0,0])", "line 11: bad JSON at column 22"},
      {Kind::kInputs, "[1]", "line 10: not a JSON object"},
      // Ticks past an hour of game time would run for minutes or for ever.
      {Kind::kInputs, R"({"tick":216001,"tap":[0,0]})", "line 10: tick 216001 is past the last tick a run may take"},
      {Kind::kInputs, R"({"tick":4294967296,"tap":[0,0]})", "line 10: tick 4294967296 is past the last tick"},
      {Kind::kInputs, R"({"tick":18446744073709551615,"button":"skip"})", "line 10: tick 18446744073709551615 is"},
      {Kind::kInputs, Header(), "line 10: this is a replay's header, not an input"},

      {Kind::kReplay, " \n\n", "replay: no header line"},
      {Kind::kReplay, "\n\n{\"seed\":7,", "line 3: bad JSON at column"},
      {Kind::kReplay, "[]", "line 1: the header is not a JSON object"},
      {Kind::kReplay, Header({{"speed", 2}}), R"(line 1: unknown header key "speed")"},
      {Kind::kReplay, Header({{"seed", nullptr}}), R"(line 1: missing "seed")"},
      {Kind::kReplay, Header({{"seed", -1}}), R"(line 1: "seed" must be an integer)"},
      {Kind::kReplay, Header({{"seed", 1.5}}), R"(line 1: "seed" must be an integer)"},
      {Kind::kReplay, Header({{"seed", "18446744073709551616"}}), R"(line 1: "seed" must be an integer)"},
      {Kind::kReplay, Header({{"seed", "+5"}}), R"(line 1: "seed" must be an integer)"},
      {Kind::kReplay, Header({{"hero", "Wizard"}}), R"(line 1: unknown hero "Wizard")"},
      {Kind::kReplay, Header({{"hero", nullptr}}), R"(line 1: missing "hero")"},
      {Kind::kReplay, Header({{"level", nullptr}}), R"(line 1: missing "level")"},
      {Kind::kReplay, Header({{"level", {{"ghostDamage", nullptr}}}}), R"(line 1: level: missing "ghostDamage")"},
      {Kind::kReplay, Header({{"level", {{"tileCount", 99}}}}), R"(line 1: level: "tileCount" must be in 2..64)"},
      {Kind::kReplay, Header() + "\n" + R"({"tick":216001,"tap":[0,0]})", "line 2: tick 216001 is past the last tick"},
      {Kind::kReplay, Header({{"items", json::array({"potion", "scroll", "potion"})}}),
       R"(line 1: item "potion" is listed twice)"},
      {Kind::kReplay, Header({{"items", json::array({"sword"})}}), R"(line 1: unknown item "sword")"},
      {Kind::kReplay, Header({{"items", "potion"}}), R"(line 1: "items" must be an array)"},
      {Kind::kReplay, Header({{"keys", {{"sound", true}}}}), R"(line 1: keys: "sound" must be text, an integer or a)"},
      {Kind::kReplay, Header({{"keys", {{"coins", 3000000000}}}}), R"(line 1: keys: "coins" does not fit an int)"},
      {Kind::kReplay, Header({{"keys", {{"volume", 1e39}}}}), R"(line 1: keys: "volume" is out of float range)"},
      {Kind::kReplay, Header({{"keys", json::array({1, 2})}}), R"(line 1: "keys" must be an object)"},
      {Kind::kReplay, Header({{"version", 1}}), R"(line 1: "version" must be a string)"},
      {Kind::kReplay, Header({{"dataHash", "00000000000000AB"}}), R"(line 1: "dataHash" must be 16 lowercase hex)"},
      {Kind::kReplay, Header({{"dataHash", "abc"}}), R"(line 1: "dataHash" must be 16 lowercase hex)"},
      {Kind::kReplay, Header({{"dataHash", 171}}), R"(line 1: "dataHash" must be 16 lowercase hex)"},
      // Inputs are checked against the header's 4x4 board and report lines of the whole file.
      {Kind::kReplay, "\n" + Header() + "\n" + tap + "\n\n" + R"({"tick":2,"tap":[4,0]})",
       "line 5: tap [4,0] is outside the 4x4 board"},
      {Kind::kReplay, Header() + "\n" + R"({"tick":2,"button":"pause;"})", R"(line 2: unknown button "pause;")"},
  };
  for (const Case& c : cases) {
    // The parsers return different Parsed types, so the outcome is copied into these two variables
    // for the shared checks after the switch.
    std::string error;
    bool parsed = false;
    switch (c.kind) {
      case Kind::kLevel: {
        const auto result = ParseLevel(c.text);
        parsed = result.value.has_value();
        error = result.error;
        break;
      }
      case Kind::kInputs: {
        const auto result = ParseInputs(c.text, 8, 10);
        parsed = result.value.has_value();
        error = result.error;
        break;
      }
      case Kind::kReplay: {
        const auto result = ParseReplay(c.text);
        parsed = result.value.has_value();
        error = result.error;
        break;
      }
    }
    EXPECT_FALSE(parsed) << c.text;
    // The expected text is searched for inside the message, so an entry may leave out the rest of
    // a long one. The non-fatal checks let later entries run, and the printed text tells which one
    // failed.
    EXPECT_NE(error.find(c.error), std::string::npos) << "text: " << c.text << "\nerror: " << error;
  }
}

}  // namespace
}  // namespace cw
