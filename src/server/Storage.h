#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cw::server {

// The store cannot answer (its database is gone or refused a statement): the call is answered
// 503 rather than as if nothing were stored.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
  // The install's device, found; or, for a new install, `fresh` added as a new player named "User"
  // and a number no other player has, with its first session (`tokenHash` until `expiresMs`) in the
  // same commit, so that a new player costs the store one write. Nothing when a racing login of
  // the same install holds it and this one cannot see it yet: FindDevice then.
  struct FoundDevice {
    Device device;
    bool made = false;  // added now, with the session
  };
  virtual std::optional<FoundDevice> FindOrAddDevice(const std::string& installId, const Device& fresh,
                                                     const std::string& tokenHash, std::int64_t expiresMs) = 0;

  // Sessions by the hash of their token. A session never changes once written, so callers may keep
  // what they found; they judge its expiry themselves.
  struct Session {
    std::string playerId;
    std::int64_t expiresMs = 0;
  };
  virtual void AddSession(const std::string& tokenHash, const std::string& playerId, std::int64_t expiresMs) = 0;
  virtual std::optional<Session> FindSession(const std::string& tokenHash) = 0;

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
    std::string displayName;  // filled by ScoresSince
  };
  // True when `value` is now the player's best on the board.
  virtual bool RaiseBest(const std::string& board, const std::string& playerId, std::int64_t value) = 0;
  // The board's best scores changed since `cursor` (0: all of them), with their players' names, and
  // the cursor to ask from next time; a score may come again (a new name brings it again), never
  // one lower than the player's last.
  struct ScoreChanges {
    std::vector<Score> scores;
    std::int64_t cursor = 0;
  };
  virtual ScoreChanges ScoresSince(const std::string& board, std::int64_t cursor) = 0;
  // Whether other server processes write to the same store, so the ranks held in memory must be
  // brought up to date from it.
  virtual bool Shared() const { return false; }
  // The display names of the players, in their order ("" for an unknown one).
  virtual std::vector<std::string> DisplayNames(const std::vector<std::string>& playerIds) = 0;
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

  // Logins by user name and password, for a player who wants one on several devices.
  struct Account {
    std::string playerId;
    std::string passwordHash;  // Argon2id, in libsodium's string form with its salt and limits
    int failures = 0;          // in a row since the last success or lock
    std::int64_t lockedUntilMs = 0;
  };
  virtual std::optional<Account> FindAccount(const std::string& user) = 0;
  // An account for `playerId`, made a new automatically named player first when `newPlayer`; false
  // when the user name is taken or the player has an account already.
  virtual bool AddAccount(const std::string& user, const std::string& playerId, bool newPlayer,
                          const std::string& passwordHash) = 0;
  // Counts a failed password; the `lockAfter`-th in a row locks the account until `lockedUntilMs`.
  virtual void FailLogin(const std::string& user, int lockAfter, std::int64_t lockedUntilMs) = 0;
  virtual void ClearLoginFailures(const std::string& user) = 0;

  // Analytics events as the game logged them, and the per-level counts kept from them.
  struct Event {
    std::string playerId;
    std::string name;
    std::string paramsJson;  // the checked parameters, as a JSON object
    int level = -1;          // from "LevelName" ("Level 3" is 3, "Tutorial" 0); -1 when it has none
    bool win = false;        // a level end with success "Win"
    std::int64_t clientMs = 0;
    std::int64_t receivedMs = 0;
  };
  virtual void AddEvents(const std::vector<Event>& events) = 0;
  // What an event adds to its level's (starts, wins).
  static std::pair<std::int64_t, std::int64_t> FunnelCounts(const Event& event);
  struct LevelFunnel {
    int level = 0;
    std::int64_t starts = 0;
    std::int64_t wins = 0;
  };
  virtual std::vector<LevelFunnel> Funnel() = 0;
};

// Opens the storage a `--db` value names: "sqlite:PATH" or a PostgreSQL URL
// ("postgresql://USER@HOST:PORT/DB", keeping up to `connections` connections); nothing, with the
// reason, when it cannot be opened.
std::unique_ptr<Storage> OpenStorage(const std::string& url, std::string& error, int connections = 4);
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& path, std::string& error);
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, std::string& error, int connections);

}  // namespace cw::server
