#include "server/Api.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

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

Api::Api(Storage& storage, Options options) : storage_(storage), options_(std::move(options)) {
  if (!options_.nowMs) {
    options_.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

bool Api::Allowed(const std::string& peer) {
  const std::int64_t now = options_.nowMs();
  const double rate = options_.requestsPerSecond;
  const std::lock_guard lock(bucketsMutex_);
  // Forget quiet addresses now and then, so the table stays the size of the busy ones.
  if (buckets_.size() > 100000) {
    std::erase_if(buckets_, [&](const auto& entry) { return now - entry.second.atMs > 60000; });
  }
  auto [it, fresh] = buckets_.try_emplace(peer, Bucket{2.0 * rate, now});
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

Response Api::Handle(const Request& request) {
  if (!Allowed(request.peer)) return Error(429, "too many requests");
  if (request.body.size() > kMaxBody) return Error(413, "the body is too large");
  const std::string path = Path(request.target);
  if (path == "/v1/time" && request.method == "GET") return Time();
  if (path == "/v1/auth/device" && request.method == "POST") return DeviceLogin(request);
  if (path == "/v1/config" && request.method == "GET") return GetConfig(request);
  if (path == "/v1/admin/config" && request.method == "PUT") return PutConfig(request);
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
  if (!Player(request)) return Error(401, "no valid session");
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

}  // namespace cw::server
