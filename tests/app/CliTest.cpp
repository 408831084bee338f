/*
 * Runs the real command-line tool as a child process and judges it from outside: by exit code, by
 * what it prints, and by the files it leaves. Each test goes through Cli(), which hands back both
 * output streams separately and joined. The expected exit codes form a small contract: 0 for
 * success, 2 for refused arguments or files, 3 for a profile locked by another copy, 4 for a
 * replay that does not fit this build or its data. Scratch directories carry the process id, so
 * test programs running at the same time do not share them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FullDisk.h"

namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the command could not be started or did not exit normally, a value
// no exit status can take. The joined text lets a check look for a message without caring which
// stream carried it.
struct Result {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  std::string all;  // standard output, then standard error
};

// Runs the command-line tool, keeping what it printed and what it complained about.
Result Cli(const std::string& arguments) {
  Result r;
  // One name per test process, reused by each call and removed at its end. That works because the
  // calls in a process follow one another; two at once would overwrite each other's errors.
  const std::string errors =
      (std::filesystem::temp_directory_path() / ("cw-cli-err-" + std::to_string(::getpid()))).string();
  // The shell started by popen splits the arguments at spaces, so a path containing one would need
  // quoting. Standard error goes to a file because popen offers a single pipe, and draining only
  // that pipe cannot then block on the other stream.
  const std::string command = std::string(CW_CLI_PATH) + " " + arguments + " 2>" + errors;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) r.out += buffer.data();
  const int status = pclose(pipe);
  // The exit status has a meaning only after a normal exit, so other endings become -1 and fail
  // any comparison with an expected code.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errors);
  std::stringstream err;
  err << in.rdbuf();
  r.err = err.str();
  r.all = r.out + r.err;
  std::filesystem::remove(errors);
  return r;
}

TEST(CliTest, MazeJsonIsCompleteAndTheSameForTheSameSeed) {
  const Result a = Cli("maze --size 6 --remove 4 --seed 11 --json");
  ASSERT_EQ(a.exitCode, 0) << a.out;
  // The whole output is compared as text, so field order and formatting must repeat too. The
  // neighbouring seed 12 must differ, which shows that the seed really reaches the generator.
  EXPECT_EQ(Cli("maze --size 6 --remove 4 --seed 11 --json").out, a.out);
  EXPECT_NE(Cli("maze --size 6 --remove 4 --seed 12 --json").out, a.out);
  const auto board = nlohmann::json::parse(a.out);
  EXPECT_EQ(board["size"], 6);
  EXPECT_EQ(board["seed"], 11);
  EXPECT_EQ(board["removed"], 4);
  ASSERT_EQ(board["tiles"].size(), 36U);
  // A 6x6 board has 36 tiles, so index 35 is the last one, at row and column 5. It sits in the
  // corner where both of its listed sides lie on the boundary.
  const auto& last = board["tiles"][35];
  EXPECT_EQ(last["name"], "Tile5_5");
  EXPECT_EQ(last["z"], 5);
  EXPECT_TRUE(last["top"].get<bool>() && last["right"].get<bool>());  // the boundary is closed
  // Counting just the top and right of each tile meets a passage between two neighbours once, from
  // one of its sides. 36 tiles need 35 passages to be joined without a loop, and --remove 4 adds
  // four more, giving 39.
  int openSides = 0;
  for (const auto& t : board["tiles"]) openSides += !t["top"].get<bool>() + !t["right"].get<bool>();
  // A spanning tree (35 open sides) plus 4 walls knocked down; the boundary never opens.
  EXPECT_EQ(openSides, 35 + 4);
}

TEST(CliTest, BadArgumentsAndDataAreRefusedWithExitCode2) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  // Messages are matched as substrings, so a case may quote just the telling part.
  // 18446744073709551616 is 2 to the power 64, one more than a 64-bit seed can hold, so it must be
  // refused rather than wrap round to 0.
  const Case cases[] = {
      {"maze --size 0", "--size must be an integer from 1 to 256"},
      {"maze --size eight", "--size must be an integer"},
      {"maze --colour red", "unknown option --colour"},
      {"dance", "unknown command"},
      {"maze --data /nonexistent", "/nonexistent/heroes.json: cannot be read"},
      // A fault in one option leaves the others known; an option without its value says so.
      {"maze --size 0 --json --seed 3", "--size must be an integer from 1 to 256, not \"0\""},
      {"profile --profile", "--profile needs a value"},
      {"strings --lang", "--lang needs a value"},
      {"maze --data", "--data needs a value"},
      {"maze --json yes", "unexpected argument \"yes\""},
      {"maze --seed 18446744073709551616", "--seed must be an integer from 0 to 18446744073709551615"},
      {"maze --seed -1", "--seed must be an integer from 0 to 18446744073709551615, not \"-1\""},
      {"simulate --jobs 0", "--jobs must be an integer from 1 to 1024"},
      {"strings --lang Klingon Warrior", "unknown language \"Klingon\" (Russian, English, Ukrainian, German,"},
      {"strings --lang English Warrior --data /nonexistent",
       "the strings table /nonexistent/strings.csv cannot be read: No such file or directory"},
      {"play --level /tmp --hero Knight --seed 1", "level file /tmp is a directory, not a file"},
      {"replay /tmp", "replay /tmp is a directory, not a file"},
      {"balance --hero Wizard", "unknown hero \"Wizard\" (Warrior, Mage, Ranger, Barbarian, Knight, Thief, or all)"},
      {"balance --runs 0", "--runs must be an integer from 1 to 1000000"},
      {"balance --levels /tmp", "/tmp: is a directory, not a file"},
      // The chart is refused before the sweep when it cannot be written where it is named.
      {"balance --chart /tmp", "the chart /tmp is a directory, not a file"},
      {"balance --chart /nonexistent/curve.svg", "the chart /nonexistent/curve.svg cannot be written: there is no"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.arguments);
    EXPECT_EQ(r.exitCode, 2) << c.arguments;
    EXPECT_NE(r.all.find(c.message), std::string::npos) << c.arguments << "\n" << r.all;
    if (c.arguments != "dance") {  // an unknown command also prints the usage
      // One line break on standard error means one complaint: a fault must not set off follow-up
      // messages or a usage dump.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << "\n" << r.err;
    }
  }
}

// Files that are not what their option asks for: one line naming the file and the fault, exit code 2, and
// nothing half written left behind.
TEST(CliTest, BadFilesGetOneLineAndExitCode2) {
  const fs::path dir = fs::temp_directory_path() / ("cw-badfiles-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string level = std::string(CW_SOURCE_DIR) + "/tools/levels/medium-8x8.json";
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // before its path is returned and handed to the tool.
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  // The part the run cases share, known to be valid. The space at its end lets a case append its
  // own faulty option directly.
  const std::string run = "--level " + level + " --hero Knight --seed 5 ";
  // A complete level whose one fault is the ghost's speed: 300000000 where a board of side 8
  // allows 0 to 16. With the other fields in order, the message has to be about this one.
  const std::string fastGhost =
      write("fast-ghost.json", R"({"levelID":1,"gameMode":"Easy","removeWallsCount":8,)"
                               R"("tileCount":8,"trapsCount":2,"portalCount":0,"poisonCount":0,)"
                               R"("webCount":0,"pikeCount":0,"antidoteCount":0,"potionCount":0,)"
                               R"("torchCount":0,"scrollCount":0,"coinsCount":0,"bonusesCount":0,)"
                               R"("ghostSpeed":300000000,"ghostDamage":0,"coinsReward":0,)"
                               R"("energyCost":0,"experienceOnLoss":0,"experienceOnWin":0})");
  const std::string farTick =
      write("far.jsonl", "{\"tick\":2,\"tap\":[0,0]}\n{\"tick\":4294967296,\"button\":\"skip\"}\n");
  const std::string aFile = write("a-file", "x");
  // A list whose single card is numbered 2. The entry is otherwise a usable level, so what is
  // refused is the numbering, which has to start at 1.
  const std::string gap = write("gap.json", R"({"levels":[{"levelID":2,"gameMode":"Easy","removeWallsCount":8,)"
                                            R"("tileCount":8,"trapsCount":2,"portalCount":0,"poisonCount":0,)"
                                            R"("webCount":0,"pikeCount":0,"antidoteCount":0,"potionCount":0,)"
                                            R"("torchCount":0,"scrollCount":0,"coinsCount":0,"bonusesCount":0,)"
                                            R"("ghostSpeed":1,"ghostDamage":0,"coinsReward":0,)"
                                            R"("energyCost":0,"experienceOnLoss":0,"experienceOnWin":0}]})");
  // Makes a genuine replay for the case that wrongly passes one as --inputs. It also proves that
  // the shared arguments work, so the failures below come from what each case adds.
  ASSERT_EQ(Cli("play " + run + "--record " + (dir / "run.jsonl").string()).exitCode, 0);

  struct Case {
    std::string arguments;
    std::string message;
  };
  // /dev/full can be opened but fails on writing with "no space left", which tests the write
  // rather than the open. /proc does not let a directory be made in it, even by root, so that case
  // fails under any user.
  const Case cases[] = {
      {"play --level " + fastGhost + " --hero Knight --seed 5",
       fastGhost + ": level: \"ghostSpeed\" must be in 0..16 on a board of side 8, got 300000000"},
      {"play " + run + "--inputs " + dir.string(), "input file " + dir.string() + " is a directory, not a file"},
      {"play " + run + "--inputs " + farTick, farTick + ": line 2: tick 4294967296 is past the last tick"},
      {"play " + run + "--inputs " + (dir / "run.jsonl").string(),
       "line 1: this is a replay's header, not an input: a replay is played with `cryptwake-cli replay FILE`"},
      {"play " + run + "--record /dev/full", "the replay /dev/full cannot be written: No space left on device"},
      {"play " + run + "--record " + dir.string(), "the replay " + dir.string() + " cannot be written: Is a directory"},
      {"simulate " + run + "--runs 1 --record " + aFile, "the replay directory " + aFile + " is a file"},
      {"simulate " + run + "--runs 1 --record /proc/cw-replays", "cannot make the replay directory /proc/cw-replays"},
      {"profile --profile " + dir.string(), "Profile " + dir.string() + " is a directory, not a profile file"},
      {"balance --levels " + gap, gap + R"(: levels[0] (levelID 2): "levelID" must be 1: the cards are numbered)"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.arguments);
    EXPECT_EQ(r.exitCode, 2) << c.arguments << "\n" << r.all;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << "\n" << r.err;
    // A refused command prints no result, not even when the replay is what could not be written: a
    // script reading standard output must not take the run for a success.
    EXPECT_EQ(r.out, "") << c.arguments;
  }
  EXPECT_TRUE(fs::is_directory(dir)) << "a directory named as the profile stays where it is";
  // A replay that cannot be written is removed again, as the full disk test checks. That cleanup
  // must spare a device, which a test running as root could really delete.
  EXPECT_TRUE(fs::exists("/dev/full"));
  fs::remove_all(dir);
}

TEST(CliTest, EverySampleLevelPlays) {
  // The levels are found by listing the directory, so a new sample is covered without touching the
  // test. EXPECT lets the loop go on after a failure and report each level that does not play.
  for (const auto& entry : fs::directory_iterator(fs::path(CW_SOURCE_DIR) / "tools" / "levels")) {
    const Result r = Cli("simulate --level " + entry.path().string() + " --hero Mage --runs 1 --seed 2");
    EXPECT_EQ(r.exitCode, 0) << entry.path() << "\n" << r.all;
  }
}

// A full disk is told as such; the profile is read but not moved, and no empty replay is left to pass for one.
TEST(CliTest, AFullDiskSaysSoAndLosesNothing) {
  // Declared first, so the file system is unmounted and its directory removed however the test
  // ends, including a failed ASSERT.
  cw::test::FullDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const std::string profile = (disk.Dir() / "profile.db").string();
  // The profile and the directory for the replays must exist before the disk is filled. Afterwards
  // there would be no room to create the profile, and the test would meet a different failure from
  // the one it is after.
  ASSERT_EQ(Cli("profile --profile " + profile).exitCode, 0);
  std::string before;
  std::getline(std::ifstream(profile, std::ios::binary), before, '\0');
  ASSERT_TRUE(fs::create_directory(disk.Dir() / "runs"));
  ASSERT_TRUE(disk.Fill());

  Result r = Cli("profile --profile " + profile);
  // Failing to save is a warning here, not an error: the profile could still be read, so its data
  // goes to standard output with exit code 0 and the complaint to standard error.
  EXPECT_EQ(r.exitCode, 0) << r.all;
  EXPECT_NE(r.err.find("Profile " + profile + " cannot be saved (no space left on the device)"), std::string::npos)
      << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["energy"], 20);
  std::string after;
  std::getline(std::ifstream(profile, std::ios::binary), after, '\0');
  EXPECT_EQ(after, before);
  // This is the name under which a file that is not a database is set aside. A lack of space must
  // not be mistaken for that kind of damage, or a good profile would be moved away.
  EXPECT_FALSE(fs::exists(profile + ".corrupt-1"));

  const std::string run =
      "--level " + std::string(CW_SOURCE_DIR) + "/tools/levels/medium-8x8.json --hero Knight --seed 5";
  const std::string replay = (disk.Dir() / "run.jsonl").string();
  r = Cli("play " + run + " --record " + replay);
  EXPECT_EQ(r.exitCode, 2) << r.all;
  EXPECT_NE(r.err.find("the replay " + replay + " cannot be written: No space left on device"), std::string::npos)
      << r.err;
  // The file may have been created before the first write failed, so the tool has to delete it
  // again. An empty file left here could pass for a recorded run.
  EXPECT_FALSE(fs::exists(replay));

  r = Cli("simulate " + run + " --runs 2 --record " + (disk.Dir() / "runs").string());
  EXPECT_EQ(r.exitCode, 2) << r.all;
  EXPECT_NE(r.err.find("/runs/run-1.jsonl cannot be written: No space left on device"), std::string::npos) << r.err;
  // Two runs were asked for and the message names the first. Neither may leave a file behind, so
  // the directory is as empty as when it was made.
  EXPECT_TRUE(fs::is_empty(disk.Dir() / "runs"));
}

TEST(CliTest, PlayRecordsAReplayThatPlaysTheSameAndBadFilesAreNamed) {
  const auto dir = std::filesystem::temp_directory_path() / ("cw-play-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string level = (dir / "level.json").string();
  std::ofstream(level) << R"({"levelID":2,"gameMode":"Medium","removeWallsCount":6,"tileCount":6,"trapsCount":3,)"
                          R"("portalCount":0,"poisonCount":0,"webCount":0,"pikeCount":0,"antidoteCount":0,)"
                          R"("potionCount":0,"torchCount":0,"scrollCount":0,"coinsCount":1,"bonusesCount":1,)"
                          R"("ghostSpeed":1,"ghostDamage":1,"coinsReward":10,"energyCost":1,"experienceOnLoss":1,)"
                          R"("experienceOnWin":2})";
  const std::string inputs = (dir / "inputs.jsonl").string();
  std::ofstream(inputs) << "{\"tick\":2,\"tap\":[0,0]}\n{\"tick\":120,\"tap\":[0,1]}\n{\"tick\":200,\"tap\":[1,1]}\n";
  const std::string replay = (dir / "run.jsonl").string();
  // The potion and the taps are given on this command line alone. The replay command below gets
  // just the file, so the recording has to carry the level, hero, seed, items and inputs for the
  // outputs to match.
  const Result played = Cli("play --level " + level + " --hero Knight --seed 5 --items potion --inputs " + inputs +
                            " --record " + replay);
  ASSERT_EQ(played.exitCode, 0) << played.out;
  const auto result = nlohmann::json::parse(played.out);
  for (const char* field : {"outcome", "score", "steps", "deaths", "ghostSteps", "coinsFound", "tick", "state"}) {
    EXPECT_TRUE(result.contains(field)) << field;
  }
  const Result replayed = Cli("replay " + replay);
  ASSERT_EQ(replayed.exitCode, 0) << replayed.out;
  EXPECT_EQ(replayed.out, played.out);

  // Tiles on a 6x6 board are numbered 0 to 5, so [6,1] is one past the edge. The valid first line
  // makes sure that lines are counted from 1 and the right one is named.
  std::ofstream(inputs) << "{\"tick\":2,\"tap\":[0,0]}\n{\"tick\":9,\"tap\":[6,1]}\n";
  Result bad = Cli("play --level " + level + " --hero Knight --seed 5 --inputs " + inputs);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.all.find("line 2: tap [6,1] is outside the 6x6 board"), std::string::npos) << bad.all;

  // A replay of another version says so instead of playing another game.
  std::string text;
  {
    // The surrounding braces close the reader before the file is rewritten below. Reading up to a
    // zero byte takes in the whole text, since JSON lines contain none.
    std::ifstream in(replay);
    std::getline(in, text, '\0');
  }
  const auto at = text.find("\"version\":\"");
  ASSERT_NE(at, std::string::npos);
  // The searched text, "version":" with its quotes, is 11 characters long, so the insertion lands
  // at the start of the value. Whatever the real version is, it becomes that text with 0.0.0-other
  // in front and cannot match.
  text.insert(at + 11, "0.0.0-other");
  std::ofstream(replay) << text;
  bad = Cli("replay " + replay);
  EXPECT_EQ(bad.exitCode, 4);
  EXPECT_NE(bad.all.find("would not play the same run"), std::string::npos) << bad.all;

  // Without a version it cannot be checked: the message names what is missing.
  auto header = nlohmann::json::parse(text.substr(0, text.find('\n')));
  header.erase("version");
  // Only the header line is replaced. The rest is taken from the line break onwards, so the inputs
  // below it keep their lines and the missing field is the one difference.
  std::ofstream(replay) << header.dump() << text.substr(text.find('\n'));
  bad = Cli("replay " + replay);
  EXPECT_EQ(bad.exitCode, 4);
  EXPECT_NE(bad.err.find(replay + " has no \"version\" in its header; this is version"), std::string::npos) << bad.err;
  std::filesystem::remove_all(dir);
}

TEST(CliTest, SimulatePrintsItsStatisticsAndRecordsReplaysThatPlayBack) {
  const auto dir = std::filesystem::temp_directory_path() / ("cw-sim-" + std::to_string(::getpid()));
  // Removed but not created again: the tool has to make the replay directory itself.
  std::filesystem::remove_all(dir);
  const std::string level = std::string(CW_SOURCE_DIR) + "/tools/levels/medium-8x8.json";
  const Result r = Cli("simulate --level " + level + " --hero Knight --runs 3 --seed 7 --record " + dir.string());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto stats = nlohmann::json::parse(r.out);
  EXPECT_EQ(stats["runs"], 3);
  for (const char* field :
       {"wins", "stalled", "winRate", "medianScore", "stars", "medianSteps", "medianDeaths", "runsPerSecond"}) {
    EXPECT_TRUE(stats.contains(field)) << field;
  }
  // Replay files are numbered from 1, so three runs give run-1 to run-3. ASSERT stops at a missing
  // file, where replaying it would just add a second, less clear failure.
  for (int i = 1; i <= 3; ++i) {
    const std::string replay = (dir / ("run-" + std::to_string(i) + ".jsonl")).string();
    ASSERT_TRUE(std::filesystem::exists(replay));
    const Result again = Cli("replay " + replay);
    EXPECT_EQ(again.exitCode, 0) << again.out;
  }
  std::filesystem::remove_all(dir);
}

// A designer's draft list swept by the bot: one line per level, the same figures for the same seed, and the curve.
TEST(CliTest, BalanceSweepsAListIntoOneLinePerLevelAndAChart) {
  const fs::path dir = fs::temp_directory_path() / ("cw-balance-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string list = (dir / "levels.json").string();
  std::ofstream(list) << R"({"levels":[
    // comments are allowed, as in data/levels.json
    {"levelID":1,"gameMode":"Easy","tileCount":5,"removeWallsCount":5,"ghostSpeed":1,"ghostDamage":0,)"
                         R"("pikeCount":1,"webCount":0,"portalCount":0,"poisonCount":0,"trapsCount":0,"potionCount":1,)"
                         R"("torchCount":0,"scrollCount":0,"antidoteCount":0,"coinsCount":1,"bonusesCount":0,)"
                         R"("energyCost":2,"coinsReward":20,"experienceOnWin":14,"experienceOnLoss":4},
    {"levelID":2,"gameMode":"Medium","tileCount":6,"removeWallsCount":6,"ghostSpeed":1,"ghostDamage":1,)"
                         R"("pikeCount":1,"webCount":1,"portalCount":0,"poisonCount":0,"trapsCount":1,"potionCount":1,)"
                         R"("torchCount":1,"scrollCount":0,"antidoteCount":0,"coinsCount":1,"bonusesCount":1,)"
                         R"("energyCost":3,"coinsReward":30,"experienceOnWin":20,"experienceOnLoss":5}]})";
  const std::string chart = (dir / "curve.svg").string();
  const Result all = Cli("balance --levels " + list + " --runs 3 --hero all --seed 4 --chart " + chart);
  ASSERT_EQ(all.exitCode, 0) << all.all;
  std::vector<nlohmann::json> lines;
  std::istringstream out(all.out);
  // Each output line must be a JSON document of its own. Stray text between them makes the parser
  // throw, which fails the test.
  for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2U) << all.out;
  const char* const classes[] = {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json& l = lines[i];
    EXPECT_EQ(l["level"], i + 1);
    EXPECT_EQ(l["mode"], i == 0 ? "Easy" : "Medium");
    EXPECT_EQ(l["tileCount"], i == 0 ? 5 : 6);
    EXPECT_EQ(l["runs"], 3);
    ASSERT_EQ(l["winRate"].size(), 6U) << l;
    int wins = 0;
    for (const char* c : classes) {
      ASSERT_TRUE(l["winRate"].contains(c)) << c;
      const double rate = l["winRate"][c];
      EXPECT_TRUE(rate >= 0.0 && rate <= 1.0) << l;
      // Turns a rate back into a number of wins out of 3 runs. The added half rounds to the
      // nearest whole number: a rate of 0.667 gives 2.501, which is cut to 2, where plain cutting
      // could lose a win to a rate slightly too low.
      wins += static_cast<int>(rate * 3 + 0.5);
    }
    // The runs are counted per class but the wins over the six classes together, so with 3 runs a
    // level can show up to 18 wins. Each win falls under exactly one star count, which is why the
    // three star figures add up to the same number.
    EXPECT_EQ(l["wins"], wins) << l;
    EXPECT_EQ(l["stars"]["1"].get<int>() + l["stars"]["2"].get<int>() + l["stars"]["3"].get<int>(), wins) << l;
    EXPECT_TRUE(l["stalled"].is_number_integer() && l["medianScore"].is_number() && l["medianSteps"].is_number()) << l;
  }
  std::string svg;
  std::getline(std::ifstream(chart), svg, '\0');
  EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << svg.substr(0, 80);
  // The lambda holds the chart text by reference, so after the second chart is loaded further down
  // it counts in that one.
  const auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (auto at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<polyline"), 6U);
  for (const char* c : classes) EXPECT_NE(svg.find(">" + std::string(c) + "</text>"), std::string::npos) << c;
  EXPECT_EQ(count(">Easy</text>") + count(">Medium</text>"), 2U) << "a band per run of levels of one mode";

  // One class: its rate alone and its line alone; the same seed plays the same runs.
  const std::string warrior = "balance --levels " + list + " --runs 2 --hero Warrior --seed 9 --chart " + chart;
  const Result one = Cli(warrior);
  ASSERT_EQ(one.exitCode, 0) << one.all;
  EXPECT_EQ(nlohmann::json::parse(one.out.substr(0, one.out.find('\n')))["winRate"].size(), 1U) << one.out;
  EXPECT_EQ(Cli(warrior).out, one.out);
  // If the file cannot be opened, getline leaves the string untouched. Clearing it first keeps the
  // earlier chart from being examined in place of the new one.
  svg.clear();
  std::getline(std::ifstream(chart), svg, '\0');
  EXPECT_EQ(count("<polyline"), 1U);
  fs::remove_all(dir);
}

std::string FileText(const fs::path& path) {
  std::string text;
  // A replay is text without zero bytes, so this reads it whole. A file that cannot be opened
  // gives an empty string, and two missing files would compare equal; callers need a separate
  // check that the files exist.
  std::getline(std::ifstream(path, std::ios::binary), text, '\0');
  return text;
}

// Runs spread over threads: the same output (but for the speed) and the same replays as on one.
TEST(CliTest, SimulateGivesTheSameStatisticsAndReplaysOnAnyNumberOfThreads) {
  const fs::path dir = fs::temp_directory_path() / ("cw-jobs-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string level = std::string(CW_SOURCE_DIR) + "/tools/levels/medium-8x8.json";
  const std::string sweeps[] = {"--level " + level + " --hero Knight --runs 40 --seed 3",
                                "--tutorial-stage 3 --hero Thief --items potion,torch --runs 12 --seed 11"};
  // The speed depends on the clock and differs between runs. Matching from the key up to the next
  // comma or brace lets both outputs carry 0 there, so the remaining text can be compared exactly.
  const std::regex speed(R"("runsPerSecond":[^,}]*)");
  for (const std::string& sweep : sweeps) {
    std::string outputs[2];
    const int jobs[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
      const fs::path runs = dir / std::to_string(jobs[k]);
      const Result r = Cli("simulate " + sweep + " --jobs " + std::to_string(jobs[k]) + " --record " + runs.string());
      ASSERT_EQ(r.exitCode, 0) << sweep << "\n" << r.all;
      outputs[k] = std::regex_replace(r.out, speed, R"("runsPerSecond":0)");
    }
    EXPECT_EQ(outputs[0], outputs[1]) << sweep;
    const int count = nlohmann::json::parse(outputs[0])["runs"];
    // Counts the files before comparing them, since a missing replay reads as empty text. It also
    // catches extra files, such as a run written twice under different names.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "8"), fs::directory_iterator()), count);
    for (int i = 1; i <= count; ++i) {
      const std::string name = "run-" + std::to_string(i) + ".jsonl";
      EXPECT_EQ(FileText(dir / "1" / name), FileText(dir / "8" / name)) << sweep << ": " << name;
    }
    // The second sweep uses the same two directories. The 40 replays of the first would otherwise
    // still be there when 12 are expected.
    fs::remove_all(dir);
  }
}

// A designer reads a run event by event; the tutorial is played and swept headless like any level.
TEST(CliTest, TraceTutorialStagesKeysAndRestamp) {
  const auto dir = std::filesystem::temp_directory_path() / ("cw-trace-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Stage 2 from its fixed position: the one step, the ghost's strike that sends the hero home.
  const std::string inputs = (dir / "inputs.jsonl").string();
  // Hints come one at a time: the one up first, then the one whose closing hands the turn to the ghost.
  std::ofstream(inputs)
      << "{\"tick\":2,\"tap\":[1,2]}\n{\"tick\":200,\"button\":\"closeInfoPanel\"}\n"
         "{\"tick\":270,\"button\":\"closeInfoPanel\"}\n{\"tick\":340,\"button\":\"closeInfoPanel\"}\n";
  const Result played = Cli("play --tutorial-stage 2 --hero Warrior --seed 3 --inputs " + inputs + " --trace");
  ASSERT_EQ(played.exitCode, 0) << played.all;
  std::vector<nlohmann::json> lines;
  std::istringstream out(played.out);
  for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_GE(lines.size(), 4U);
  EXPECT_FALSE(lines.back().contains("event")) << "the result line comes last";
  std::vector<std::string> events;
  // Stops one short of the end, because the last line is the result and has no event name.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) events.push_back(lines[i]["event"]);
  const auto has = [&](const char* name) { return std::find(events.begin(), events.end(), name) != events.end(); };
  EXPECT_TRUE(has("step") && has("ghostStep") && has("strike") && has("damage") && has("turn")) << played.out;
  const auto step =
      std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.value("event", "") == "step"; });
  EXPECT_EQ((*step)["from"], nlohmann::json::array({1, 1}));
  EXPECT_EQ((*step)["to"], nlohmann::json::array({1, 2}));

  // --keys gives the same run as the stage it names.
  const std::string keys = (dir / "keys.json").string();
  // The stage is given by the saved key that finishing the first tutorial leaves, with its value
  // as a string. It must lead to the same start as --tutorial-stage 2 above.
  std::ofstream(keys) << R"({"FirstTutorialComplete":"true"})";
  const std::string level = (dir / "level.json").string();
  std::ofstream(level) << R"({"levelID":0,"gameMode":"Easy","removeWallsCount":9,"tileCount":4,"trapsCount":0,)"
                          R"("portalCount":0,"poisonCount":0,"webCount":0,"pikeCount":0,"antidoteCount":0,)"
                          R"("potionCount":0,"torchCount":0,"scrollCount":0,"coinsCount":0,"bonusesCount":0,)"
                          R"("ghostSpeed":1,"ghostDamage":0,"coinsReward":0,"energyCost":0,"experienceOnLoss":0,)"
                          R"("experienceOnWin":10})";
  const Result keyed = Cli("play --level " + level + " --keys " + keys + " --hero Warrior --seed 3 --inputs " + inputs);
  ASSERT_EQ(keyed.exitCode, 0) << keyed.all;
  // Without --trace the result line is printed alone. dump() writes compact JSON with sorted keys,
  // so the tool's line has to have that same form for the texts to be equal.
  EXPECT_EQ(keyed.out, lines.back().dump() + "\n");
  // Both options decide where the tutorial starts, so giving them together is refused rather than
  // letting one win.
  const Result both = Cli("play --tutorial-stage 2 --keys " + keys + " --hero Warrior --seed 3");
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("cannot be given together"), std::string::npos) << both.err;

  // The tutorial swept by the bot; a replay of another data set is refused, and taken with --restamp.
  const Result swept =
      Cli("simulate --tutorial-stage 1 --hero Mage --runs 4 --seed 1 --record " + (dir / "runs").string());
  ASSERT_EQ(swept.exitCode, 0) << swept.all;
  EXPECT_EQ(nlohmann::json::parse(swept.out)["stalled"], 0);
  const std::string replay = (dir / "runs" / "run-1.jsonl").string();
  std::string text;
  {
    std::ifstream in(replay);
    std::getline(in, text, '\0');
  }
  const std::string original = Cli("replay " + replay).out;
  const auto hash = text.find("\"dataHash\":\"");
  ASSERT_NE(hash, std::string::npos);
  // The searched text, "dataHash":" with its quotes, is 12 characters long, and 16 characters
  // after it are exchanged for 16 others. The header stays well formed and just as long; only the
  // fingerprint of the data is wrong.
  text.replace(hash + 12, 16, "0123456789abcdef");
  std::ofstream(replay) << text;
  EXPECT_EQ(Cli("replay " + replay).exitCode, 4);
  const Result restamped = Cli("replay " + replay + " --restamp");
  ASSERT_EQ(restamped.exitCode, 0) << restamped.all;
  // Restamping must not change the game: the output equals the one taken before the hash was
  // altered. The plain replay after it shows that the new stamp was written to the file and not
  // merely ignored for one run.
  EXPECT_EQ(restamped.out, original);
  EXPECT_EQ(Cli("replay " + replay).out, original) << "stamped with this data, it plays again";
  std::filesystem::remove_all(dir);
}

TEST(CliTest, StringsPrintsATranslation) {
  const Result german = Cli("strings --lang German Warrior");
  ASSERT_EQ(german.exitCode, 0) << german.out;
  // A key that is not found is printed back as it is, as no_such_key shows below. Getting
  // "Warrior" here would therefore mean a failed lookup, even with exit code 0.
  EXPECT_NE(german.out, "Warrior\n");
  EXPECT_NE(german.out, "\n");
  const Result counter = Cli("strings --lang English steps_counter 7");
  EXPECT_NE(counter.out.find('7'), std::string::npos) << counter.out;
  EXPECT_EQ(Cli("strings --lang English no_such_key 7").out, "no_such_key\n");
  EXPECT_EQ(Cli("strings Warrior").exitCode, 2);
  // The English spelling and the stored one name the same column.
  const Result ukrainian = Cli("strings --lang Ukrainian Warrior");
  EXPECT_EQ(ukrainian.exitCode, 0) << ukrainian.all;
  EXPECT_EQ(ukrainian.out, Cli("strings --lang Ukranian Warrior").out);
  EXPECT_NE(ukrainian.out, "Warrior\n");
}

TEST(CliTest, HelpNamesTheHeroesAndTheLanguages) {
  const Result help = Cli("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Warrior, Mage, Ranger, Barbarian, Knight, Thief"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Russian, English, Ukrainian, German"), std::string::npos) << help.out;
}

TEST(CliTest, ProfileIsCompactedAndASecondWriterIsTurnedAway) {
  const auto dir = std::filesystem::temp_directory_path() / ("cw-cli-" + std::to_string(::getpid()));
  // The first run starts without the directory, so the tool has to create it along with a fresh
  // profile.
  std::filesystem::remove_all(dir);
  const std::string path = (dir / "profile.db").string();
  Result r = Cli("profile --profile " + path);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto fresh = nlohmann::json::parse(r.out);
  EXPECT_EQ(fresh["energy"], 20);
  EXPECT_EQ(fresh["level"], 1);

  // Another running copy holds the lock file.
  const int fd = ::open((path + ".lock").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A lock taken with flock belongs to this opening of the file. The tool opens the file for
  // itself and so meets the lock like any stranger, although the test started it. LOCK_NB makes
  // the test fail at once instead of hanging if something else holds it.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  r = Cli("profile --profile " + path);
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_NE(r.all.find("another running copy"), std::string::npos) << r.all;
  ::close(fd);

  // A file that is not a database is kept aside and a fresh profile is used.
  std::filesystem::remove(path);
  // 4096 bytes of x have the size of a plausible database page but no database header. The tool
  // must notice this from the content, move the file aside and still exit with 0.
  std::ofstream(path) << std::string(4096, 'x');
  r = Cli("profile --profile " + path);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt-1"));
  std::filesystem::remove_all(dir);
}

}  // namespace
