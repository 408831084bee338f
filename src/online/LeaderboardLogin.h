#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "online/ServerCall.h"
#include "platform/Asset.h"
#include "platform/Engine.h"

namespace cw {

// The player on the game server: the device login at start (an install id and a random 256-bit
// install secret, made at the first start and kept in the profile), the nickname, the seed of each
// online run, the publication of a won run's replay and the leaderboard around the player. Nothing
// here blocks play: without the server the end screen shows the no-connection line.
class LeaderboardLogin final : public Behaviour {
 public:
  static LeaderboardLogin* Instance();

  void Awake() override;
  void Start() override;
  void Update() override;

  void PublishScore(const std::string& leaderboardName, int score);
  void GetLeaderBoard(const std::string& leaderboardName);
  // Nickname panel buttons.
  void RegisterNickName();
  void CloseButton();

  // "Bearer <session>" for the calls that need one; empty before the login.
  std::string Authorization() const { return session.empty() ? std::string() : "Bearer " + session; }
  // The server refused the session (expired): log in again before the next call.
  void SessionRefused();
  // A login is wanted and not done yet (the server has not answered so far).
  bool LoginPending() const { return loginWanted_ && !isLoggedIn; }

  Ref<Node> changeNickPanel, nickField, nickErrorText, done;
  Asset errorField, normalField;

  bool isLoggedIn = false;
  bool needToGetLeaderboard = false;
  bool tryToChangeNick = false;
  std::string playerName;
  std::string leaderboardName;
  std::string playerId;
  std::string session;

  // The run the server seeded, kept from its start to its end screen.
  struct OnlineRun {
    std::string runId;
    std::uint64_t seed = 0;
    int levelId = 0;
    bool started = false;  // the level scene was built with its seed
  };
  std::optional<OnlineRun> onlineRun;

  static constexpr const char* kInstallIdKey = "installId";
  static constexpr const char* kInstallSecretKey = "installSecret";
  static constexpr const char* kNickNameKey = "NickName";

 private:
  void LogIn();
  void AskForRunSeed();
  void SendScore();
  void SendName(const std::string& name);
  void ShowNickRefusal(const std::string& why);
  Routine AcceptedName();
  Routine FlashField();
  Routine FetchLater(std::string board);

  ServerCall loginCall_, runCall_, scoreCall_, boardCall_, nameCall_;
  std::string lastScene_;
  bool loginWanted_ = false;
  struct Publication {
    std::string board;
    int score = 0;
    std::string runId;
  };
  std::optional<Publication> toPublish_;
  std::string replayText_;
};

// A random text of `bytes` bytes as hexadecimal digits, from the system's random source.
std::string RandomHexText(std::size_t bytes);

// Percent-escapes a path segment ("Hard Mode Leaderboard" -> "Hard%20Mode%20Leaderboard").
std::string EscapePathSegment(const std::string& text);

}  // namespace cw
