// cryptwake: the game in its window.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <sys/resource.h>
#ifdef CW_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/BenchPlayer.h"
#include "app/GameOptions.h"
#include "app/GameScreen.h"
#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "online/ServerAnalytics.h"
#include "platform/Preferences.h"
#include "platform/RewardClock.h"
#include "platform/TextFile.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/NetworkTime.h"
#include "platform/notify/DesktopNotifications.h"
#include "platform/sdl/Gl.h"
#include "platform/sdl/MixerAudio.h"
#include "platform/sdl/Window.h"
#include "platform/store/SqlitePreferences.h"
#include "presentation/Language.h"
#include "presentation/LocalizationManager.h"
#include "presentation/TexturePack.h"
#include "scenes/LevelLayout.h"
#include "sim/Bot.h"
#include "sim/GameSession.h"
#include "sim/RunJournal.h"
#include "sim/RunSession.h"
#include "turns/SceneController.h"

namespace cw {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExitUsage = 2;
constexpr int kExitProfileInUse = 3;
constexpr int kExitNoWindow = 5;

std::string Usage() {
  return "usage: cryptwake [--level FILE] [--hero CLASS] [--seed S] [--lang NAME] [--inputs FILE]\n"
         "                 [--profile PATH] [--data DIR] [--size WxH] [--mute]\n"
         "                 [--screenshot OUT.png --after-ticks N] [--bench-frames N]\n"
         "                 [--server URL | --offline]\n"
         "\n"
         "  Plays the game in a window, from its first screen: tap or click to choose and to move, drag to\n"
         "  scroll, wheel or pinch to zoom; the arrow keys or WASD step, Space skips, + and - zoom, Escape\n"
         "  closes the top panel or pauses, Tab and Enter pick and press a button, F11 toggles full screen.\n"
         "  --level FILE plays that one level directly (for development); --inputs then names its run inputs\n"
         "  or a recorded replay (whose header gives the seed, level, hero, items and profile keys). Without\n"
         "  --level, --inputs names session lines ({\"tick\":N,\"press\":\"NAME\"}, \"tap\", \"key\", \"clock\").\n"
         "  --screenshot draws the state after N ticks (with --inputs applied) into a PNG and exits.\n"
         "  --bench-frames lets the bot play N frames, then prints frame times, time to first frame and memory.\n"
         "  --server URL names the game server (the leaderboard, the nickname, tuning values, network time);\n"
         "  CRYPTWAKE_SERVER does the same, and " +
         std::string(kDefaultServer) +
         " is asked otherwise.\n"
         "  --offline plays without a server: no leaderboard, built-in tuning values, the device clock.\n"
         "\n"
         "  CLASS is one of " +
         PlayerClassNameList() + " (Knight when not given).\n  NAME is one of " + LanguageNameList() +
         ", or Pseudo: the English texts\n  accented, 40% longer and bracketed, to find untranslated and overflowing "
         "texts.\n"
         "  Exit codes: 0 done, 2 bad arguments or files (an unreadable profile too), 3 the profile is in use\n"
         "  by another running copy, 5 no display or no OpenGL ES 3.0.\n";
}

#ifdef CW_HAVE_ALSA
void IgnoreAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/, ...) {}
#endif

// While SDL looks for a sound card, alsa-lib prints a line for each thing it does not find; the game says
// in its own line when it plays silent.
void SilenceAlsa() {
#ifdef CW_HAVE_ALSA
  snd_lib_error_set_handler(IgnoreAlsa);
#endif
}

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports kilobytes
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int Screenshot(GameScreen& screen, sdl::Window& window, const GameOptions& o, CurlHttpClient* http) {
  std::string error;
  if (!window.UseOffscreen(o.size, error)) {
    std::cerr << "cryptwake: " << error << "\n";
    return kExitNoWindow;
  }
  for (long long i = 0; i < o.afterTicks; ++i) {
    screen.TickOnce();
    // With a server, each tick meets the answers to what it asked: the same shot every time.
    if (http != nullptr) http->WaitForAnswers(std::chrono::seconds(10));
  }
  screen.Draw(static_cast<float>(o.afterTicks) / 60.0F, 1.0F / 60.0F);
  const auto pixels = window.ReadPixels(o.size);
  if (!sdl::SavePng(*o.screenshot, o.size, pixels, error)) {
    std::cerr << "cryptwake: cannot write " << *o.screenshot << ": " << error << "\n";
    return kExitUsage;
  }
  std::cout << "screenshot: " << *o.screenshot << " (" << o.size.x << "x" << o.size.y << ") after " << o.afterTicks
            << " ticks\n";
  return 0;
}

std::string OutcomeOf(Engine& engine) {
  const SceneController* scene = engine.GetInstance<SceneController>();
  if (scene == nullptr) return engine.ActiveSceneName();  // the menus: which screen it ended on
  switch (scene->outcome) {
    case RunOutcome::Won:
      return "win";
    case RunOutcome::Lost:
      return "loss";
    case RunOutcome::Running:
      break;
  }
  return "running";
}

// The bot plays while every frame (events, one tick, drawing, presenting) is timed.
int BenchFrames(GameScreen& screen, Engine& engine, const GameOptions& o, Clock::time_point started) {
  BenchPlayer player(o.header.seed);
  std::vector<double> frames;
  frames.reserve(static_cast<std::size_t>(o.benchFrames));
  double firstFrame = 0.0;
  for (long long i = 0; i < o.benchFrames; ++i) {
    // The bot stands in for the player: its thinking is not the game's frame.
    player.Act(engine);
    const auto begin = Clock::now();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) screen.Handle(event);
    screen.TickOnce();
    screen.Draw(static_cast<float>(i) / 60.0F, 1.0F / 60.0F);
    glFinish();
    const auto end = Clock::now();
    if (i == 0) firstFrame = Milliseconds(end - started);
    frames.push_back(Milliseconds(end - begin));
  }
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double q) {
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
  };
  const auto& stats = screen.SceneStats();
  std::printf(
      "{\"frames\":%zu,\"width\":%d,\"height\":%d,\"frameMsMedian\":%.3f,\"frameMsP95\":%.3f,\"frameMsMax\":%.3f,"
      "\"firstFrameMs\":%.1f,\"peakResidentMB\":%.1f,\"drawCalls\":%d,\"instances\":%d,\"outcome\":\"%s\"}\n",
      sorted.size(), o.size.x, o.size.y, at(0.5), at(0.95), sorted.back(), firstFrame, PeakResidentMegabytes(),
      stats.drawCalls, stats.instances, OutcomeOf(engine).c_str());
  return 0;
}

int Play(GameScreen& screen) {
  auto last = Clock::now();
  const auto opened = last;
  while (!screen.WantsToQuit()) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) screen.Handle(event);
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - last).count();
    last = now;
    screen.Advance(seconds);
    if (screen.IsMinimised()) {
      SDL_Delay(50);  // nothing to show; the run goes on
      continue;
    }
    screen.Draw(static_cast<float>(std::chrono::duration<double>(now - opened).count()), static_cast<float>(seconds));
  }
  return 0;
}

int Run(int argc, char** argv) {
  const auto started = Clock::now();
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::cout << Usage();
      return 0;
    }
  }
  Args args(argc, argv, 1, "cryptwake",
            {{"level"},
             {"hero"},
             {"seed"},
             {"lang"},
             {"inputs"},
             {"profile"},
             {"data"},
             {"size"},
             {"mute", true},
             {"screenshot"},
             {"after-ticks"},
             {"bench-frames"},
             {"server"},
             {"offline", true}});
  if (!args.Check()) {
    std::cerr << "cryptwake: --help lists the options\n";
    return kExitUsage;
  }
  const std::string dataDir = args.Text("data").value_or(DefaultDataDir());
  auto loaded = LoadGameConfig(dataDir);
  if (!loaded.config) {
    std::cerr << "cryptwake: " << loaded.error << "\n";
    return kExitUsage;
  }
  auto options = ReadOptions(args, *loaded.config);
  if (!args.Check() || !options) {
    std::cerr << "cryptwake: --help lists the options\n";
    return kExitUsage;
  }
  GameOptions& o = *options;
  // The saved profile for play; scripted shots and benchmarks leave it alone unless one is named.
  MemoryPreferences scratch;
  std::unique_ptr<SqlitePreferences> store;
  const bool scripted = o.screenshot.has_value() || o.benchFrames > 0;
  if (!scripted || o.profilePath) {
    const std::string path = o.profilePath.value_or(SqlitePreferences::DefaultPath());
    Log openLog;  // each outcome is said once, below
    openLog.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
    auto opened = SqlitePreferences::Open(path, openLog);
    using Status = SqlitePreferences::OpenStatus;
    switch (opened.status) {
      case Status::Opened:
        break;
      case Status::Locked:
        std::cerr << "cryptwake: " << opened.message << "\n";
        return kExitProfileInUse;
      case Status::Unreadable:
        // Playing on a stand-in would look like lost progress; the file itself is fine.
        std::cerr << "cryptwake: " << opened.message << "\n";
        return kExitUsage;
      case Status::ReadOnly:
      case Status::MovedAside:
        std::cerr << "cryptwake: " << opened.message << "\n";
        break;
      case Status::Failed:
        std::cerr << "cryptwake: " << opened.message << "; this run is not saved\n";
        break;
    }
    store = std::move(opened.store);
  }
  MapPreferences& profile = store ? static_cast<MapPreferences&>(*store) : scratch;
  // Scripted frames of one level play as the simulator does: a player past the tutorial.
  if (o.singleLevel && scripted && !o.profilePath && !o.replayKeys) UseScriptedKeys(o.header, o.benchFrames > 0);
  if (o.language) profile.SetString("localization", *o.language);

  // One level directly, or the whole game from its loading screen.
  // The engine reads these until its end: they outlive the session.
  std::unique_ptr<DesktopNotifications> notifications;
  std::unique_ptr<RunSession> run;
  std::unique_ptr<GameSession> game;
  SystemTimeSource wallClock;
  if (o.singleLevel) {
    run = std::make_unique<RunSession>(*loaded.config, o.header, &profile);
    for (const ScriptedInput& input : o.inputs) run->Schedule(input);
  } else {
    GameSession::Options sessionOptions;
    sessionOptions.seed = o.header.seed;
    sessionOptions.drawn = true;
    // Scripted shots keep the session's fixed day, so they come out the same each time.
    if (!scripted) sessionOptions.clock = &wallClock;
    if (store && !store->IsReadOnly()) sessionOptions.journalPath = RunJournalPath(store->Path());
    game = std::make_unique<GameSession>(*loaded.config, profile, sessionOptions);
    for (SessionLine& line : o.lines) game->Schedule(std::move(line));
    if (!scripted) {
      // Kept beside the profile, so what falls due while the game is closed is told at the next start.
      const std::string path = store && !store->IsReadOnly() ? store->Path() + ".notifications" : "";
      notifications = std::make_unique<DesktopNotifications>(path, game->GetEngine().log, [] {
        LocalizationManager* l10n = LocalizationManager::Instance();
        return l10n != nullptr ? l10n->GetTranslatedText("notification_while_away", "") : "While you were away";
      });
      game->GetEngine().SetNotifications(notifications.get());
    }
  }
  Engine& engine = run ? run->GetEngine() : game->GetEngine();
  Log& log = engine.log;
  // The game server: requests on the client's own thread, answers taken once per tick.
  std::unique_ptr<CurlHttpClient> http;
  if (!o.server.empty() && !o.singleLevel) http = std::make_unique<CurlHttpClient>(o.server);
  NetworkTime networkTime(http.get(), log);
  engine.http = http.get();
  // Scripted shots keep the session's hand-set time, so they come out the same each time.
  if (!scripted || http) engine.SetInternetTime(&networkTime);
  // Events wait in the profile until the server takes them (tools and shots keep them in memory).
  ServerAnalytics analytics(engine.Prefs(), log);
  if (!scripted) engine.SetAnalytics(&analytics);
  // The engine outlives these services: it forgets them before they go, so nothing its objects do
  // as they are destroyed reaches a service already gone.
  struct Forget {
    Engine& engine;
    ~Forget() {
      engine.http = nullptr;
      engine.SetInternetTime(nullptr);
      engine.SetAnalytics(nullptr);
    }
  } forget{engine};
  // Played offline on purpose: the online offers answer with the no-connection dialog.
  if (o.offline) engine.internetReachable = false;
  log.SetStderrLevel(LogLevel::Warning);
  log.SetCapture(false);
  if (store && !store->IsReadOnly()) {
    log.OpenFile((std::filesystem::path(store->Path()).parent_path() / "cryptwake.log").string());
  }
  log.Info("seed " + std::to_string(o.header.seed));
  // The textures the build painted; without them each is painted when first shown.
  // CRYPTWAKE_TEXTURE_PACK names another pack; set empty, none is read (to measure what it saves).
  // It is read while the window opens: nothing looks at the textures before the screen is set up.
  const char* packOverride = std::getenv("CRYPTWAKE_TEXTURE_PACK");
  const std::string pack = packOverride != nullptr ? packOverride : CW_TEXTURE_PACK;
  auto packRead = std::async(std::launch::async, [&pack] {
    std::string why = "no texture pack asked for";
    return std::pair(!pack.empty() && art::UseTexturePack(pack, why), why);
  });

  SDL_SetMainReady();
  SilenceAlsa();
  sdl::Window::Options windowOptions;
  windowOptions.size = o.size;
  windowOptions.hidden = o.screenshot.has_value();
  windowOptions.vsync = !scripted;
  std::string error;
  auto window = sdl::Window::Open(windowOptions, log, error);
  if (auto [used, why] = packRead.get(); !used) log.Info("art: " + why + "; textures are painted as needed");
  if (!window) {
    std::cerr << "cryptwake: " << error << "\n";
    return kExitNoWindow;
  }
  std::function<void()> tick = [&run, &game] {
    if (run) {
      run->Tick();
    } else {
      game->Tick();
    }
  };
  GameScreen screen(engine, tick, *window, log);
  std::unique_ptr<MixerAudio> audio;
  if (!o.mute && !o.screenshot) {
    audio = std::make_unique<MixerAudio>();
    if (audio->Open(log)) {
      audio->LoadClips(CW_SOUND_DIR, log);
    } else {
      audio.reset();
    }
  }
  if (!screen.Init(std::move(audio), error)) {
    std::cerr << "cryptwake: " << error << "\n";
    return kExitNoWindow;
  }
  if (o.screenshot) return Screenshot(screen, *window, o, http.get());
  if (o.benchFrames > 0) return BenchFrames(screen, engine, o, started);
  return Play(screen);
}

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
  const int code = cw::Run(argc, argv);
  SDL_Quit();
  return code;
}
