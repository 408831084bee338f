#include "server/Api.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

#include "core/RunRecord.h"
#include "server/Names.h"
#include "sim/RunSession.h"
#include "sim/Simulator.h"

namespace cw::server {

namespace {

using nlohmann::json;

Response Error(int status, const std::string& message) { return {status, json{{"error", message}}.dump(), {}}; }
Response Json(const json& body) { return {200, body.dump(), {}}; }

std::string Hex(const unsigned char* bytes, std::size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

std::string HashOf(const std::string& text) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                     0);
  return Hex(digest, sizeof digest);
}

std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return Hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

bool EqualInConstantTime(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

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
    if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2])) != 0) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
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
    const std::size_t end = std::min(target.find('&', at), target.size());
    const std::string pair = target.substr(at, end - at);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

std::string BoardOf(GameMode mode) { return std::string(GameModeName(mode)) + " Mode Leaderboard"; }

bool IsBoard(const std::string& board) {
  return board == BoardOf(GameMode::Easy) || board == BoardOf(GameMode::Medium) || board == BoardOf(GameMode::Hard);
}

// Only a JSON object is taken, and only with string members where strings are asked for.
std::optional<json> Object(const std::string& body) {
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}
std::string Text(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool ValidTuningValue(const std::string& key, const std::string& value, std::string& why) {
  const auto integer = [&](long lo, long hi) {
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
    ok = end != nullptr && *end == '\0' && hours > 0.0 && hours <= 24.0 * 7.0;
  } else if (key == "param_EnergyForRewardedVideo" || key == "param_CoinsForRewardedVideo" ||
             key == "param_BonusCoinsAfterWinForRewardedVideo" || key == "param_BonusCoinsAfterLoseForRewardedVideo") {
    ok = integer(0, 10000);
  } else if (key == "feature_ScenesWithRateDialog") {
    ok = !value.empty() && value.size() <= 200 &&
         std::all_of(value.begin(), value.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ','; }) &&
         value.front() != ',' && value.back() != ',' && value.find(",,") == std::string::npos;
  } else if (key == "feature_ShouldShowRateButton") {
    ok = value == "0" || value == "1";
  } else if (key == "ADsTestDeviceIDs") {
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
  if (!options_.nowMs) {
    options_.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

bool Api::Allowed(const std::string& who, int perSecond) {
  const std::int64_t now = options_.nowMs();
  const double rate = perSecond;
  const std::lock_guard lock(bucketsMutex_);
  // Forget quiet addresses now and then, so the table stays the size of the busy ones.
  if (buckets_.size() > 100000) {
    std::erase_if(buckets_, [&](const auto& entry) { return now - entry.second.atMs > 60000; });
  }
  auto [it, fresh] = buckets_.try_emplace(who, Bucket{2.0 * rate, now});
  Bucket& b = it->second;
  b.tokens = std::min(2.0 * rate, b.tokens + rate * static_cast<double>(now - b.atMs) / 1000.0);
  b.atMs = now;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

std::optional<std::string> Api::Player(const Request& request) {
  constexpr std::string_view kBearer = "Bearer ";
  if (request.authorization.rfind(kBearer, 0) != 0) return std::nullopt;
  const std::string token = request.authorization.substr(kBearer.size());
  if (!Matches(token, 64, 64, HexChar)) return std::nullopt;
  return storage_.SessionPlayer(HashOf(token), options_.nowMs());
}

Api::Authorised Api::Authorise(const Request& request) {
  auto player = Player(request);
  if (!player) return {std::nullopt, Error(401, "no valid session")};
  // A player spread over many addresses is held to its own budget too.
  if (!Allowed("player:" + *player, options_.playerRequestsPerSecond)) {
    return {std::nullopt, Error(429, "too many requests from this player")};
  }
  return {std::move(player), {}};
}

Response Api::Handle(const Request& request) {
  if (!Allowed(request.peer, options_.requestsPerSecond)) return Error(429, "too many requests");
  if (request.body.size() > kMaxBody) return Error(413, "the body is too large");
  const std::string path = Path(request.target);
  if (path == "/v1/time" && request.method == "GET") return Time();
  if (path == "/v1/auth/device" && request.method == "POST") return DeviceLogin(request);
  if (path == "/v1/config" && request.method == "GET") return GetConfig(request);
  if (path == "/v1/admin/config" && request.method == "PUT") return PutConfig(request);
  if (path == "/v1/runs" && request.method == "POST") return StartRun(request);
  if (path == "/v1/player/name" && request.method == "PUT") return SetName(request);
  if (path == "/v1/ads/rewarded" && request.method == "GET") return OfferVideo(request);
  constexpr std::string_view kAds = "/v1/ads/";
  constexpr std::string_view kComplete = "/complete";
  if (request.method == "POST" && path.rfind(kAds, 0) == 0 && path.size() > kAds.size() + kComplete.size() &&
      path.compare(path.size() - kComplete.size(), kComplete.size(), kComplete) == 0) {
    return CompleteVideo(request, path.substr(kAds.size(), path.size() - kAds.size() - kComplete.size()));
  }
  if (path == "/v1/scores" && request.method == "POST") return Score(request);
  constexpr std::string_view kBoards = "/v1/leaderboards/";
  constexpr std::string_view kAround = "/around-me";
  if (request.method == "GET" && path.rfind(kBoards, 0) == 0 && path.size() > kBoards.size() + kAround.size() &&
      path.compare(path.size() - kAround.size(), kAround.size(), kAround) == 0) {
    return AroundMe(request, Unescape(path.substr(kBoards.size(), path.size() - kBoards.size() - kAround.size())));
  }
  return Error(404, "no such endpoint");
}

Response Api::Time() const { return Json({{"utcMs", options_.nowMs()}}); }

Response Api::DeviceLogin(const Request& request) {
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object");
  const std::string installId = Text(*body, "installId");
  const std::string secret = Text(*body, "installSecret");
  if (!Matches(installId, 8, 64, IdChar)) return Error(400, "installId must be 8 to 64 letters, digits, - or _");
  if (!Matches(secret, 64, 64, HexChar)) return Error(400, "installSecret must be 64 hex digits (256 bits)");
  const std::string secretHash = HashOf(secret);
  std::optional<Storage::Device> device = storage_.FindDevice(installId);
  if (!device) {
    const Storage::Device made{RandomHex(16), secretHash};
    if (storage_.AddDevice(installId, made)) {
      device = made;
    } else {
      device = storage_.FindDevice(installId);  // another login of the same install got there first
    }
  }
  // The install id alone is never a credential: only its secret opens the player.
  if (!device || !EqualInConstantTime(device->secretHash, secretHash)) return Error(401, "wrong install secret");
  const std::string token = RandomHex(32);
  storage_.AddSession(HashOf(token), device->playerId, options_.nowMs() + options_.sessionMs);
  return Json({{"playerId", device->playerId}, {"session", token}});
}

Response Api::GetConfig(const Request& request) {
  if (auto [player, refusal] = Authorise(request); !player) return refusal;
  const Storage::Config config = storage_.GetConfig();
  const std::string etag = "\"v" + std::to_string(config.version) + "\"";
  if (request.ifNoneMatch == etag) return {304, "", etag};
  return {200, config.json, etag};
}

Response Api::PutConfig(const Request& request) {
  constexpr std::string_view kBearer = "Bearer ";
  const std::string token =
      request.authorization.rfind(kBearer, 0) == 0 ? request.authorization.substr(kBearer.size()) : "";
  if (options_.adminToken.empty() || !EqualInConstantTime(token, options_.adminToken)) {
    return Error(401, "no valid admin token");
  }
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object of texts");
  for (const auto& [key, value] : body->items()) {
    if (!value.is_string()) return Error(400, "\"" + key + "\" must be a text");
    if (std::string why; !ValidTuningValue(key, value.get<std::string>(), why)) return Error(400, why);
  }
  storage_.SetConfig(body->dump());
  return Json({{"version", storage_.GetConfig().version}});
}

RankIndex& Api::Board(const std::string& board) {
  const std::lock_guard lock(boardsMutex_);
  std::unique_ptr<RankIndex>& index = boards_[board];
  if (!index) {
    index = std::make_unique<RankIndex>();
    for (const Storage::Score& s : storage_.Scores(board)) index->Set(s.playerId, s.value);
  }
  return *index;
}

Response Api::StartRun(const Request& request) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object");
  const auto level = body->find("levelId");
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
  if (h.version != CW_VERSION || h.dataHash != game_.runDataHash) return Error(409, "the replay is of other data");
  // The profile keys a run starts with are the tutorial's and the hints' marks, nothing else.
  const PreferenceMap allowed = FinishedTutorialKeys();
  for (const auto& entry : h.keys) {
    const std::string& key = entry.first;
    const bool mark = allowed.contains(key) || key.ends_with("InfoPanelShown") || key.ends_with("InfoPanel");
    if (!mark) return Error(409, "the replay starts from a profile key no run may have: " + key);
  }
  const RunResult result = PlayScripted(game_, *replay.value, kMaxRunTicks);
  if (result.outcome != "win") return Error(409, "the replay does not win the run");
  const std::string board = BoardOf(level.gameMode);
  storage_.RaiseBest(board, *player, result.score);
  Board(board).Set(*player, result.score);
  return Json({{"board", board}, {"score", result.score}});
}

Response Api::AroundMe(const Request& request, const std::string& board) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  if (!IsBoard(board)) return Error(404, "no such board");
  const std::string maxText = Query(request.target, "max");
  const int max = maxText.empty() ? 20 : std::clamp(std::atoi(maxText.c_str()), 1, 100);
  json rows = json::array();
  for (const RankIndex::Row& row : Board(board).Around(*player, static_cast<std::size_t>(max))) {
    rows.push_back({{"position", row.position},
                    {"playerId", row.playerId},
                    {"displayName", storage_.DisplayName(row.playerId)},
                    {"value", row.value}});
  }
  return Json({{"rows", rows}});
}

Response Api::SetName(const Request& request) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  const auto body = Object(request.body);
  if (!body) return Error(400, "the body must be a JSON object");
  std::string why;
  const auto name = CheckName(Text(*body, "name"), why);
  if (!name) return Error(400, why);
  switch (storage_.SetName(*player, name->name, name->folded, options_.nowMs(), kNameChangesPerDay)) {
    case Storage::NameChange::Taken:
      return Error(409, "another player has that name");
    case Storage::NameChange::TooOften:
      return Error(429, "a name may change " + std::to_string(kNameChangesPerDay) + " times a day");
    case Storage::NameChange::Done:
      break;
  }
  return Json({{"name", name->name}});
}

Response Api::OfferVideo(const Request& request) {
  const auto [player, refusal] = Authorise(request);
  if (!player) return refusal;
  const std::string slot = Query(request.target, "slot");
  if (slot != "energy" && slot != "coins" && slot != "resurrect" && slot != "bonusCoins") {
    return Error(400, "slot is energy, coins, resurrect or bonusCoins");
  }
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
  if (watched < kVideoMs) return Error(409, "the video has not played to its end");
  if (watched > kVideoMs + 3600LL * 1000) return Error(409, "the video was handed out too long ago");
  return Json({{"slot", video->slot}, {"earned", true}});
}

}  // namespace cw::server
