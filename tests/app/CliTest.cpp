#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

struct Result {
  int exitCode = -1;
  std::string out;  // standard output
  std::string all;  // standard output, then standard error
};

// Runs the command-line tool, keeping what it printed and what it complained about.
Result Cli(const std::string& arguments) {
  Result r;
  const std::string errors =
      (std::filesystem::temp_directory_path() / ("cw-cli-err-" + std::to_string(::getpid()))).string();
  const std::string command = std::string(CW_CLI_PATH) + " " + arguments + " 2>" + errors;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) r.out += buffer.data();
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errors);
  std::stringstream err;
  err << in.rdbuf();
  r.all = r.out + err.str();
  std::filesystem::remove(errors);
  return r;
}

TEST(CliTest, MazeJsonIsCompleteAndTheSameForTheSameSeed) {
  const Result a = Cli("maze --size 6 --remove 4 --seed 11 --json");
  ASSERT_EQ(a.exitCode, 0) << a.out;
  EXPECT_EQ(Cli("maze --size 6 --remove 4 --seed 11 --json").out, a.out);
  EXPECT_NE(Cli("maze --size 6 --remove 4 --seed 12 --json").out, a.out);
  const auto board = nlohmann::json::parse(a.out);
  EXPECT_EQ(board["size"], 6);
  EXPECT_EQ(board["seed"], 11);
  EXPECT_EQ(board["removed"], 4);
  ASSERT_EQ(board["tiles"].size(), 36U);
  const auto& last = board["tiles"][35];
  EXPECT_EQ(last["name"], "Tile5_5");
  EXPECT_EQ(last["z"], 5);
  EXPECT_TRUE(last["top"].get<bool>() && last["right"].get<bool>());  // the boundary is closed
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
  const Case cases[] = {
      {"maze --size 0", "--size must be an integer from 1 to 256"},
      {"maze --size eight", "--size must be an integer"},
      {"maze --colour red", "unknown option --colour"},
      {"dance", "unknown command"},
      {"maze --data /nonexistent", "/nonexistent/heroes.json: cannot be read"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.arguments);
    EXPECT_EQ(r.exitCode, 2) << c.arguments;
    EXPECT_NE(r.all.find(c.message), std::string::npos) << c.arguments << "\n" << r.all;
  }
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

  std::ofstream(inputs) << "{\"tick\":2,\"tap\":[0,0]}\n{\"tick\":9,\"tap\":[6,1]}\n";
  Result bad = Cli("play --level " + level + " --hero Knight --seed 5 --inputs " + inputs);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.all.find("line 2: tap [6,1] is outside the 6x6 board"), std::string::npos) << bad.all;

  // A replay of another version says so instead of playing another game.
  std::string text;
  {
    std::ifstream in(replay);
    std::getline(in, text, '\0');
  }
  const auto at = text.find("\"version\":\"");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 11, "0.0.0-other");
  std::ofstream(replay) << text;
  bad = Cli("replay " + replay);
  EXPECT_EQ(bad.exitCode, 4);
  EXPECT_NE(bad.all.find("would not play the same run"), std::string::npos) << bad.all;
  std::filesystem::remove_all(dir);
}

TEST(CliTest, SimulatePrintsItsStatisticsAndRecordsReplaysThatPlayBack) {
  const auto dir = std::filesystem::temp_directory_path() / ("cw-sim-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string level = std::string(CW_SOURCE_DIR) + "/tools/levels/medium-8x8.json";
  const Result r = Cli("simulate --level " + level + " --hero Knight --runs 3 --seed 7 --record " + dir.string());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto stats = nlohmann::json::parse(r.out);
  EXPECT_EQ(stats["runs"], 3);
  for (const char* field :
       {"wins", "winRate", "medianScore", "stars", "medianSteps", "medianDeaths", "runsPerSecond"}) {
    EXPECT_TRUE(stats.contains(field)) << field;
  }
  for (int i = 1; i <= 3; ++i) {
    const std::string replay = (dir / ("run-" + std::to_string(i) + ".jsonl")).string();
    ASSERT_TRUE(std::filesystem::exists(replay));
    const Result again = Cli("replay " + replay);
    EXPECT_EQ(again.exitCode, 0) << again.out;
  }
  std::filesystem::remove_all(dir);
}

TEST(CliTest, StringsPrintsATranslation) {
  const Result german = Cli("strings --lang German Warrior");
  ASSERT_EQ(german.exitCode, 0) << german.out;
  EXPECT_NE(german.out, "Warrior\n");
  EXPECT_NE(german.out, "\n");
  const Result counter = Cli("strings --lang English steps_counter 7");
  EXPECT_NE(counter.out.find('7'), std::string::npos) << counter.out;
  EXPECT_EQ(Cli("strings --lang English no_such_key 7").out, "no_such_key\n");
  EXPECT_EQ(Cli("strings Warrior").exitCode, 2);
}

TEST(CliTest, ProfileIsCompactedAndASecondWriterIsTurnedAway) {
  const auto dir = std::filesystem::temp_directory_path() / ("cw-cli-" + std::to_string(::getpid()));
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
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  r = Cli("profile --profile " + path);
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_NE(r.all.find("another running copy"), std::string::npos) << r.all;
  ::close(fd);

  // A file that is not a database is kept aside and a fresh profile is used.
  std::filesystem::remove(path);
  std::ofstream(path) << std::string(4096, 'x');
  r = Cli("profile --profile " + path);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt-1"));
  std::filesystem::remove_all(dir);
}

}  // namespace
