// cryptwake in a browser page: the game screen on a WebGL 2 canvas, fed by the page's events.
#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/BenchPlayer.h"
#include "app/GameOptions.h"
#include "app/GameScreen.h"
#include "board/PlayerManager.h"
#include "board/TapPicking.h"
#include "board/TileManager.h"
#include "online/LeaderboardLogin.h"
#include "online/ServerAnalytics.h"
#include "platform/Ui.h"
#include "platform/net/NetworkTime.h"
#include "platform/web/FetchHttpClient.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebPreferences.h"
#include "platform/web/WebSurface.h"
#include "presentation/TexturePack.h"
#include "scenes/LevelLayout.h"
#include "sim/GameSession.h"
#include "sim/RunJournal.h"
#include "sim/RunSession.h"
#include "turns/SceneController.h"

namespace cw {
namespace {

constexpr const char* kCanvas = "#canvas";
// The page mounts the browser's IndexedDB here before the game starts (web/pre.js).
constexpr const char* kJournalPath = "/profile/run.jsonl";
constexpr double kSmallestTarget = 48.0;  // CSS pixels: what a fingertip hits

// clang-format off
EM_JS(void, cw_page_failed, (const char* message), {
  if (Module.cwFailed) Module.cwFailed(UTF8ToString(message));
});
EM_JS(void, cw_page_first_frame, (), {
  if (Module.cwFirstFrame) Module.cwFirstFrame();
});
EM_JS(void, cw_page_quit, (), {
  if (Module.cwQuit) Module.cwQuit();
});
EM_JS(void, cw_page_bench, (const char* figures), {
  window.cryptwakeBench = JSON.parse(UTF8ToString(figures));
});
// Writes the mounted IndexedDB folder back; one write at a time, a later ask runs once the current one ends.
EM_JS(void, cw_page_sync_storage, (), {
  if (!Module.cwSync) Module.cwSync = { busy: false, again: false };
  var sync = Module.cwSync;
  if (sync.busy) { sync.again = true; return; }
  sync.busy = true;
  FS.syncfs(false, function(error) {
    sync.busy = false;
    if (error) console.warn('cryptwake: the run journal could not be stored: ' + error);
    if (sync.again) { sync.again = false; _CryptwakeSyncStorage(); }
  });
});
// clang-format on

struct WebGame {
  std::unique_ptr<GameConfig> config;
  GameOptions options;
  std::unique_ptr<web::WebPreferences> profile;
  // The online services outlive the sessions below: nothing the engine's objects do as they go reaches
  // a service already gone.
  std::unique_ptr<web::FetchHttpClient> http;
  std::unique_ptr<NetworkTime> networkTime;
  std::unique_ptr<ServerAnalytics> analytics;
  std::unique_ptr<RunSession> run;
  std::unique_ptr<GameSession> game;
  SystemTimeSource wallClock;
  std::unique_ptr<web::WebSurface> surface;
  std::unique_ptr<GameScreen> screen;
  web::WebAudio* audio = nullptr;  // owned by the screen
  Engine* engine = nullptr;
  long long ticks = 0;
  long long frames = 0;
  double started = 0.0;
  double last = 0.0;
  bool hidden = false;
  long long journalStamp = -1;      // the journal's size and time when last stored
  std::string state;                // the test hook's last answer
  std::vector<double> benchFrames;  // milliseconds of each frame's work, with --bench-frames
  std::unique_ptr<BenchPlayer> benchPlayer;
};

WebGame* game = nullptr;

bool Held() { return game->options.afterTicks > 0 && game->ticks >= game->options.afterTicks; }

// The run journal is written as a file; the browser keeps it once the folder is synced.
void SyncJournalIfChanged() {
  struct stat info {};
  const long long stamp = stat(kJournalPath, &info) == 0 ? static_cast<long long>(info.st_size) * 1'000'003LL +
                                                               static_cast<long long>(info.st_mtime)
                                                         : 0;
  if (stamp == game->journalStamp) return;
  game->journalStamp = stamp;
  cw_page_sync_storage();
}

// With --bench-frames the bot plays one tick a frame, as the desktop benchmark does, and each frame's work
// (input, the tick, drawing and the GPU finishing it) is timed; after that many frames the figures go to the
// page.
void BenchFrame() {
  WebGame& g = *game;
  const auto wanted = static_cast<std::size_t>(g.options.benchFrames);
  if (g.benchFrames.size() >= wanted) return;
  const double begin = emscripten_get_now();
  g.surface->Fit();
  g.benchPlayer->Act(*g.engine);
  g.screen->TickOnce();
  g.screen->Draw(static_cast<float>(g.frames) / 60.0F, 1.0F / 60.0F);
  // A browser's glFinish returns before the GPU process has drawn; reading a pixel back waits for it.
  unsigned char pixel[4];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  g.benchFrames.push_back(emscripten_get_now() - begin);
  if (++g.frames == 1) cw_page_first_frame();
  if (g.benchFrames.size() < wanted) return;
  std::vector<double> sorted = g.benchFrames;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double q) {
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
  };
  const glm::ivec2 size = g.surface->DrawableSize();
  char text[256];
  std::snprintf(text, sizeof(text),
                "{\"frames\":%zu,\"width\":%d,\"height\":%d,\"frameMsMedian\":%.3f,\"frameMsP95\":%.3f,"
                "\"frameMsMax\":%.3f}",
                sorted.size(), size.x, size.y, at(0.5), at(0.95), sorted.back());
  cw_page_bench(text);
}

// The player chose to quit: a page cannot close its own tab, so the game stops, everything it wrote is
// stored, and the page says so.
void Quit() {
  WebGame& g = *game;
  emscripten_cancel_main_loop();
  if (g.screen->Audio() != nullptr) g.screen->Audio()->SetPaused(true);
  g.profile->Save();
  g.journalStamp = -1;
  SyncJournalIfChanged();
  cw_page_quit();
}

void Frame() {
  WebGame& g = *game;
  if (g.screen->WantsToQuit()) return Quit();
  if (g.options.benchFrames > 0) return BenchFrame();
  const double now = emscripten_get_now();
  const double seconds = (now - g.last) / 1000.0;
  g.last = now;
  g.surface->Fit();
  g.screen->SetSmallestTarget(static_cast<float>(kSmallestTarget * g.surface->PixelRatio()));
  // A scripted look holds once it has played.
  if (!Held() && !g.hidden) g.screen->Advance(seconds);
  g.screen->Draw(static_cast<float>((now - g.started) / 1000.0), static_cast<float>(seconds));
  if (++g.frames == 1) cw_page_first_frame();
  if (g.frames % 30 == 0) SyncJournalIfChanged();
}

// The tab goes to the background (or the phone locks): a run pauses as its pause button would, the sound
// stops, and what is written reaches the browser's storage before the page may be closed.
EM_BOOL OnVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* /*user*/) {
  WebGame& g = *game;
  g.hidden = event->hidden != 0;
  if (g.screen->Audio() != nullptr) g.screen->Audio()->SetPaused(g.hidden);
  g.screen->Focus(!g.hidden);
  if (g.hidden) {
    if (Node* pause = g.engine->Find("PauseButton");
        pause != nullptr && pause->ActiveInHierarchy() && pause->GetUi() != nullptr && pause->GetUi()->interactable) {
      g.engine->QueueInput(PressButton{"PauseButton"});
      g.screen->TickOnce();  // no frame may come before the page goes
    }
    g.profile->Save();
    g.journalStamp = -1;
    SyncJournalIfChanged();
  } else {
    g.last = emscripten_get_now();  // the time away is not played
  }
  return EM_FALSE;
}

web::WebAudio* Unlocked() {
  web::WebAudio::Unlock();
  return game->audio;
}

sdl::PointerInput::Button ButtonOf(unsigned short button) {
  if (button == 0) return sdl::PointerInput::Button::Left;
  if (button == 2) return sdl::PointerInput::Button::Right;
  return sdl::PointerInput::Button::Other;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* /*user*/) {
  sdl::PointerInput& pointer = game->screen->Pointer();
  const glm::vec2 at(static_cast<float>(event->targetX), static_cast<float>(event->targetY));
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      pointer.MouseMoved(at);
      return EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      Unlocked();
      pointer.MouseButton(ButtonOf(event->button), true, at);
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      pointer.MouseButton(ButtonOf(event->button), false, at);
      return EM_TRUE;
    default:
      return EM_FALSE;
  }
}

EM_BOOL OnWheel(int /*type*/, const EmscriptenWheelEvent* event, void* /*user*/) {
  // Pages count pixels (or lines, or pages); a notch of a mouse wheel is about 100 pixels or 3 lines.
  const double perNotch = event->deltaMode == DOM_DELTA_PIXEL ? 100.0 : event->deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
  game->screen->Pointer().MouseWheel(static_cast<float>(-event->deltaY / perNotch));
  return EM_TRUE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* /*user*/) {
  Unlocked();
  sdl::PointerInput& pointer = game->screen->Pointer();
  const glm::vec2 points = glm::max(glm::vec2(game->surface->PointSize()), glm::vec2(1.0F));
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    if (touch.isChanged == 0) continue;
    const glm::vec2 fraction = glm::vec2(static_cast<float>(touch.targetX), static_cast<float>(touch.targetY)) / points;
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        pointer.FingerDown(touch.identifier, fraction);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        pointer.FingerMoved(touch.identifier, fraction);
        break;
      default:  // end and cancel
        pointer.FingerUp(touch.identifier, fraction);
        break;
    }
  }
  return EM_TRUE;  // no emulated mouse events, no page scroll or zoom under the game
}

// The keys the screen's rules know, by the page's key names.
std::string_view KeyName(std::string_view key) {
  if (key == "Escape" || key == "GoBack" || key == "BrowserBack") return "Escape";
  if (key == "Enter") return "Enter";
  if (key == " " || key == "Spacebar") return "Space";
  if (key == "Tab") return "Tab";
  if (key == "ArrowUp" || key == "w" || key == "W") return "Up";
  if (key == "ArrowDown" || key == "s" || key == "S") return "Down";
  if (key == "ArrowLeft" || key == "a" || key == "A") return "Left";
  if (key == "ArrowRight" || key == "d" || key == "D") return "Right";
  if (key == "+" || key == "=") return "Plus";
  if (key == "-") return "Minus";
  return {};
}

EM_BOOL OnKey(int /*type*/, const EmscriptenKeyboardEvent* event, void* /*user*/) {
  Unlocked();
  const std::string_view name = KeyName(event->key);
  if (name.empty()) return EM_FALSE;
  // Held arrows walk on; the other keys act once per press.
  const bool step = name == "Up" || name == "Down" || name == "Left" || name == "Right";
  if (event->repeat == 0 || step) game->screen->Key(name);
  return EM_TRUE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent* /*event*/, void* /*user*/) {
  game->screen->Focus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

void ListenToThePage() {
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, OnWheel);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnFocus);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
}

int Fail(const std::string& message) {
  std::cerr << "cryptwake: " << message << "\n";
  cw_page_failed(message.c_str());
  return 1;
}

int Start(int argc, char** argv) {
  Args args(argc, argv, 1, "cryptwake",
            {{"level"},
             {"hero"},
             {"seed"},
             {"lang"},
             {"inputs"},
             {"profile"},
             {"after-ticks"},
             {"bench-frames"},
             {"mute", true},
             {"server"},
             {"offline", true}});
  if (!args.Check()) return Fail("the page's address has options the game does not know");
  // A page has no local server to fall back on: where the window would ask its default, a page with
  // none named (page.js names the one the page is configured with) plays offline.
  const bool serverNamed = args.Text("server").has_value() || args.Flag("offline");
  auto loaded = LoadGameConfig(DefaultDataDir());
  if (!loaded.config) return Fail(loaded.error);
  auto options = ReadOptions(args, *loaded.config);
  if (!args.Check() || !options) return Fail("the page's address has options the game cannot use");
  game = new WebGame();
  WebGame& g = *game;
  g.config = std::make_unique<GameConfig>(std::move(*loaded.config));
  g.options = std::move(*options);
  GameOptions& o = g.options;
  if (!serverNamed && !o.server.empty()) {
    o.server.clear();
    o.offline = true;
  }
  // A scripted look at one level plays as the desktop's screenshots do: a player past the tutorial.
  if (o.singleLevel && !o.replayKeys) UseScriptedKeys(o.header, o.benchFrames > 0);

  Log startLog;
  g.profile = web::WebPreferences::Open(o.profilePath.value_or("cryptwake.profile"), startLog);
  if (o.language) g.profile->SetString("localization", *o.language);
  if (o.singleLevel) {
    g.run = std::make_unique<RunSession>(*g.config, o.header, g.profile.get());
    for (const ScriptedInput& input : o.inputs) g.run->Schedule(input);
  } else {
    GameSession::Options sessionOptions;
    sessionOptions.seed = o.header.seed;
    sessionOptions.drawn = true;
    if (o.lines.empty()) sessionOptions.clock = &g.wallClock;  // scripted looks keep the session's fixed day
    sessionOptions.journalPath = kJournalPath;
    g.game = std::make_unique<GameSession>(*g.config, *g.profile, sessionOptions);
    for (SessionLine& line : o.lines) g.game->Schedule(std::move(line));
  }
  g.engine = g.run ? &g.run->GetEngine() : &g.game->GetEngine();
  Log& log = g.engine->log;
  // The game server, as the window has it: requests through the browser's fetch, answers taken once per
  // tick; the login, the leaderboard, the tuning values and the videos follow through the engine.
  if (!o.server.empty() && !o.singleLevel) g.http = std::make_unique<web::FetchHttpClient>(o.server);
  g.networkTime = std::make_unique<NetworkTime>(g.http.get(), log);
  g.engine->http = g.http.get();
  // Held looks and benchmarks keep the session's hand-set time and their events in memory.
  const bool scripted = o.afterTicks > 0 || o.benchFrames > 0;
  if (!scripted || g.http) g.engine->SetInternetTime(g.networkTime.get());
  g.analytics = std::make_unique<ServerAnalytics>(g.engine->Prefs(), log);
  if (!scripted) g.engine->SetAnalytics(g.analytics.get());
  // Played offline: the online offers answer with the no-connection dialog.
  if (o.offline) g.engine->internetReachable = false;
  if (g.http) log.Info("server " + g.http->BaseUrl());
  log.SetStderrLevel(LogLevel::Warning);
  log.SetCapture(false);
  log.Info("seed " + std::to_string(o.header.seed));
  if (std::string why; !art::UseTexturePack(CW_TEXTURE_PACK, why)) {
    log.Info("art: " + why + "; textures are painted as needed");
  }

  std::string error;
  g.surface = web::WebSurface::Open(kCanvas, log, error);
  if (!g.surface) return Fail(error);
  std::function<void()> tick = [&g] {
    ++g.ticks;
    if (g.run) {
      g.run->Tick();
    } else {
      g.game->Tick();
    }
  };
  g.screen = std::make_unique<GameScreen>(*g.engine, tick, *g.surface, log);
  std::unique_ptr<web::WebAudio> audio;
  if (!o.mute) {
    audio = std::make_unique<web::WebAudio>();
    if (audio->Open(log)) {
      audio->LoadClips(CW_SOUND_DIR, log);
      g.audio = audio.get();
    } else {
      audio.reset();
    }
  }
  if (!g.screen->Init(std::move(audio), error)) return Fail(error);
  if (o.benchFrames > 0) g.benchPlayer = std::make_unique<BenchPlayer>(o.header.seed);
  ListenToThePage();
  g.started = g.last = emscripten_get_now();
  emscripten_set_main_loop(Frame, 0, EM_FALSE);
  return 0;
}

}  // namespace
}  // namespace cw

extern "C" {

// The page's test hook: what the game shows now, as JSON.
EMSCRIPTEN_KEEPALIVE const char* CryptwakeTestState() {
  using namespace cw;
  if (game == nullptr) return "null";
  WebGame& g = *game;
  std::string hero = "null";
  std::string board = "0";
  std::string hint = "null";
  if (const SceneController* scene = SceneController::Instance()) {
    for (auto it = scene->shownInfoPanels.rbegin(); it != scene->shownInfoPanels.rend(); ++it) {
      if (const Node* panel = it->Get(); panel != nullptr && panel->ActiveInHierarchy()) {
        hint = "\"" + panel->Name() + "\"";
        break;
      }
    }
    board = std::to_string(scene->tilesMatrix.Size());
    if (const PlayerManager* player = scene->ActivePlayer()) {
      if (const TileManager* tile = player->CurrentTile()) {
        hero = "[" + std::to_string(tile->z) + "," + std::to_string(tile->x) + "]";
      }
    }
  }
  const glm::ivec2 pixels = g.surface->DrawableSize();
  const Node* pausePanel = g.engine->Find("PausePanel");
  const bool paused = pausePanel != nullptr && pausePanel->ActiveInHierarchy();
  // What the online layer knows: logged in, the server's clock (Unix milliseconds) once it answered.
  const LeaderboardLogin* login = g.engine->GetInstance<LeaderboardLogin>();
  const auto serverNow = g.networkTime->TrustedNow();
  const std::string serverTime =
      serverNow
          ? std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(serverNow->time_since_epoch()).count())
          : "null";
  char text[768];
  std::snprintf(text, sizeof(text),
                "{\"ticks\":%lld,\"frames\":%lld,\"held\":%s,\"scene\":\"%s\",\"board\":%s,\"hero\":%s,"
                "\"hint\":%s,\"paused\":%s,\"hidden\":%s,\"pixels\":[%d,%d],\"ratio\":%.3f,"
                "\"online\":{\"server\":%s,\"offline\":%s,\"loggedIn\":%s,\"serverTimeMs\":%s,\"inFlight\":%zu}}",
                g.ticks, g.frames, Held() ? "true" : "false", g.engine->ActiveSceneName().c_str(), board.c_str(),
                hero.c_str(), hint.c_str(), paused ? "true" : "false", g.hidden ? "true" : "false", pixels.x, pixels.y,
                g.surface->PixelRatio(), g.http ? "true" : "false", g.options.offline ? "true" : "false",
                login != nullptr && login->isLoggedIn ? "true" : "false", serverTime.c_str(),
                g.http ? g.http->InFlight() : std::size_t{0});
  g.state = text;
  return g.state.c_str();
}

// Where the centre of board cell (row, column) shows on the page, in CSS pixels from the canvas's top
// left, as "[x,y]"; "null" off the screen or with no board.
EMSCRIPTEN_KEEPALIVE const char* CryptwakeCellPoint(int row, int column) {
  using namespace cw;
  if (game == nullptr) return "null";
  const SceneController* scene = SceneController::Instance();
  const TileManager* tile = scene != nullptr ? scene->tilesMatrix.At(row, column) : nullptr;
  if (tile == nullptr) return "null";
  const CameraView view = game->screen->View();
  const auto point = WorldToScreen(view, CellCentre({row, column}));
  if (!point) return "null";
  const double ratio = game->surface->PixelRatio();
  char text[64];
  std::snprintf(text, sizeof(text), "[%.1f,%.1f]", point->x / ratio, (view.screenSize.y - point->y) / ratio);
  game->state = text;
  return game->state.c_str();
}

// Where the topmost pressable button of that name is on the page, in CSS pixels from the canvas's top left,
// as "[left,top,width,height]"; "null" when none is painted.
EMSCRIPTEN_KEEPALIVE const char* CryptwakeButtonRect(const char* name) {
  using namespace cw;
  if (game == nullptr || name == nullptr) return "null";
  const auto rect = game->screen->Painter().PaintedButton(name);
  if (!rect) return "null";
  const double ratio = game->surface->PixelRatio();
  const double height = game->surface->DrawableSize().y;
  char text[96];
  std::snprintf(text, sizeof(text), "[%.1f,%.1f,%.1f,%.1f]", rect->min.x / ratio,
                (height - rect->min.y - rect->size.y) / ratio, rect->size.x / ratio, rect->size.y / ratio);
  game->state = text;
  return game->state.c_str();
}

// Called back by the page when a storage write asked for meanwhile must run.
EMSCRIPTEN_KEEPALIVE void CryptwakeSyncStorage() { cw::cw_page_sync_storage(); }

}  // extern "C"

int main(int argc, char** argv) { return cw::Start(argc, argv); }
