/*
 * Answers the game's HTTP requests for logins, tuning values, runs and scores, leaderboards,
 * names, rewarded videos and analytics, and serves the operator's page. Handle applies the address
 * budget and the body limit, then Dispatch picks an endpoint by path and method; the player
 * endpoints start with Authorise, which turns a bearer token into a player id. A score takes two
 * calls: StartRun stores a run with a seed, and Score takes that run, plays the uploaded replay
 * again and ranks the result. Storage holds the lasting state, while sessions, request budgets and
 * rank indexes are also kept in memory.
 */
#include "server/Api.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "core/RunRecord.h"
#include "server/AdminPage.h"
#include "server/Names.h"
#include "sim/RunSession.h"
#include "sim/Simulator.h"

namespace cw::server {

namespace {

using nlohmann::json;

Response Error(int status, const std::string& message) {
  return {status, json{{"error", message}}.dump(), {}, "application/json", {}};
}
Response Json(const json& body) { return {200, body.dump(), {}, "application/json", {}}; }

std::string Hex(const unsigned char* bytes, std::size_t n) {
  // sodium_bin2hex writes two digits a byte and a closing NUL, so the buffer has room for n * 2 +
  // 1 characters and the NUL is dropped afterwards.
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

// An unkeyed BLAKE2b digest of 32 bytes, as 64 hex digits. Storage is given this in place of
// session tokens and install secrets, so a change here would leave the stored ones without a
// match. The text is hashed as sent: the same hex digits in another letter case give another hash.
std::string HashOf(const std::string& text) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                     0);
  return Hex(digest, sizeof digest);
}

// The argument counts random bytes, not characters: 32 make a 64-digit session token and 16 a
// 32-digit id, the lengths Player, Score and CompleteVideo ask for.
std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return Hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// The lengths are compared first because sodium_memcmp reads a.size() bytes from both texts. For
// equal lengths its time does not depend on where the first difference is.
bool EqualInConstantTime(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Both bounds are inclusive, so the same number twice asks for an exact length. The cast is needed
// because the ctype functions behind `ok` are undefined for negative values, which a char above
// 0x7F can be.
bool Matches(const std::string& s, std::size_t least, std::size_t most, bool (*ok)(unsigned char)) {
  return s.size() >= least && s.size() <= most &&
         std::all_of(s.begin(), s.end(), [&](char c) { return ok(static_cast<unsigned char>(c)); });
}
bool IdChar(unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '_'; }
bool HexChar(unsigned char c) { return std::isxdigit(c) != 0; }

std::string Path(const std::string& target) { return target.substr(0, target.find('?')); }

// %XX escapes of a path segment ("Hard%20Mode%20Leaderboard"); a broken escape is kept as it is.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Two characters must follow the '%'. In "a%20" i is 1 and i + 2 is 3, below the size of 4, so
    // a space comes out; in "a%2" i + 2 equals the size and the text stays. The digit tests run
    // before std::stoi, which throws when it finds no number.
    if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2])) != 0) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      // With the loop's own step this passes the whole escape, so a '%' that was just decoded is
      // not taken for the start of another one.
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// A query parameter's value, or empty.
std::string Query(const std::string& target, const std::string& name) {
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return {};
  std::size_t at = q + 1;
  while (at < target.size()) {
    // At the last pair find gives npos, which min turns into the target's size; `at` then lands
    // past the end and the loop stops.
    const std::size_t end = std::min(target.find('&', at), target.size());
    const std::string pair = target.substr(at, end - at);
    // Comparing with the '=' included keeps "max" from matching "maximum=5". The first pair of
    // that name wins, and its value is returned as sent, with no %XX decoding.
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

// This text is the key of boards_, the board's name in storage and the name in the leaderboard
// path. If GameModeName gave another word, scores stored under the old name would no longer be
// found.
std::string BoardOf(GameMode mode) { return std::string(GameModeName(mode)) + " Mode Leaderboard"; }

constexpr GameMode kBoardModes[] = {GameMode::Easy, GameMode::Medium, GameMode::Hard};

// `text` as a JSON string, escaped as the JSON library escapes it, onto `out`.
void AppendJsonText(std::string& out, std::string_view text) {
  // The two lists are paired by position: a newline is at index 2, so it is written as a backslash
  // and the 'n' at index 2. Keep them in the same order.
  static constexpr std::string_view kControls = "\b\f\n\r\t";
  static constexpr std::string_view kLetters = "bfnrt";
  out.push_back('"');
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c >= 0x20) {
      // Bytes from 0x80 up come through here too, so the parts of a UTF-8 character are copied
      // unchanged.
      out.push_back(ch);
    } else if (const std::size_t at = kControls.find(ch); at != std::string_view::npos) {
      out.push_back('\\');
      out.push_back(kLetters[at]);
    } else {
      static constexpr char kDigits[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0xf]);
    }
  }
  out.push_back('"');
}

// Only a JSON object is taken, and only with string members where strings are asked for.
std::optional<json> Object(const std::string& body) {
  // The third argument turns parse exceptions off. Malformed text then gives a discarded value and
  // a 400 from the caller, where an exception would pass Handle, which catches StorageError alone.
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}
std::string Text(const json& j, const char* key) {
  // A missing key and a value of another type both give an empty text, so callers need just one
  // check on the result.
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool ValidTuningValue(const std::string& key, const std::string& value, std::string& why) {
  const auto integer = [&](long lo, long hi) {
    // Nine digits make at most 999999999, which fits a 32-bit long, so std::stol cannot overflow.
    // The digit test refuses signs, spaces and decimal points.
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), ::isdigit)) return false;
    const long v = std::stol(value);
    return v >= lo && v <= hi;
  };
  bool ok = false;
  if (key == "param_EnergyForTimeMultiplier") {
    ok = integer(1, 1000);
  } else if (key == "param_EnergyForTimeFrequency") {
    char* end = nullptr;
    const double hours = value.empty() ? 0.0 : std::strtod(value.c_str(), &end);
    // strtod leaves `end` at the first character it did not use, so "1.5h" fails at the 'h'. An
    // empty value skips the call and leaves `end` null. The range, up to 168 hours, also refuses
    // infinity and NaN, which fails each comparison.
    ok = end != nullptr && *end == '\0' && hours > 0.0 && hours <= 24.0 * 7.0;
  } else if (key == "param_EnergyForRewardedVideo" || key == "param_CoinsForRewardedVideo" ||
             key == "param_BonusCoinsAfterWinForRewardedVideo" || key == "param_BonusCoinsAfterLoseForRewardedVideo") {
    ok = integer(0, 10000);
  } else if (key == "feature_ScenesWithRateDialog") {
    // A list such as "3,7,12": ",3", "3," and "3,,7" are refused, so there is a number between
    // commas and at both ends. The empty test must come before front() and back(), which need a
    // character.
    ok = !value.empty() && value.size() <= 200 &&
         std::all_of(value.begin(), value.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ','; }) &&
         value.front() != ',' && value.back() != ',' && value.find(",,") == std::string::npos;
  } else if (key == "feature_ShouldShowRateButton") {
    ok = value == "0" || value == "1";
  } else if (key == "ADsTestDeviceIDs") {
    // An empty value passes here, since all_of holds for no characters: the list may have no
    // device in it.
    ok = value.size() <= 2000 && std::all_of(value.begin(), value.end(),
                                             [](char c) { return IdChar(static_cast<unsigned char>(c)) || c == ','; });
  } else {
    why = "unknown key \"" + key + "\"";
    return false;
  }
  if (!ok) why = "\"" + key + "\" cannot be \"" + value + "\"";
  return ok;
}

Api::Api(Storage& storage, const GameConfig& game, Options options)
    : storage_(storage), game_(game), options_(std::move(options)) {
  // One state per ranked mode is made up front. The methods here add none later, so Board can look
  // a name up without locking the map, and the indexes it returns stay where they are.
  for (const GameMode mode : kBoardModes) boards_.emplace(BoardOf(mode), std::make_unique<BoardState>());
  // A clock given by the caller is kept. The default counts from the system clock's epoch because
  // the times of sessions, runs and videos go to storage and must still make sense after a
  // restart.
  if (!options_.nowMs) {
    options_.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

// A token bucket for each name: a request costs one token, tokens come back at `perSecond`, and a
// bucket holds two seconds' worth. At 5 a second a new name has 10 tokens and may send ten
// requests at once; 400 ms later it has 2 more.
bool Api::Allowed(const std::string& who, int perSecond) {
  const std::int64_t now = options_.nowMs();
  const double rate = perSecond;
  // The same name gives the same shard, so the shard's mutex is enough to guard its bucket, and
  // names in other shards do not wait for it.
  BucketShard& shard = bucketShards_[std::hash<std::string>{}(who) % kBucketShards];
  const std::lock_guard lock(shard.mutex);
  // Forget quiet addresses now and then, so the table stays the size of the busy ones.
  if (shard.buckets.size() > kBucketsKept / kBucketShards) {
    // An empty bucket is full again after two seconds, so one left alone for over a minute can go:
    // a new one starts just as full.
    std::erase_if(shard.buckets, [&](const auto& entry) { return now - entry.second.atMs > 60000; });
  }
  auto [it, fresh] = shard.buckets.try_emplace(who, Bucket{2.0 * rate, now});
  Bucket& b = it->second;
  b.tokens = std::min(2.0 * rate, b.tokens + rate * static_cast<double>(now - b.atMs) / 1000.0);
  // Moved on even when the request is refused, because the time up to `now` has been turned into
  // tokens and would otherwise be counted again.
  b.atMs = now;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

// Finds the player of a bearer session, or nothing. The token's form is checked before any hashing
// or lookup, then memory is tried before storage, and a session found in storage is kept for the
// next request.
std::optional<std::string> Api::Player(const Request& request) {
  constexpr std::string_view kBearer = "Bearer ";
  if (request.authorization.rfind(kBearer, 0) != 0) return std::nullopt;
  const std::string token = request.authorization.substr(kBearer.size());
  if (!Matches(token, 64, 64, HexChar)) return std::nullopt;
  const std::string hash = HashOf(token);
  std::optional<Storage::Session> session;
  {
    const std::shared_lock lock(sessionsMutex_);
    // Copied while the lock is held, as KeepSession in another thread may clear the map right
    // after it is released.
    if (const auto it = sessions_.find(hash); it != sessions_.end()) session = it->second;
  }
  if (!session) {
    session = storage_.FindSession(hash);
    if (!session) return std::nullopt;
    KeepSession(hash, *session);
  }
  // Sessions are not removed from memory when they run out, so the expiry is checked after both
  // ways of finding one. A session that ends exactly now is already over.
  if (session->expiresMs <= options_.nowMs()) return std::nullopt;
  return session->playerId;
}

void Api::KeepSession(const std::string& tokenHash, const Storage::Session& session) {
  const std::unique_lock lock(sessionsMutex_);
  // Emptying the full map keeps its size bounded without tracking use. Nobody is logged out by it,
  // since Player looks a forgotten session up in storage again.
  if (sessions_.size() >= kSessionsKept) sessions_.clear();
  sessions_.emplace(tokenHash, session);
}

// Gives either a player id or an empty one with the refusal to send. Endpoints test `player` first
// and return `refusal` unchanged.
Api::Authorised Api::Authorise(const Request& request) {
  auto player = Player(request);
  if (!player) return {std::nullopt, Error(401, "no valid session")};
  // A player spread over many addresses is held to its own budget too.
  if (!Allowed("player:" + *player, options_.playerRequestsPerSecond)) {
    return {std::nullopt, Error(429, "too many requests from this player")};
  }
  return {std::move(player), {}};
}

// The budget is charged before the body's size is looked at, so oversized requests use it up too.
// A StorageError from an endpoint ends here as a 503, which is why the endpoints do not catch it
// themselves.
Response Api::Handle(const Request& request) {
  if (!Allowed(request.peer, options_.requestsPerSecond)) return Error(429, "too many requests");
  if (request.body.size() > kMaxBody) return Error(413, "the body is too large");
  try {
    return Dispatch(request);
  } catch (const StorageError& e) {
    return Error(503, "the server cannot reach its database; try again later");
  }
}

// Path and method are matched together, so a known path with another method falls through to the
// 404 at the end.
Response Api::Dispatch(const Request& request) {
  const std::string path = Path(request.target);
  // A browser asks before a cross-origin call with a session; the answer's headers say yes.
  if (request.method == "OPTIONS" && path.rfind("/v1/", 0) == 0) return {204, "", "", "", {}};
  if (path == "/admin" && request.method == "GET") return AdminPage(request);
  if (path == "/v1/time" && request.method == "GET") return Time();
  if (path == "/v1/auth/device" && request.method == "POST") return DeviceLogin(request);
  if (path == "/v1/auth/password" && request.method == "POST") return PasswordLogin(request);
  if (path == "/v1/analytics" && request.method == "POST") return Analytics(request);
  if (path == "/v1/config" && request.method == "GET") return GetConfig(request);
  if (path == "/v1/admin/config" && request.method == "PUT") return PutConfig(request);
  if (path == "/v1/runs" && request.method == "POST") return StartRun(request);
  if (path == "/v1/player/name" && request.method == "PUT") return SetName(request);
  if (path == "/v1/ads/rewarded" && request.method == "GET") return OfferVideo(request);
  constexpr std::string_view kAds = "/v1/ads/";
  constexpr std::string_view kComplete = "/complete";
  // The strict size test asks for at least one character between the two parts. "/v1/ads/complete"
  // begins and ends as required, sharing a slash, but has 16 characters where more than 8 + 9 are
  // needed.
  if (request.method == "POST" && path.rfind(kAds, 0) == 0 && path.size() > kAds.size() + kComplete.size() &&
      path.compare(path.size() - kComplete.size(), kComplete.size(), kComplete) == 0) {
    return CompleteVideo(request, path.substr(kAds.size(), path.size() - kAds.size() - kComplete.size()));
  }
  if (path == "/v1/scores" && request.method == "POST") return Score(request);
  constexpr std::string_view kBoards = "/v1/leaderboards/";
  constexpr std::string_view kAround = "/around-me";
  if (request.method == "GET" && path.rfind(kBoards, 0) == 0 && path.size() > kBoards.size() + kAround.size() &&
      path.compare(path.size() - kAround.size(), kAround.size(), kAround) == 0) {
    // Decoded after the name has been cut out, so an escaped slash in it cannot change where the
    // path is split.
    return AroundMe(request, Unescape(path.substr(kBoards.size(), path.size() - kBoards.size() - kAround.size())));
  }
  return Error(404, "no such endpoint");
}

Response Api::Time() const { return Json({{"utcMs", options_.nowMs()}}); }

// Logs an install in and makes its player the first time. The grant is made before storage is
// asked, so that a new device and its session can be written together; for a known install it is
// worth nothing until the secret has matched.
Response Api::DeviceLogin(const Request& request) {
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object");
  const std::string installId = Text(*body, "installId");
  const std::string secret = Text(*body, "installSecret");
  if (!Matches(installId, 8, 64, IdChar)) return Error(400, "installId must be 8 to 64 letters, digits, - or _");
  if (!Matches(secret, 64, 64, HexChar)) return Error(400, "installSecret must be 64 hex digits (256 bits)");
  const std::string secretHash = HashOf(secret);
  // A new install's session is stored with its player, in one write.
  const Grant grant = MakeGrant();
  const auto found = storage_.FindOrAddDevice(installId, {RandomHex(16), secretHash}, grant.tokenHash, grant.expiresMs);
  if (found && found->made) return Granted(found->device.playerId, grant);
  // Another login of the same install got there first when nothing was found.
  const std::optional<Storage::Device> device = found ? found->device : storage_.FindDevice(installId);
  // The install id alone is never a credential: only its secret opens the player.
  if (!device || !EqualInConstantTime(device->secretHash, secretHash)) return Error(401, "wrong install secret");
  // This install existed already, so the grant has not been stored yet. It must stay behind the
  // secret check, or a wrong secret would still leave a valid session in storage.
  storage_.AddSession(grant.tokenHash, device->playerId, grant.expiresMs);
  return Granted(device->playerId, grant);
}

// Makes the values and stores nothing. The token goes to the client, its hash to storage and
// memory, so the token cannot be read back later and a client that loses it must log in again.
Api::Grant Api::MakeGrant() const {
  Grant grant{RandomHex(32), {}, options_.nowMs() + options_.sessionMs};
  grant.tokenHash = HashOf(grant.token);
  return grant;
}

// Storage is written first, and Granted then keeps the session in memory and sends the token. If
// the write throws, no client holds a token that storage does not know.
Response Api::NewSession(const std::string& playerId) {
  const Grant grant = MakeGrant();
  storage_.AddSession(grant.tokenHash, playerId, grant.expiresMs);
  return Granted(playerId, grant);
}

Response Api::Granted(const std::string& playerId, const Grant& grant) {
  KeepSession(grant.tokenHash, {playerId, grant.expiresMs});
  return Json({{"playerId", playerId}, {"session", grant.token}});
}

Response Api::GetConfig(const Request& request) {
  if (auto [player, refusal] = Authorise(request); !player) return refusal;
  const Storage::Config config = storage_.GetConfig();
  // The tag is the version in quotes, "v7" for version 7. A client that sends it back gets an
  // empty 304 for as long as the version stays the same.
  const std::string etag = "\"v" + std::to_string(config.version) + "\"";
  if (request.ifNoneMatch == etag) return {304, "", etag, "", {}};
  return {200, config.json, etag, "application/json", {}};
}

bool Api::IsAdmin(const Request& request) const {
  // "Bearer TOKEN" from tools, or a browser's "Basic" user:TOKEN (any user name) for the page.
  constexpr std::string_view kBearer = "Bearer ";
  constexpr std::string_view kBasic = "Basic ";
  std::string token;
  if (request.authorization.rfind(kBearer, 0) == 0) {
    token = request.authorization.substr(kBearer.size());
  } else if (request.authorization.rfind(kBasic, 0) == 0) {
    const std::string coded = request.authorization.substr(kBasic.size());
    // Decoded bytes are fewer than their base64 characters, so the coded size is room enough;
    // `length` then gives the real size.
    std::string plain(coded.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(plain.data()), plain.size(), coded.data(), coded.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0) {
      plain.resize(length);
      // Cut at the first colon: a Basic user name cannot contain one, while the token after it
      // may.
      const std::size_t colon = plain.find(':');
      if (colon != std::string::npos) token = plain.substr(colon + 1);
    }
  }
  // With no admin token configured nobody is the admin. Without the first test a request carrying
  // no token would compare equal to the empty setting.
  return !options_.adminToken.empty() && EqualInConstantTime(token, options_.adminToken);
}

Response Api::PutConfig(const Request& request) {
  if (!IsAdmin(request)) return Error(401, "no valid admin token");
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object of texts");
  // The members are all checked before SetConfig is called, so one bad value leaves the stored
  // values as they were. The body is then stored as one document, without being merged here with
  // the earlier one.
  for (const auto& [key, value] : body->items()) {
    if (!value.is_string()) return Error(400, "\"" + key + "\" must be a text");
    if (std::string why; !ValidTuningValue(key, value.get<std::string>(), why)) return Error(400, why);
  }
  storage_.SetConfig(body->dump());
  return Json({{"version", storage_.GetConfig().version}});
}

// Gives a board's index, bringing it up to date from storage first when needed. at() throws for an
// unknown name, so callers pass a name from BoardOf or look in boards_ beforehand.
RankIndex& Api::Board(const std::string& board) {
  BoardState* const state = boards_.at(board).get();
  // Steady time, not the endpoints' clock: this is about the feed's age, not the players' days.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  const auto stale = [&] {
    // A cursor of 0 means the board was never loaded. After that the age counts just for shared
    // storage; otherwise Score and SetName keep the index current by changing it themselves.
    return state->cursor == 0 || (storage_.Shared() && now - state->refreshedAtMs >= options_.rankRefreshMs);
  };
  if (!stale()) return state->index;
  std::unique_lock lock(state->refreshMutex, std::defer_lock);
  if (state->cursor == 0) {
    lock.lock();  // the first load: every reader waits for it
  } else if (!lock.try_lock()) {
    return state->index;  // another thread is bringing it up to date; these ranks are recent enough
  }
  // Asked again under the lock: a thread that waited while another did the first load finds the
  // cursor set and need not load again.
  if (!stale()) return state->index;
  const Storage::ScoreChanges changes = storage_.ScoresSince(board, state->cursor);
  for (const Storage::Score& s : changes.scores) state->index.Set(s.playerId, s.value, s.displayName);
  state->refreshedAtMs = now;
  // Set after the scores are in the index, because a cursor other than 0 lets readers use the
  // index without waiting for the lock.
  state->cursor = changes.cursor;
  return state->index;
}

// Stores what a later replay will be held to: the level, hero and items asked for, and a seed
// drawn here, so the client has no say in it.
Response Api::StartRun(const Request& request) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object");
  const auto level = body->find("levelId");
  // Read as long long, so a huge number fails the range test before it is narrowed to int below.
  // Ids count from 1, and Score relies on that when it takes levels[levelId - 1].
  if (level == body->end() || !level->is_number_integer() || level->get<long long>() < 1 ||
      level->get<long long>() > static_cast<long long>(game_.levels.size())) {
    return Error(400, "levelId must name a level of the list, 1 to " + std::to_string(game_.levels.size()));
  }
  const std::string hero = Text(*body, "hero");
  if (!PlayerClassFromName(hero)) return Error(400, "hero must be one of " + PlayerClassNameList());
  if (Text(*body, "version") != CW_VERSION || Text(*body, "dataHash") != DataHashText(game_.runDataHash)) {
    return Error(409, std::string("this server plays version ") + CW_VERSION + " with data " +
                          DataHashText(game_.runDataHash) + ": its scores would not be comparable");
  }
  std::string items;
  if (const auto list = body->find("items"); list != body->end()) {
    if (!list->is_array() || list->size() > 4) return Error(400, "items must be a list of up to four item names");
    for (const json& item : *list) {
      const std::string name = item.is_string() ? item.get<std::string>() : "";
      if (name != "potion" && name != "antidote" && name != "scroll" && name != "torch") {
        return Error(400, "items are potion, antidote, scroll and torch");
      }
      // Joined in the order sent, as in "potion,torch". Score joins the replay's items the same
      // way and compares the two texts, so order and repeats must agree as well.
      items += (items.empty() ? "" : ",") + name;
    }
  }
  Storage::Run run;
  run.runId = RandomHex(16);
  run.playerId = *player;
  randombytes_buf(&run.seed, sizeof run.seed);
  run.seed >>= 1;  // stored as a signed 64-bit integer
  run.levelId = static_cast<int>(level->get<long long>());
  run.hero = hero;
  run.items = items;
  run.createdMs = options_.nowMs();
  storage_.AddRun(run);
  // The seed is sent as text because it can have 63 bits, and JSON readers that keep numbers as
  // doubles lose digits above 2^53.
  return Json({{"runId", run.runId}, {"seed", std::to_string(run.seed)}});
}

Response Api::Score(const Request& request) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object");
  const std::string runId = Text(*body, "runId");
  const std::string replayText = Text(*body, "replay");
  if (!Matches(runId, 32, 32, HexChar) || replayText.empty()) return Error(400, "runId and replay are needed");
  // Parsed before the run is taken: a malformed upload does not use the run up.
  auto replay = ParseReplay(replayText);
  if (!replay.value) return Error(400, "the replay cannot be read: " + replay.error);
  // The turning point of this method: a request refused above may be sent again with the same run,
  // while a refusal below has used the run up.
  const auto run = storage_.TakeRun(runId, *player);
  if (!run) return Error(409, "no such run of this player, or its score was already taken");
  if (options_.nowMs() - run->createdMs > options_.runMs) return Error(409, "the run started too long ago");
  const ReplayHeader& h = replay.value->header;
  const LevelParameters& level = game_.levels[static_cast<std::size_t>(run->levelId - 1)];
  std::string items;
  for (const std::string& item : h.items) items += (items.empty() ? "" : ",") + item;
  // The replay must be of the run the server seeded, with this build's rules and data.
  if (h.seed != run->seed) return Error(409, "the replay is of another seed");
  if (!(h.level == level)) return Error(409, "the replay is of another level");
  if (PlayerClassFromName(run->hero) != h.hero || items != run->items) {
    return Error(409, "the replay has another hero or other items than the run");
  }
  // StartRun checked the version and data the client named; this checks the ones the replay itself
  // was recorded with.
  if (h.version != CW_VERSION || h.dataHash != game_.runDataHash) return Error(409, "the replay is of other data");
  // The profile keys a run starts with are the tutorial's and the hints' marks, nothing else.
  const PreferenceMap allowed = FinishedTutorialKeys();
  for (const auto& entry : h.keys) {
    const std::string& key = entry.first;
    const bool mark = allowed.contains(key) || key.ends_with("InfoPanelShown") || key.ends_with("InfoPanel");
    if (!mark) return Error(409, "the replay starts from a profile key no run may have: " + key);
  }
  // The score comes from playing the replay again here, and no score is read from the request.
  // kMaxRunTicks bounds the work for a replay that does not finish.
  const RunResult result = PlayScripted(game_, *replay.value, kMaxRunTicks);
  if (result.outcome != "win") return Error(409, "the replay does not win the run");
  const std::string board = BoardOf(level.gameMode);
  // Storage comes first, so a failed write leaves the index unchanged. Setting the index here lets
  // the player see the new rank at once, without waiting for the next refresh.
  storage_.RaiseBest(board, *player, result.score);
  Board(board).Set(*player, result.score, storage_.DisplayNames({*player}).front());
  return Json({{"board", board}, {"score", result.score}});
}

Response Api::AroundMe(const Request& request, const std::string& board) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  // The name comes from the request's path, and Board would throw for one that is not in the map.
  if (!boards_.contains(board)) return Error(404, "no such board");
  const std::string maxText = Query(request.target, "max");
  // atoi gives 0 for text that is no number, and the clamp makes that 1; "500" becomes 100, and a
  // missing value means 20.
  const int max = maxText.empty() ? 20 : std::clamp(std::atoi(maxText.c_str()), 1, 100);
  // The rows go straight into the answer (keys in the order the JSON library writes them): this is
  // the hottest call, and a document of 20 objects cost more than the rank lookup itself.
  Response response{200, {}, {}, "application/json", {}};
  std::string& out = response.body;
  // Room for a typical answer, so the text seldom has to grow: 20 rows reserve 16 + 20 * 120 =
  // 2416 bytes. Longer rows still fit, as the string grows when needed.
  out.reserve(16 + static_cast<std::size_t>(max) * 120);
  out += R"({"rows":[)";
  Board(board).VisitAround(
      *player, static_cast<std::size_t>(max),
      [&](std::int64_t position, const std::string& id, std::int64_t value, const std::string& name) {
        // The text ends in '[' just before the first row and in '}' before later ones, so its last
        // character decides on the comma without a counter.
        out += out.back() == '[' ? R"({"displayName":)" : R"(,{"displayName":)";
        AppendJsonText(out, name);
        out += R"(,"playerId":)";
        AppendJsonText(out, id);
        out += R"(,"position":)";
        out += std::to_string(position);
        out += R"(,"value":)";
        out += std::to_string(value);
        out.push_back('}');
      });
  out += "]}";
  return response;
}

Response Api::SetName(const Request& request) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object");
  std::string why;
  const auto name = CheckName(Text(*body, "name"), why);
  if (!name) return Error(400, why);
  // Storage judges the folded name and the daily limit in the same call that makes the change, so
  // there is no gap between a check here and the write.
  switch (storage_.SetName(*player, name->name, name->folded, options_.nowMs(), kNameChangesPerDay)) {
    case Storage::NameChange::Taken:
      return Error(409, "another player has that name");
    case Storage::NameChange::TooOften:
      return Error(429, "a name may change " + std::to_string(kNameChangesPerDay) + " times a day");
    case Storage::NameChange::Done:
      break;
  }
  // Reached after Done alone. The indexes keep display names beside the scores, so the boards in
  // memory are told of the new name too.
  for (auto& [board, state] : boards_) state->index.Rename(*player, name->name);
  return Json({{"name", name->name}});
}

Response Api::OfferVideo(const Request& request) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  const std::string slot = Query(request.target, "slot");
  if (slot != "energy" && slot != "coins" && slot != "resurrect" && slot != "bonusCoins") {
    return Error(400, "slot is energy, coins, resurrect or bonusCoins");
  }
  // The slot and the time of issue are stored with the nonce. CompleteVideo answers from that
  // record, so the client cannot name another slot or an earlier start when it reports the end.
  const Storage::Video video{RandomHex(16), *player, slot, options_.nowMs()};
  if (!storage_.AddVideo(video, kVideosPerDay)) {
    return Error(429, "no more than " + std::to_string(kVideosPerDay) + " videos a day");
  }
  return Json({{"adId", "house-" + slot}, {"durationMs", kVideoMs}, {"nonce", video.nonce}});
}

Response Api::CompleteVideo(const Request& request, const std::string& nonce) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  if (!Matches(nonce, 32, 32, HexChar)) return Error(404, "no such video");
  // Taken before it is judged: a nonce completes once, whatever the answer.
  const auto video = storage_.CompleteVideo(nonce, *player);
  if (!video) return Error(409, "no such video of this player, or it was completed already");
  const std::int64_t watched = options_.nowMs() - video->issuedMs;
  // Time is measured by this server's clock from the offer. A report counts from kVideoMs up to
  // one hour (3600000 ms) beyond it, both ends included; one sent too early fails and has used its
  // nonce up.
  if (watched < kVideoMs) return Error(409, "the video has not played to its end");
  if (watched > kVideoMs + 3600LL * 1000) return Error(409, "the video was handed out too long ago");
  return Json({{"slot", video->slot}, {"earned", true}});
}

namespace {

// Login names: ASCII, compared lowercased, so that what a player types on another device matches.
std::optional<std::string> UserName(const std::string& raw) {
  std::string user;
  for (const char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) == 0 && c != '.' && c != '_' && c != '-') return std::nullopt;
    user.push_back(static_cast<char>(std::tolower(c)));
  }
  // The kept characters are one byte each, so the size is the number of characters. "Ann.B" has
  // become "ann.b" and passes, while a name of 2 or 33 is refused.
  if (user.size() < 3 || user.size() > 32) return std::nullopt;
  return user;
}

// The events the game logs; anything else is refused, so the store holds only what the funnel and
// the reports know how to read.
const std::set<std::string, std::less<>>& AllowedEvents() {
  // Built once, on first use. Names are matched exactly, with their spelling as it stands, so an
  // entry corrected here alone would refuse the events of a game that still sends the old form.
  static const std::set<std::string, std::less<>> names = {
      "level_start",
      "level_end",
      "level_up",
      "SkipButtonPressed",
      "CatchedByGhost",
      "GetIntoTrap",
      "UseScroll",
      "PickAntidote",
      "PickTorch",
      "PickPotion",
      "PickScroll",
      "UseAntidote",
      "UseTorch",
      "UsePotion",
      "GetMoreEnergyButtonPressed",
      "GiveDayliBonus",
      "StartLevelWhenNotEnoughtEnergy",
      "FirstTutorialComplete",
      "SecondTutorialComplete",
      "ThirdTutorialComplete",
      "Purchased",
      "OpenShop",
      "OpenHeroes",
      "OpenShopFromSuggestRewardDialog",
      "PressRateButtonInMenu",
      "MenuButtonPressed",
      "GetRewardForVideo",
      "GetRewardForVideoOnStartup",
      "RequestInterstitialHighAd",
      "RequestInterstitialLowAd",
      "AdsNotShowing",
      "NoInternetConnectionForAds",
  };
  return names;
}

// "Level 12" is 12 and "Tutorial" 0; -1 for anything else.
int LevelOf(const json& params) {
  const auto it = params.find("LevelName");
  if (it == params.end() || !it->is_string()) return -1;
  const std::string name = it->get<std::string>();
  if (name == "Tutorial") return 0;
  constexpr std::string_view kLevel = "Level ";
  const std::string digits = name.rfind(kLevel, 0) == 0 ? name.substr(kLevel.size()) : "";
  // Four digits at most keep std::stoi from overflowing. "Level 12" leaves "12", while "Level "
  // and "Level 12345" give -1.
  if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
  return std::stoi(digits);
}

}  // namespace

// Makes an account when `create` is true and logs in otherwise; a `create` that is not a boolean
// counts as a login. Both ways end in NewSession.
Response Api::PasswordLogin(const Request& request) {
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object");
  const auto user = UserName(Text(*body, "user"));
  if (!user) return Error(400, "user must be 3 to 32 letters, digits, '.', '_' or '-'");
  const std::string password = Text(*body, "password");
  if (password.size() < 8 || password.size() > 128) return Error(400, "password must be 8 to 128 bytes");
  const auto create = body->find("create");
  if (create != body->end() && create->is_boolean() && create->get<bool>()) {
    char hash[crypto_pwhash_STRBYTES];
    // The text written holds the salt and the cost settings along with the hash, so it is all that
    // a later check needs. The call fails when it cannot get the memory it works in.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
      return Error(503, "the server has no memory to spare for the password; try again later");
    }
    // With a session the account is added to that player (its scores and name go with it), else
    // it is a new player's.
    const auto player = Player(request);
    const std::string playerId = player ? *player : RandomHex(16);
    if (!storage_.AddAccount(*user, playerId, !player, hash)) {
      return Error(409, "that user name is taken, or this player has an account already");
    }
    return NewSession(playerId);
  }
  const auto account = storage_.FindAccount(*user);
  const std::int64_t now = options_.nowMs();
  // Checked before the password is hashed, so a locked account costs little work and even the
  // right password has to wait.
  if (account && account->lockedUntilMs > now) {
    return Error(429, "too many wrong passwords: this account is locked for a while");
  }
  // Made on the first login from a random text that is then forgotten, with the same cost settings
  // as real accounts so that checking against it takes as long. call_once makes other threads wait
  // until it is ready to read.
  std::call_once(dummyHashOnce_, [this] {
    char hash[crypto_pwhash_STRBYTES] = {};
    const std::string random = RandomHex(16);
    if (crypto_pwhash_str(hash, random.data(), random.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0) {
      dummyHash_ = hash;
    }
  });
  // An unknown user costs the same hashing as a known one: the time tells nothing about who exists.
  const std::string& stored = account ? account->passwordHash : dummyHash_;
  const bool good = !stored.empty() && crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
  // The account is tested as well as the result, because a match with the dummy hash must not log
  // anyone in. Both failures get the same answer, and just a real account has the failure counted.
  if (!account || !good) {
    if (account) storage_.FailLogin(*user, kLockAfterFailures, now + kLockMs);
    return Error(401, "wrong user name or password");
  }
  // Skipped when there is nothing to clear, which saves a write on an ordinary login.
  if (account->failures > 0) storage_.ClearLoginFailures(*user);
  return NewSession(account->playerId);
}

// Checks and converts the whole batch before storage sees it, so one bad event refuses them all
// and nothing is stored in part.
Response Api::Analytics(const Request& request) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  const auto body = Object(request.body);
  const json none;
  // `list` refers into the body or to `none`, without a copy, so both must live as long as it is
  // used. A missing body or key gives null, which the array test below refuses.
  const json& list = body && body->contains("events") ? (*body)["events"] : none;
  if (!list.is_array() || list.empty() || list.size() > kMaxEventsPerBatch) {
    return Error(400, "events must be a list of 1 to " + std::to_string(kMaxEventsPerBatch) + " events");
  }
  std::vector<Storage::Event> events;
  events.reserve(list.size());
  const std::int64_t now = options_.nowMs();
  for (const json& e : list) {
    const std::string name = e.is_object() ? Text(e, "name") : "";
    if (!AllowedEvents().contains(name)) return Error(400, "no such event: \"" + name.substr(0, 40) + "\"");
    const auto params = e.find("params");
    const json noParams = json::object();
    const json& p = params == e.end() ? noParams : *params;
    if (!p.is_object() || p.size() > kMaxEventParams) {
      return Error(400, "an event's params must be an object of up to " + std::to_string(kMaxEventParams));
    }
    for (const auto& [key, value] : p.items()) {
      const bool keyOk = Matches(key, 1, 40, IdChar);
      // Texts are limited in bytes, not characters. Booleans, null, lists and nested objects match
      // none of these cases and are refused.
      const bool valueOk = (value.is_string() && value.get<std::string>().size() <= kMaxParamText) ||
                           value.is_number_integer() || (value.is_number_float() && std::isfinite(value.get<double>()));
      if (!keyOk || !valueOk) {
        return Error(400, "parameter \"" + key.substr(0, 40) + "\" of " + name +
                              " must be named by up to 40 letters and be a number or a text of up to " +
                              std::to_string(kMaxParamText) + " bytes");
      }
    }
    const auto at = e.find("atMs");
    Storage::Event event;
    event.playerId = *player;
    event.name = name;
    event.paramsJson = p.dump();
    event.level = LevelOf(p);
    event.win = name == "level_end" && Text(p, "success") == "Win";
    // The client's time is kept as it was sent, with 0 for one that is missing or not a whole
    // number. receivedMs is this server's clock, the same for the whole batch.
    event.clientMs = at != e.end() && at->is_number_integer() ? at->get<std::int64_t>() : 0;
    event.receivedMs = now;
    events.push_back(std::move(event));
  }
  storage_.AddEvents(events);
  return Json({{"stored", events.size()}});
}

Response Api::AdminPage(const Request& request) {
  if (!IsAdmin(request)) {
    Response r{401,
               "<!doctype html><title>Cryptwake operator</title><p>The operator's token is needed.</p>",
               "",
               "text/html; charset=utf-8",
               {}};
    // This header makes a browser ask for a user name and password and send the request again;
    // IsAdmin then reads the token from the password.
    r.headers.emplace_back("WWW-Authenticate", R"(Basic realm="Cryptwake operator", charset="UTF-8")");
    return r;
  }
  AdminView view;
  for (const GameMode mode : kBoardModes) {
    AdminView::Board board;
    board.name = BoardOf(mode);
    // The empty id stands for no player, as the page wants the top 20 rows and not those around
    // somebody. Board loads or refreshes the ranks first if they are out of date.
    for (const RankIndex::Row& row : Board(board.name).Around("", 20)) {
      board.rows.push_back({row.position, row.displayName, row.value});
    }
    view.boards.push_back(std::move(board));
  }
  // Parsed without exceptions, so stored text that is not a JSON object leaves the tuning table
  // empty and the rest of the page still appears.
  const json tuning = json::parse(storage_.GetConfig().json, nullptr, false);
  if (tuning.is_object()) {
    for (const auto& [key, value] : tuning.items()) {
      view.tuning.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
  }
  view.funnel = storage_.Funnel();
  Response r{200, AdminPageHtml(view), "", "text/html; charset=utf-8", {}};
  // Nothing but this page's own markup and style may load, and no one may cache or frame it.
  r.headers.emplace_back("Content-Security-Policy",
                         "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
  r.headers.emplace_back("Cache-Control", "no-store");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return r;
}

}  // namespace cw::server
