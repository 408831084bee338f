#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct Result {
  int exitCode = -1;
  std::string out;
};

// Runs the command-line tool with stderr folded into the output.
Result Cli(const std::string& arguments) {
  Result r;
  const std::string command = std::string(CW_CLI_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) r.out += buffer.data();
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << "\n" << r.out;
  }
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
  EXPECT_NE(r.out.find("another running copy"), std::string::npos) << r.out;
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
