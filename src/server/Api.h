#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/GameConfig.h"
#include "server/RankIndex.h"
#include "server/Storage.h"

namespace cw::server {

// A request as the endpoints see it, whatever carried it.
struct Request {
  std::string method;  // "GET", "POST", "PUT", "OPTIONS"
  std::string target;  // path and query
  std::string body;
  std::string authorization;  // the Authorization header as sent
  std::string ifNoneMatch;
  std::string peer;  // the client's address, for the rate limits
};

struct Response {
  int status = 200;
  std::string body;
  std::string etag;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // any others
};

// The endpoints under /v1: each a short pipeline (rate-limit, parse, authenticate, validate,
// act, answer). Errors answer {"error": "..."} with the status that fits.
class Api {
 public:
  struct Options {
    std::string adminToken;  // empty: the admin endpoints refuse every call
    std::int64_t sessionMs = 30LL * 24 * 3600 * 1000;
    int requestsPerSecond = 50;              // per address, with a burst of twice as many
    int playerRequestsPerSecond = 20;        // per player on the calls with a session, whatever its address
    std::function<std::int64_t()> nowMs;     // the wall clock; tests set their own
    std::int64_t runMs = 6LL * 3600 * 1000;  // a run's score is taken this long after it started
    // How stale the ranks of a store shared with other processes may get before they are brought
    // up to date from its change feed.
    int rankRefreshMs = 50;
  };
  // `game`: the rules and data a score's replay is played with, the client's own.
  Api(Storage& storage, const GameConfig& game, Options options);

  Response Handle(const Request& request);

  static constexpr std::size_t kMaxBody = 64 * 1024;  // bigger bodies get 413 before they are read
  static constexpr int kVideosPerDay = 20;
  static constexpr std::int64_t kVideoMs = 30'000;  // a house clip's length; completing sooner is refused
  static constexpr int kLockAfterFailures = 5;      // wrong passwords in a row before a lock
  static constexpr std::int64_t kLockMs = 15LL * 60 * 1000;
  static constexpr std::size_t kMaxEventsPerBatch = 100;
  static constexpr std::size_t kMaxEventParams = 16;
  static constexpr std::size_t kMaxParamText = 100;  // bytes of a text parameter

 private:
  Response Time() const;
  Response Dispatch(const Request& request);
  Response DeviceLogin(const Request& request);
  Response PasswordLogin(const Request& request);
  // A session about to be granted: the token the player gets, its hash the store keeps.
  struct Grant {
    std::string token;
    std::string tokenHash;
    std::int64_t expiresMs = 0;
  };
  Grant MakeGrant() const;
  Response NewSession(const std::string& playerId);
  // The answer of a login whose session is stored already.
  Response Granted(const std::string& playerId, const Grant& grant);
  Response Analytics(const Request& request);
  Response AdminPage(const Request& request);
  bool IsAdmin(const Request& request) const;
  Response GetConfig(const Request& request);
  Response PutConfig(const Request& request);
  Response StartRun(const Request& request);
  Response SetName(const Request& request);
  Response OfferVideo(const Request& request);
  Response CompleteVideo(const Request& request, const std::string& nonce);
  static constexpr int kNameChangesPerDay = 3;
  Response Score(const Request& request);
  Response AroundMe(const Request& request, const std::string& board);
  // The board's ranks (one of the three boards), loaded on first use and, over a shared store,
  // brought up to date now and then.
  RankIndex& Board(const std::string& board);
  // Takes a token from the bucket of `who` (an address, or "player:" and an id).
  bool Allowed(const std::string& who, int perSecond);
  std::optional<std::string> Player(const Request& request);
  // The session's player within its own rate limit, or the refusal to answer with.
  struct Authorised {
    std::optional<std::string> player;
    Response refusal;
  };
  Authorised Authorise(const Request& request);

  Storage& storage_;
  const GameConfig& game_;
  Options options_;
  struct BoardState {
    RankIndex index;
    std::mutex refreshMutex;
    std::atomic<std::int64_t> cursor{0};  // of the store's change feed; 0 before the first load
    std::atomic<std::int64_t> refreshedAtMs{0};
  };
  // The three boards, made at the start: the map never changes after, so readers take no lock.
  std::unordered_map<std::string, std::unique_ptr<BoardState>> boards_;
  // Sessions found (they never change once made), so most calls ask the store nothing about theirs.
  std::shared_mutex sessionsMutex_;
  std::unordered_map<std::string, Storage::Session> sessions_;
  void KeepSession(const std::string& tokenHash, const Storage::Session& session);
  static constexpr std::size_t kSessionsKept = 1'000'000;
  std::once_flag dummyHashOnce_;
  std::string dummyHash_;  // verified against for unknown users, so they take as long as known ones
  // Token buckets by address, in shards by the address's hash so that threads serving different
  // callers seldom wait on one lock.
  struct Bucket {
    double tokens = 0.0;
    std::int64_t atMs = 0;
  };
  struct BucketShard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };
  static constexpr std::size_t kBucketShards = 16;
  static constexpr std::size_t kBucketsKept = 100'000;  // past this many, quiet callers are forgotten
  std::array<BucketShard, kBucketShards> bucketShards_;
};

// The remote tuning keys and whether a value is in its form: the operator's writes are checked
// before any client can read them.
bool ValidTuningValue(const std::string& key, const std::string& value, std::string& why);

}  // namespace cw::server
