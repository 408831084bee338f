#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cw::server {

// What the server keeps, behind one interface so that one process on SQLite and many on
// PostgreSQL run the same endpoints. Every call is safe from any server thread.
class Storage {
 public:
  struct Device {
    std::string playerId;
    std::string secretHash;  // of the install secret: the secret itself is never stored
  };

  virtual ~Storage() = default;

  virtual std::optional<Device> FindDevice(const std::string& installId) = 0;
  // A new player for a new install, named "User" and a number no other player has; false when
  // the install id is taken (by a racing login).
  virtual bool AddDevice(const std::string& installId, const Device& device) = 0;

  // Sessions by the hash of their token; a session past its expiry is not found.
  virtual void AddSession(const std::string& tokenHash, const std::string& playerId, std::int64_t expiresMs) = 0;
  virtual std::optional<std::string> SessionPlayer(const std::string& tokenHash, std::int64_t nowMs) = 0;

  // An online run the server gave a seed to; a score is taken for it once.
  struct Run {
    std::string runId;
    std::string playerId;
    std::uint64_t seed = 0;
    int levelId = 0;
    std::string hero;
    std::string items;  // as registered, comma-separated
    std::int64_t createdMs = 0;
  };
  virtual void AddRun(const Run& run) = 0;
  // The run, taken for scoring: nothing when it is unknown, another player's or already taken.
  virtual std::optional<Run> TakeRun(const std::string& runId, const std::string& playerId) = 0;

  // Best scores per board and player: raised, never lowered.
  struct Score {
    std::string playerId;
    std::int64_t value = 0;
  };
  // True when `value` is now the player's best on the board.
  virtual bool RaiseBest(const std::string& board, const std::string& playerId, std::int64_t value) = 0;
  virtual std::vector<Score> Scores(const std::string& board) = 0;
  virtual std::string DisplayName(const std::string& playerId) = 0;
  // A chosen name, unique by its folded form; at most `perDay` changes in any 24 hours.
  enum class NameChange { Done, Taken, TooOften };
  virtual NameChange SetName(const std::string& playerId, const std::string& name, const std::string& folded,
                             std::int64_t nowMs, int perDay) = 0;

  // A house video handed out: its nonce completes it once, for its player, before it expires.
  struct Video {
    std::string nonce;
    std::string playerId;
    std::string slot;
    std::int64_t issuedMs = 0;
  };
  // Adds the video unless the player already had `perDay` in the last 24 hours.
  virtual bool AddVideo(const Video& video, int perDay) = 0;
  // The video, taken once: nothing when unknown, another player's or already completed.
  virtual std::optional<Video> CompleteVideo(const std::string& nonce, const std::string& playerId) = 0;

  // The remote tuning values as one JSON object, and its version (bumped on every change).
  struct Config {
    std::string json;
    std::int64_t version = 0;
  };
  virtual Config GetConfig() = 0;
  virtual void SetConfig(const std::string& json) = 0;
};

// Opens the storage a `--db` value names: "sqlite:PATH" (PostgreSQL comes next); nothing, with
// the reason, when it cannot be opened.
std::unique_ptr<Storage> OpenStorage(const std::string& url, std::string& error);

}  // namespace cw::server
