/*
 * Logs this install in to the game server and, with that session, seeds runs, publishes scores,
 * fetches leaderboards and sets the player's name. Update drives it: it logs in while that is
 * wanted, follows scene changes and resends a waiting score. A run counts as online only if its
 * seed arrives in the loader scene and the level is then built on it; PublishScore sends the
 * replay of such a run alone. Answers come back in callbacks, and a 401 from any call but the
 * login goes to SessionRefused, which makes Update log in again.
 */
#include "online/LeaderboardLogin.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <random>

#include "core/GameController.h"
#include "core/RunRecord.h"
#include "menus/EndScreenManager.h"
#include "online/LeaderboardManager.h"
#include "online/ServerAnalytics.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/Translation.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

using nlohmann::json;

constexpr const char* kLevelScene = "FirstScene";
constexpr const char* kRunLoader = "PresceneLoader";

HttpRequest Call(const char* method, std::string path, std::string body, std::string authorization) {
  HttpRequest r;
  r.method = method;
  r.path = std::move(path);
  r.body = std::move(body);
  r.authorization = std::move(authorization);
  return r;
}

bool IsHex(const std::string& s, std::size_t n) {
  return s.size() == n && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The keys a published replay may start from: the tutorial's and the hints' marks, which are all a
// run reads of the profile. The rest of the profile (coins, names, the install secret) stays here.
void KeepOnlyRunKeys(ReplayHeader& header) {
  const PreferenceMap tutorial = FinishedTutorialKeys();
  std::erase_if(header.keys, [&](const auto& entry) {
    const std::string& key = entry.first;
    return !(tutorial.contains(key) || key.ends_with("InfoPanelShown") || key.ends_with("InfoPanel"));
  });
}

}  // namespace

// Status 0 means no HTTP answer came, so the transport's own text is used. Otherwise an "error"
// string in the body is added when there is one: a 503 with the error "busy" gives "status 503:
// busy". A body that is not JSON leaves just the status.
std::string ServerError(const HttpResponse& response) {
  if (response.status == 0) return response.error.empty() ? "no answer" : response.error;
  const json body = json::parse(response.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_string()) {
    return "status " + std::to_string(response.status) + ": " + body["error"].get<std::string>();
  }
  return "status " + std::to_string(response.status);
}

// Returns two digits per byte, so 16 bytes give 32 characters. Each random word serves up to four
// bytes, lowest byte first: 0x0000A1B2 becomes "b2a10000". For a count that is no multiple of
// four, the rest of the last word is dropped.
std::string RandomHexText(std::size_t bytes) {
  std::random_device device;  // the system's random source (getrandom on Linux)
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (std::size_t i = 0; i < bytes; i += 4) {
    std::uint32_t word = device();
    for (std::size_t b = 0; b < 4 && i + b < bytes; ++b) {
      out.push_back(kDigits[(word >> 4U) & 0xFU]);
      out.push_back(kDigits[word & 0xFU]);
      word >>= 8U;
    }
  }
  return out;
}

// Works byte by byte on the UTF-8 text, so "a b" becomes "a%20b" and "é" becomes "%C3%A9". A slash
// is escaped too, which keeps a name within one path segment.
std::string EscapePathSegment(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // The cast is needed because bytes above 127 can be negative as char, which isalnum does not
    // accept and which would index kDigits wrongly.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4U]);
      out.push_back(kDigits[c & 0xFU]);
    }
  }
  return out;
}

LeaderboardLogin* LeaderboardLogin::Instance() { return Engine::CurrentInstance<LeaderboardLogin>(); }

void LeaderboardLogin::Awake() {
  Engine& engine = GetEngine();
  // A second copy stops here, before it asks for updates or reads the profile.
  if (!engine.ClaimInstanceOrDestroy(*this)) return;
  // The node has to outlive scene loads, because Update follows a run from the loader into the
  // level and a score may still be waiting after that.
  engine.DontDestroyOnLoad(GetNode());
  WantUpdates();
  if (engine.Prefs().HasKey(kNickNameKey)) playerName = engine.Prefs().GetString(kNickNameKey);
}

void LeaderboardLogin::Start() {
  Engine& engine = GetEngine();
  // One login per launch, only when the network is there at start.
  if (engine.http == nullptr || !engine.internetReachable) {
    engine.log.Info("LeaderboardLogin: no game server in this launch; the leaderboard stays off");
    return;
  }
  // Only notes the wish; the call itself is sent from Update.
  loginWanted_ = true;
}

void LeaderboardLogin::SessionRefused() {
  // Several calls may be refused for the same expired session; only the first refusal drops it and
  // asks for a new login.
  if (!isLoggedIn) return;
  GetEngine().log.Info("LeaderboardLogin: the session has expired; logging in again");
  isLoggedIn = false;
  session.clear();
  loginWanted_ = true;
}

void LeaderboardLogin::LogIn() {
  Engine& engine = GetEngine();
  Preferences& prefs = engine.Prefs();
  // Made once, at the first start; the secret is what opens this player on the server.
  std::string id = prefs.GetString(kInstallIdKey);
  std::string secret = prefs.GetString(kInstallSecretKey);
  // The id and secret are valid only as a pair, so if either is malformed both are made anew.
  // RandomHexText(32) yields the 64 digits that IsHex demands, and the batch stores both values
  // together.
  if (id.size() < 8 || id.size() > 64 || !IsHex(secret, 64)) {
    PreferencesBatch batch(prefs);
    id = RandomHexText(16);
    secret = RandomHexText(32);
    prefs.SetString(kInstallIdKey, id);
    prefs.SetString(kInstallSecretKey, secret);
  }
  const std::string body = json{{"installId", id}, {"installSecret", secret}}.dump();
  loginCall_.Send(
      engine, Call("POST", "/v1/auth/device", body, ""), [self = Ref<LeaderboardLogin>(*this)](const HttpResponse& r) {
        LeaderboardLogin* me = self.Get();
        if (me == nullptr) return;
        Engine& e = me->GetEngine();
        const json j = r.Ok() ? json::parse(r.body, nullptr, false) : json();
        const bool good = j.is_object() && j.contains("playerId") && j["playerId"].is_string() &&
                          j.contains("session") && j["session"].is_string();
        // An OK answer without a session ends up here as well. Its status 200 passes the test for
        // a final refusal below, so it is not asked again in this launch.
        if (!good) {
          // A server that is simply not there is the offline game, not a fault.
          const std::string line =
              "LeaderboardLogin: login failed: " + (r.Ok() ? "the answer holds no session" : ServerError(r));
          if (r.status == 0) {
            e.log.Info(line);
          } else {
            e.log.Warning(line);
          }
          // A refusal is final for this launch; a server that did not answer is asked again after a pause.
          if (r.status != 0 && r.status != 429 && r.status < 500) me->loginWanted_ = false;
          return;
        }
        me->loginWanted_ = false;
        me->isLoggedIn = true;
        me->playerId = j["playerId"].get<std::string>();
        me->session = j["session"].get<std::string>();
        e.log.Info("LeaderboardLogin: logged in as player " + me->playerId);
        // The end screen may have wanted its leaderboard before the login was through; it is told
        // now, provided the level scene is still the active one.
        if (me->needToGetLeaderboard && e.ActiveSceneName() == kLevelScene) {
          me->needToGetLeaderboard = false;
          if (const SceneController* scene = SceneController::Instance()) {
            if (Node* panel = scene->EndScreenPanel.Get()) {
              if (auto* end = panel->Get<EndScreenManager>()) end->CheckAfterLogIn();
            }
          }
        }
      });
}

void LeaderboardLogin::Update() {
  Engine& engine = GetEngine();
  // loginWanted_ stays raised after an unanswered try, so Ready is what keeps this from calling on
  // each frame.
  if (loginWanted_ && !isLoggedIn && loginCall_.Ready(engine)) LogIn();
  // The branches run once per change of scene name. The loader starts a fresh request, the level
  // scene keeps or drops the run, and any other scene forgets it.
  if (engine.ActiveSceneName() != lastScene_) {
    lastScene_ = engine.ActiveSceneName();
    if (lastScene_ == kRunLoader) {
      onlineRun.reset();
      AskForRunSeed();
    } else if (lastScene_ == kLevelScene) {
      // The run is online only when its level was built on the server's seed.
      if (onlineRun && onlineRun->seed == engine.lastRunSeed && !onlineRun->started) {
        onlineRun->started = true;
      } else {
        onlineRun.reset();
      }
      // Cleared whether or not the run turned out online, since a server seed belongs to one run
      // only.
      engine.serverRunSeed.reset();
    } else {
      onlineRun.reset();
      engine.serverRunSeed.reset();
    }
  }
  if (toPublish_ && scoreCall_.Ready(engine)) SendScore();
  // The analytics queue goes out with this player's session.
  if (auto* analytics = dynamic_cast<ServerAnalytics*>(&engine.GetAnalytics()); analytics != nullptr && isLoggedIn) {
    analytics->Pump(engine, Authorization());
  }
}

void LeaderboardLogin::AskForRunSeed() {
  Engine& engine = GetEngine();
  const GameController* game = GameController::Instance();
  // Without a session the run is simply played offline: onlineRun stays empty and PublishScore
  // sends no score for it.
  if (!isLoggedIn || game == nullptr) return;
  const LevelParameters level = game->CurrentLevelParameters();
  if (level.levelID <= 0) return;  // the tutorial is never published
  json items = json::array();
  const std::pair<bool, const char*> carried[] = {{game->startWithBonus1, "potion"},
                                                  {game->startWithBonus2, "antidote"},
                                                  {game->startWithBonus3, "scroll"},
                                                  {game->startWithBonus4, "torch"}};
  for (const auto& [on, name] : carried) {
    if (on) items.push_back(name);
  }
  const json body{{"levelId", level.levelID},
                  {"mode", std::string(GameModeName(level.gameMode))},
                  {"hero", GameController::PlayerClassToString(static_cast<int>(game->currentPlayerClass))},
                  {"items", items},
                  {"version", CW_VERSION},
                  {"dataHash", DataHashText(game->runDataHash)}};
  HttpRequest request = Call("POST", "/v1/runs", body.dump(), Authorization());
  // The level is built about a second from now: a seed that comes later would be of no use.
  request.timeout = std::chrono::milliseconds(900);
  runCall_.Send(engine, std::move(request), [self = Ref<LeaderboardLogin>(*this)](const HttpResponse& r) {
    LeaderboardLogin* me = self.Get();
    if (me == nullptr) return;
    Engine& e = me->GetEngine();
    // A refused session starts a new login, but this run is not asked for again and goes on
    // offline through the check below.
    if (r.status == 401) me->SessionRefused();
    const json j = r.Ok() ? json::parse(r.body, nullptr, false) : json();
    if (!j.is_object() || !j.contains("runId") || !j["runId"].is_string() || !j.contains("seed") ||
        !j["seed"].is_string()) {
      e.log.Info("LeaderboardLogin: the run is played offline and not published: " +
                 (r.Ok() ? std::string("the answer holds no seed") : ServerError(r)));
      return;
    }
    // An answer can still arrive within the timeout yet after the scene has changed. Storing its
    // seed then would leave it lying around for a level that was not built on it.
    if (e.ActiveSceneName() != kRunLoader) {
      e.log.Info("LeaderboardLogin: the server's seed came after the level was built; the run is not published");
      return;
    }
    char* end = nullptr;
    const std::string seedText = j["seed"].get<std::string>();
    // The seed travels as text and must be a number to its last character: "123x" stops at the x
    // and is rejected. Empty text needs its own test, because there the parser stops at the
    // terminator and would look finished.
    const std::uint64_t seed = std::strtoull(seedText.c_str(), &end, 10);
    if (seedText.empty() || end == nullptr || *end != '\0' || !IsHex(j["runId"].get<std::string>(), 32)) {
      e.log.Warning("LeaderboardLogin: the server's run is malformed; the run is played offline");
      return;
    }
    const GameController* g = GameController::Instance();
    // started is false until Update finds that the level was really built on this seed. The run
    // and the engine's seed are set together so that the two can be compared there.
    me->onlineRun =
        OnlineRun{j["runId"].get<std::string>(), seed, g != nullptr ? g->CurrentLevelParameters().levelID : 0, false};
    e.serverRunSeed = seed;
  });
}

void LeaderboardLogin::PublishScore(const std::string& name, int score) {
  if (!isLoggedIn) return;
  Engine& engine = GetEngine();
  if (!onlineRun || !onlineRun->started) {
    engine.log.Info("LeaderboardLogin: this run was not seeded by the server; its score is not published");
    onlineRun.reset();
    GetLeaderBoard(name);
    return;
  }
  // The run id is copied before onlineRun is reset. After the reset a second call for the same run
  // finds nothing online and does not publish it twice.
  toPublish_ = Publication{name, score, onlineRun->runId};
  onlineRun.reset();
  // The replay is read now: the run's inputs are gone once the level scene is left.
  replayText_ = engine.runReplay ? engine.runReplay() : std::string();
  // If the call is not ready now, toPublish_ stays set and Update sends it later.
  if (toPublish_ && scoreCall_.Ready(engine)) SendScore();
}

void LeaderboardLogin::SendScore() {
  Engine& engine = GetEngine();
  // A copy, because the callback needs the board and score after it has reset toPublish_.
  const Publication publication = *toPublish_;
  auto replay = ParseReplay(replayText_);
  if (!replay.value) {
    engine.log.Error("LeaderboardLogin: the run's replay cannot be read (" + replay.error + "); not published");
    // Dropped for good: the text will not become readable, and Update would otherwise try it again
    // and again.
    toPublish_.reset();
    return;
  }
  // Has to run before the body is built, since the header's keys are written out with the replay.
  KeepOnlyRunKeys(replay.value->header);
  const std::string body = json{{"runId", publication.runId}, {"replay", WriteReplay(*replay.value)}}.dump();
  HttpRequest request = Call("POST", "/v1/scores", body, Authorization());
  request.timeout = std::chrono::seconds(15);  // the server plays the whole run again
  scoreCall_.Send(engine, std::move(request),
                  [self = Ref<LeaderboardLogin>(*this), publication](const HttpResponse& r) {
                    LeaderboardLogin* me = self.Get();
                    if (me == nullptr) return;
                    Engine& e = me->GetEngine();
                    // Success and a final refusal clear toPublish_. After a 401, a 429, a server
                    // error or no answer it stays, and Update sends the same replay again.
                    if (r.Ok()) {
                      me->toPublish_.reset();
                      e.log.Info("Update " + publication.board + " with score " + std::to_string(publication.score));
                      me->StartRoutine(me->FetchLater(publication.board));
                      return;
                    }
                    e.log.Warning("LeaderboardLogin: the score was not published: " + ServerError(r));
                    if (r.status == 401) {
                      me->SessionRefused();  // sent again once logged in
                    } else if (r.status != 0 && r.status != 429 && r.status < 500) {
                      me->toPublish_.reset();  // refused for good
                      me->GetLeaderBoard(publication.board);
                    }
                  });
}

// The board name is taken by value because the routine goes on after its caller has returned, when
// a reference could point to a string that is gone.
Routine LeaderboardLogin::FetchLater(std::string board) {
  co_await Wait(1.0);
  GetEngine().log.Info("LeaderboardLogin: fetching " + board);
  GetLeaderBoard(board);
}

void LeaderboardLogin::GetLeaderBoard(const std::string& name) {
  if (!isLoggedIn) return;
  Engine& engine = GetEngine();
  // Asked at most once per launch, as tryToChangeNick is never lowered here. The wanted board is
  // remembered, and CloseButton or AcceptedName fetches it afterwards, even if the name is still
  // empty.
  if (playerName.empty() && !tryToChangeNick) {
    engine.log.Info("LeaderboardLogin: a name is asked for before the first leaderboard");
    SetShown(changeNickPanel, true);
    if (Node* panel = changeNickPanel.Get()) panel->SetAsLastSibling();  // over the end screen on their layer
    SetShown(done, false);
    SetShown(nickErrorText, false);
    leaderboardName = name;
    tryToChangeNick = true;
    needToGetLeaderboard = true;
    return;
  }
  // As many rows as the list shows (at most 20), centred by the server on the player.
  const LeaderboardManager* shown = LeaderboardManager::Instance();
  // A list with 12 rows asks for 12 and one with 30 is cut to 20; without a list 20 are asked for.
  const std::size_t rows = shown != nullptr && !shown->leaderboardEntry.empty() ? shown->leaderboardEntry.size() : 20;
  const std::string path = "/v1/leaderboards/" + EscapePathSegment(name) +
                           "/around-me?max=" + std::to_string(std::min<std::size_t>(rows, 20));
  const bool sent = boardCall_.Send(
      engine, Call("GET", path, "", Authorization()), [self = Ref<LeaderboardLogin>(*this)](const HttpResponse& r) {
        LeaderboardLogin* me = self.Get();
        if (me == nullptr) return;
        Engine& e = me->GetEngine();
        if (!r.Ok()) {
          e.log.Warning("Leaderboard Error: " + ServerError(r));
          if (r.status == 401) me->SessionRefused();
          return;
        }
        // A list that comes after the player has left the level scene is dropped.
        if (e.ActiveSceneName() != kLevelScene) return;
        const json j = json::parse(r.body, nullptr, false);
        if (!j.is_object() || !j.contains("rows") || !j["rows"].is_array()) {
          e.log.Warning("Leaderboard Error: the answer holds no rows");
          return;
        }
        LeaderboardManager* list = LeaderboardManager::Instance();
        if (list == nullptr) return;
        SetShown(list->activityIndicator, false);
        for (const json& row : j["rows"]) {
          if (!row.is_object()) continue;
          // Missing or wrongly typed fields read as 0 or as empty text, so one odd row does not
          // spoil the rest of the list.
          const auto number = [&](const char* key) -> long long {
            const auto it = row.find(key);
            return it != row.end() && it->is_number_integer() ? it->get<long long>() : 0;
          };
          const auto text = [&](const char* key) {
            const auto it = row.find(key);
            return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
          };
          const long long value = number("value");
          // Skips players without a score, and with them rows whose value is missing, since those
          // read as 0 as well.
          if (value == 0) continue;
          std::string displayName = text("displayName");
          // The test for an empty playerId matters because a row without an id reads as empty text
          // and would otherwise be marked as the player's own.
          if (!me->playerId.empty() && text("playerId") == me->playerId) displayName += " (You)";
          list->AddScore(std::to_string(number("position")), displayName, std::to_string(value));
        }
        if (list->index == 0) SetShown(list->activityIndicator, false);
      });
  if (!sent) engine.log.Info("LeaderboardLogin: a leaderboard is already on its way, or the server rests");
}

void LeaderboardLogin::RegisterNickName() {
  AudioManager::PlayButtonClick();
  const Node* field = nickField.Get();
  // The server judges the name; SendName picks the message for a refusal by its status.
  SendName(field != nullptr && field->GetUi() != nullptr ? field->GetUi()->text : std::string());
}

void LeaderboardLogin::CloseButton() {
  AudioManager::PlayButtonClick();
  // The server named the player "User" and a number at its first login, and keeps that form for
  // itself: closing keeps it. Nothing is stored, so a later launch asks again.
  GetEngine().log.Info("LeaderboardLogin: the name panel was closed; the server's name stays");
  SetShown(changeNickPanel, false);
  // tryToChangeNick is already set by the time the panel was opened from GetLeaderBoard, so this
  // call fetches the list and does not open the panel again.
  if (needToGetLeaderboard) {
    needToGetLeaderboard = false;
    GetLeaderBoard(leaderboardName);
  }
}

void LeaderboardLogin::SendName(const std::string& name) {
  Engine& engine = GetEngine();
  // The typed text may hold bytes that are not valid UTF-8, on which the default dump throws;
  // replace writes a substitute character in their place.
  const std::string body = json{{"name", name}}.dump(-1, ' ', false, json::error_handler_t::replace);
  const bool sent = nameCall_.Send(engine, Call("PUT", "/v1/player/name", body, Authorization()),
                                   [self = Ref<LeaderboardLogin>(*this)](const HttpResponse& r) {
                                     LeaderboardLogin* me = self.Get();
                                     if (me == nullptr) return;
                                     Engine& e = me->GetEngine();
                                     const json j = r.Ok() ? json::parse(r.body, nullptr, false) : json();
                                     // An OK answer without a name is treated as a failure too and
                                     // shows the connection message, as its status matches none of
                                     // the special cases.
                                     if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
                                       e.log.Info("Failed to set players name: " + ServerError(r));
                                       me->ShowNickRefusal(r.status == 409   ? "nick_taken"
                                                           : r.status == 429 ? "nick_too_often"
                                                           : r.status == 400 ? "nick_invalid"
                                                                             : "leaderboard_no_connection");
                                       if (r.status == 401) me->SessionRefused();
                                       return;
                                     }
                                     const std::string accepted = j["name"].get<std::string>();
                                     e.log.Info("PlayerNickname changed to " + accepted);
                                     // What is stored is the name the server sent back, which need
                                     // not equal the typed one. Awake reads it at the next launch,
                                     // so the player is not asked again.
                                     e.Prefs().SetString(kNickNameKey, accepted);
                                     me->playerName = accepted;
                                     me->StartRoutine(me->AcceptedName());
                                   });
  if (!sent) ShowNickRefusal("leaderboard_no_connection");
}

void LeaderboardLogin::ShowNickRefusal(const std::string& key) {
  if (Node* line = nickErrorText.Get()) {
    line->SetActive(true);
    GetTranslatedText(line, key);
  }
  StartRoutine(FlashField());
}

// Leaves the confirmation visible for a second before the panel closes and the postponed
// leaderboard is fetched.
Routine LeaderboardLogin::AcceptedName() {
  SetShown(nickErrorText, false);
  SetShown(done, true);
  co_await Wait(1.0);
  SetShown(changeNickPanel, false);
  if (needToGetLeaderboard) {
    needToGetLeaderboard = false;
    GetLeaderBoard(leaderboardName);
  }
}

Routine LeaderboardLogin::FlashField() {
  Node* field = nickField.Get();
  if (field != nullptr && field->GetUi() != nullptr && errorField.IsSet()) field->GetUi()->sprite = errorField;
  co_await Wait(1.0);
  // Looked up again because the field may have been destroyed during the wait, which would leave
  // the earlier pointer dangling.
  field = nickField.Get();
  if (field != nullptr && field->GetUi() != nullptr && normalField.IsSet()) field->GetUi()->sprite = normalField;
}

}  // namespace cw
