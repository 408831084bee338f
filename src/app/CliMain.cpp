// cryptwake-cli: the core without a window, for designers and testers.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/Args.h"
#include "app/BalanceChart.h"
#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "dungeon/SceneGenerationManager.h"
#include "platform/TextFile.h"
#include "platform/store/SqlitePreferences.h"
#include "presentation/Art.h"
#include "presentation/Language.h"
#include "presentation/LocalizationManager.h"
#include "presentation/SoundBank.h"
#include "presentation/TexturePack.h"
#include "scenes/BoardLayout.h"
#include "scenes/Scenes.h"
#include "sim/Balance.h"
#include "sim/GameSession.h"
#include "sim/RunJournal.h"
#include "sim/RunSession.h"
#include "sim/Simulator.h"

namespace cw {
namespace {

// Covers bad arguments as well as files that cannot be read, parsed or written.
constexpr int kExitUsage = 2;
constexpr int kExitProfileInUse = 3;
constexpr int kExitReplayMismatch = 4;

constexpr const char* kProgram = "cryptwake-cli";
// Shared by the commands that read game data. It is no flag, so --data must be followed by a
// value.
constexpr Option kData{"data"};

// The class and language names are filled in from their lists when the text is built, so the help
// follows a change there without an edit here.
std::string Usage() {
  return "usage: cryptwake-cli <command> [options]\n"
         "\n"
         "commands:\n"
         "  maze --size N --remove R --seed S [--json] [--data DIR]\n"
         "      carve a board of side N, knock down R extra walls, print it\n"
         "  profile [--profile PATH] [--data DIR]\n"
         "      open the saved profile, compact it as a start-up does, print its counters\n"
         "  play --level FILE --hero CLASS --seed S [--items potion,antidote,scroll,torch] --inputs FILE\n"
         "       [--keys FILE | --tutorial-stage 1|2|3] [--record OUT] [--trace] [--data DIR]\n"
         "      play a scripted run headless and print its result\n"
         "  replay FILE [--trace] [--restamp] [--data DIR]\n"
         "      play a recorded run again and print its result; --restamp plays it with this version\n"
         "      and data whatever it was recorded with, and stamps it with them (to refresh a golden run)\n"
         "  simulate --level FILE --hero CLASS --runs N --seed S [--items ...] [--keys FILE | --tutorial-stage N]\n"
         "           [--bot novice|expert] [--record DIR] [--jobs J] [--data DIR]\n"
         "      let the bot play N runs on J threads (default: one per core) and print statistics;\n"
         "      any J gives the same statistics and replays\n"
         "  balance [--levels FILE] [--runs N] [--hero CLASS|all] [--seed S] [--chart OUT.svg] [--data DIR]\n"
         "      let the bot play N runs (100) of every level of a list (the data's levels.json) for each class\n"
         "      (all), seeds S (1) on; print one JSON line per level and draw the win rates into OUT.svg\n"
         "  strings --lang NAME KEY [ARG | --count N] [--data DIR]\n"
         "      print the text of KEY in language NAME; --count N in the plural form for N things\n"
         "  session --profile P [--inputs F] [--ticks N] [--bot expert|novice] [--record OUT] [--seed S]\n"
         "          [--list-buttons] [--data DIR]\n"
         "      play the whole game headless from its first screen on the profile P (made when missing);\n"
         "      script lines {\"tick\":N,\"press\":\"NAME\"}, {\"tick\":N,\"tap\":[z,x]}, "
         "{\"tick\":N,\"key\":\"Escape\"},\n"
         "      {\"tick\":N,\"bot\":\"play\"} (the bot plays a run to its end), "
         "{\"tick\":N,\"clock\":\"2027-01-02T09:00:00Z\"};\n"
         "      N ticks (600) past the last line, print the scene, shown panels, buttons and every profile key\n"
         "  sounds --out DIR\n"
         "      synthesise every sound cue and music track into DIR as NAME.wav\n"
         "  textures --out FILE\n"
         "      paint every texture into one pack FILE, which the window reads at start\n"
         "\n"
         "CLASS is one of " +
         PlayerClassNameList() + ".\nNAME is one of " + LanguageNameList() +
         ", or Pseudo (the English texts accented, 40% longer and bracketed).\n"
         "S is an integer from 0 to 18446744073709551615.\n"
         "--trace prints every event of the run as a JSON line before the result line.\n"
         "--keys FILE names a JSON object of the preference keys a run starts with (by default those of a\n"
         "player who finished the tutorial); --tutorial-stage gives a run the keys of that tutorial stage\n"
         "and, without --level, that stage's own board.\n"
         "Exit codes: 0 done, 2 bad arguments or files, 3 the profile is in use by another running copy,\n"
         "4 a replay from another version or data.\n";
}

// Prints the reason itself, so a caller only has to turn an empty result into kExitUsage. Without
// --data the default directory is used.
std::optional<GameConfig> LoadConfigOrReport(Args& args) {
  const std::string dir = args.Text("data").value_or(DefaultDataDir());
  auto loaded = LoadGameConfig(dir);
  if (!loaded.config) std::cerr << kProgram << ": " << loaded.error << "\n";
  return loaded.config;
}

// The clock stands in when --seed is absent. A malformed --seed ends here too, but has left a
// fault in args, so the caller must call Check() before it uses the number.
std::uint64_t SeedFrom(Args& args) {
  if (auto seed = args.Unsigned("seed")) return *seed;
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The text, or nothing after one line naming the file and why it cannot be read.
std::optional<std::string> ReadText(const std::string& path, const char* what) {
  FileText file = ReadTextFile(path);
  if (!file.text) std::cerr << kProgram << ": " << what << " " << path << " " << file.error << "\n";
  // The move has to be spelled out: a member of a local variable is not moved by a plain return.
  return std::move(file.text);
}

// Draws from the highest row down, so row 0 is at the bottom. A wall between two tiles is read
// from one of them only: the lower tile's top and the left tile's right. The board's left edge and
// its bottom line are therefore drawn separately. A closed board of side 1 gives "+---+", "|   |",
// "+---+".
void PrintBoard(const TileGrid& grid) {
  const int n = grid.Size();
  std::string out;
  for (int i = n - 1; i >= 0; --i) {
    for (int j = 0; j < n; ++j) out += grid(i, j).top ? "+---" : "+   ";
    out += "+\n";
    for (int j = 0; j < n; ++j) {
      if (j == 0) out += grid(i, j).left ? "|" : " ";
      out += "   ";
      out += grid(i, j).right ? "|" : " ";
    }
    out += "\n";
  }
  for (int j = 0; j < n; ++j) out += grid(0, j).bot ? "+---" : "+   ";
  out += "+\n";
  std::cout << out;
}

// Lists all four sides of each tile, so a wall between two tiles is told by both. Rows run from 0
// up, the opposite of PrintBoard's order.
void PrintBoardJson(const SceneGenerationManager& generator, std::uint64_t seed) {
  nlohmann::json tiles = nlohmann::json::array();
  const TileGrid& grid = generator.tilesMatrix;
  for (int i = 0; i < grid.Size(); ++i) {
    for (int j = 0; j < grid.Size(); ++j) {
      const TileManager& t = grid(i, j);
      tiles.push_back({{"z", t.z},
                       {"x", t.x},
                       {"top", t.top},
                       {"bot", t.bot},
                       {"left", t.left},
                       {"right", t.right},
                       {"name", t.GetNode().Name()}});
    }
  }
  const nlohmann::json out = {
      {"size", generator.size}, {"seed", seed}, {"removed", generator.removedWallsCount}, {"tiles", tiles}};
  std::cout << out.dump() << "\n";
}

int RunMaze(int argc, char** argv) {
  // Options start at index 2, after the program's name and the command.
  Args args(argc, argv, 2, kProgram, {{"size"}, {"remove"}, {"seed"}, {"json", true}, kData});
  // Outside 1 to 256 is a fault. When --size is absent the board has side 8, and without --remove
  // no extra walls are asked for.
  const auto size = args.Integer("size", 1, 256);
  const auto remove = args.Integer("remove", -1000000, 1000000);
  const bool json = args.Flag("json");
  const std::uint64_t seed = SeedFrom(args);
  auto config = LoadConfigOrReport(args);
  // Check() comes after the last option is read, because Integer and Unsigned add their faults as
  // they go. The config is loaded before it, so a bad option and a bad data directory are both
  // told in one go.
  if (!args.Check() || !config) return kExitUsage;

  Engine engine(seed);
  engine.log.SetStderrLevel(LogLevel::Warning);
  GameController& game = BuildGameState(engine, *config);
  // Level 1 rather than 0: the tutorial layout has no place in a plain board.
  game.SetGameLevel(1, GameMode::Easy, static_cast<int>(remove.value_or(0)), static_cast<int>(size.value_or(8)), 0, 0,
                    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
  // Comes after SetGameLevel and before the tick: the generator starts its level in that first
  // frame, so the board may be printed only afterwards.
  SceneGenerationManager& generator = BuildSceneGenerator(engine);
  engine.Tick();  // the first frame: the generator's level start
  if (json) {
    PrintBoardJson(generator, seed);
  } else {
    PrintBoard(generator.tilesMatrix);
    std::cout << "size " << generator.size << ", seed " << seed << ", " << generator.removedWallsCount
              << " extra walls removed\n";
  }
  return 0;
}

// Shared by play and replay, so a recorded run and its replay print results of the same form that
// can be compared as text.
nlohmann::json ResultJson(const RunResult& r) {
  return {{"outcome", r.outcome},       {"score", r.score},           {"steps", r.steps}, {"deaths", r.deaths},
          {"ghostSteps", r.ghostSteps}, {"coinsFound", r.coinsFound}, {"tick", r.tick},   {"state", r.state}};
}

// Writes every event of a run as a JSON line, as it happens.
class JsonLinesTrace final : public TraceSink {
 public:
  void Record(TraceRecord record) override {
    // ordered_json keeps "event" first and the fields in the order they were recorded; plain json
    // would sort the keys by name.
    nlohmann::ordered_json line;
    line["event"] = record.name;
    for (const auto& [key, value] : record.fields) {
      // `&key = key` gives the lambda an ordinary reference, as not all compilers let a lambda
      // capture a structured binding implicitly.
      std::visit(
          [&, &key = key](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, TraceCell>) {
              // A cell becomes an array with z first: z 3 and x 5 print as [3,5].
              line[key] = {v.z, v.x};
            } else {
              line[key] = v;
            }
          },
          value);
    }
    std::cout << line.dump() << "\n";
  }
};

// The preference keys a run starts with, from --keys or --tutorial-stage.
std::optional<PreferenceMap> KeysFrom(const Args& args, const std::optional<long long>& stage) {
  const auto keysPath = args.Text("keys");
  if (keysPath && stage) {
    std::cerr << "cryptwake-cli: --keys and --tutorial-stage cannot be given together\n";
    return std::nullopt;
  }
  // The stage is already known to be from 1 to 3, as HeaderFrom reads it with that range, so the
  // cast loses nothing.
  if (stage) return TutorialStageKeys(static_cast<int>(*stage));
  if (!keysPath) return FinishedTutorialKeys();
  const auto text = ReadText(*keysPath, "keys file");
  if (!text) return std::nullopt;
  auto keys = ParseKeys(*text);
  if (!keys.value) {
    std::cerr << "cryptwake-cli: " << *keysPath << ": " << keys.error << "\n";
    return std::nullopt;
  }
  return keys.value;
}

// The header of a run from --level (or --tutorial-stage), --hero, --seed, --items and --keys.
std::optional<ReplayHeader> HeaderFrom(Args& args, const GameConfig& config) {
  // Works on the caller's Args, so a command must list these options in its own table, or they are
  // turned down as unknown before this is reached.
  const auto levelPath = args.Text("level");
  const auto heroName = args.Text("hero");
  const auto seed = args.Unsigned("seed");
  const auto items = args.Text("items");
  const auto stage = args.Integer("tutorial-stage", 1, 3);
  // Stops here on a malformed number, which would otherwise also be reported as missing by the
  // next test. Only the faults not yet printed are shown.
  if (!args.Check()) return std::nullopt;
  if ((!levelPath && !stage) || !heroName || !seed) {
    std::cerr << "cryptwake-cli: --level (or --tutorial-stage), --hero and --seed are needed\n";
    return std::nullopt;
  }
  auto keys = KeysFrom(args, stage);
  if (!keys) return std::nullopt;
  // The built-in board is the starting value and a --level file replaces it. With both options
  // given, the level comes from the file and the stage supplies only the keys. The fallback stage
  // 1 is never played: without a stage there must be a --level, which overwrites it.
  Parsed<LevelParameters> level{TutorialLevel(static_cast<int>(stage.value_or(1))), {}};
  if (levelPath) {
    const auto text = ReadText(*levelPath, "level file");
    if (!text) return std::nullopt;
    level = ParseLevel(*text);
  }
  if (!level.value) {
    std::cerr << "cryptwake-cli: " << *levelPath << ": " << level.error << "\n";
    return std::nullopt;
  }
  const auto hero = PlayerClassFromName(*heroName);
  if (!hero) {
    std::cerr << "cryptwake-cli: unknown hero \"" << *heroName << "\" (" << PlayerClassNameList() << ")\n";
    return std::nullopt;
  }
  ReplayHeader header;
  header.seed = *seed;
  header.level = *level.value;
  header.hero = *hero;
  header.keys = std::move(*keys);
  // RunReplay compares these two fields with its own version and data before it plays a file, so a
  // recorded run must carry both.
  header.version = CW_VERSION;
  header.dataHash = config.runDataHash;
  if (items) {
    // An empty list or a trailing comma adds no item, since getline fails when no characters are
    // left.
    std::stringstream list(*items);
    std::string item;
    while (std::getline(list, item, ',')) {
      if (!IsItemName(item)) {
        std::cerr << "cryptwake-cli: unknown item \"" << item << "\" (potion, antidote, scroll, torch)\n";
        return std::nullopt;
      }
      // Repeats are dropped and the first order is kept: "potion,torch,potion" gives potion,
      // torch.
      if (std::find(header.items.begin(), header.items.end(), item) == header.items.end()) header.items.push_back(item);
    }
  }
  return header;
}

int RunPlay(int argc, char** argv) {
  Args args(argc, argv, 2, kProgram,
            {{"level"},
             {"hero"},
             {"seed"},
             {"items"},
             {"inputs"},
             {"record"},
             {"keys"},
             {"tutorial-stage"},
             {"trace", true},
             kData});
  const auto inputsPath = args.Text("inputs");
  const auto record = args.Text("record");
  // Ends on bad arguments before any file is read. HeaderFrom reads more options later and calls
  // Check() again for those.
  if (!args.Check()) return kExitUsage;
  auto config = LoadConfigOrReport(args);
  if (!config) return kExitUsage;
  auto header = HeaderFrom(args, *config);
  if (!header) return kExitUsage;
  // Without --inputs the script stays empty and the run is played all the same.
  Replay replay{*header, {}};
  if (inputsPath) {
    const auto text = ReadText(*inputsPath, "input file");
    if (!text) return kExitUsage;
    // The parser is given the board's tile count, which is why the header has to be complete
    // before the inputs are read.
    auto inputs = ParseInputs(*text, header->level.tileCount);
    if (!inputs.value) {
      std::cerr << "cryptwake-cli: " << *inputsPath << ": " << inputs.error << "\n";
      return kExitUsage;
    }
    replay.inputs = *inputs.value;
  }
  // Handed to PlayScripted to be filled; --record writes this list and not the script as it was
  // typed.
  std::vector<ScriptedInput> applied;
  JsonLinesTrace trace;
  const RunResult result = PlayScripted(*config, replay, kMaxRunTicks, &applied, args.Flag("trace") ? &trace : nullptr);
  if (record) {
    // A replay that did not reach the disk whole is none: no result is printed as if it had.
    if (const std::string error = WriteTextFile(*record, WriteReplay({*header, applied})); !error.empty()) {
      std::cerr << "cryptwake-cli: the replay " << *record << " " << error << "\n";
      return kExitUsage;
    }
  }
  std::cout << ResultJson(result).dump() << "\n";
  return 0;
}

int RunReplay(int argc, char** argv) {
  // The file must come right after the command, so "replay --trace FILE" is refused here instead
  // of taking "--trace" for a path. rfind with position 0 looks only at the start of the text.
  if (argc < 3 || std::string(argv[2]).rfind("--", 0) == 0) {
    std::cerr << "cryptwake-cli: replay needs a file\n";
    return kExitUsage;
  }
  const std::string path = argv[2];
  // Starts at index 3, as the path at index 2 would otherwise count as an unexpected argument.
  Args args(argc, argv, 3, kProgram, {{"trace", true}, {"restamp", true}, kData});
  const bool restamp = args.Flag("restamp");
  if (!args.Check()) return kExitUsage;
  auto config = LoadConfigOrReport(args);
  if (!config) return kExitUsage;
  const auto text = ReadText(path, "replay");
  if (!text) return kExitUsage;
  auto replay = ParseReplay(*text);
  if (!replay.value) {
    std::cerr << "cryptwake-cli: " << path << ": " << replay.error << "\n";
    return kExitUsage;
  }
  // A reference into the parsed replay: the stamps set on it below are what WriteReplay saves.
  ReplayHeader& h = replay.value->header;
  const std::string here =
      std::string("this is version ") + CW_VERSION + " with data " + DataHashText(config->runDataHash);
  // A header without them cannot be checked, so it might play another game.
  const bool noVersion = h.version.empty();
  // A hash of 0 means the header holds none, so it is reported as missing and not as a mismatch.
  const bool noHash = h.dataHash == 0;
  if ((noVersion || noHash) && !restamp) {
    const char* missing = noVersion && noHash ? R"("version" and "dataHash")"
                          : noVersion         ? R"("version")"
                                              : R"("dataHash")";
    std::cerr << "cryptwake-cli: " << path << " has no " << missing << " in its header; " << here
              << ", so it might not play the same run\n";
    return kExitReplayMismatch;
  }
  // One difference is enough to refuse, as changed rules and changed data can each alter the run.
  // Both values were found present above, unless --restamp waived that test as it waives this one.
  if ((h.version != CW_VERSION || h.dataHash != config->runDataHash) && !restamp) {
    std::cerr << "cryptwake-cli: " << path << " was recorded with version " << h.version << " and data "
              << DataHashText(h.dataHash) << "; " << here << ", so it would not play the same run\n";
    return kExitReplayMismatch;
  }
  JsonLinesTrace trace;
  // No list of applied inputs is asked for: a restamped file keeps the inputs it came with.
  const RunResult result =
      PlayScripted(*config, *replay.value, kMaxRunTicks, nullptr, args.Flag("trace") ? &trace : nullptr);
  // Done after the run has been played. The file is overwritten in place, and a failed write ends
  // the command without a result line.
  if (restamp) {
    // A rule or data changed on purpose: the same inputs now play this run, under this version and data.
    h.version = CW_VERSION;
    h.dataHash = config->runDataHash;
    if (const std::string error = WriteTextFile(path, WriteReplay(*replay.value)); !error.empty()) {
      std::cerr << "cryptwake-cli: the replay " << path << " " << error << "\n";
      return kExitUsage;
    }
  }
  std::cout << ResultJson(result).dump() << "\n";
  return 0;
}

int RunSimulate(int argc, char** argv) {
  Args args(argc, argv, 2, kProgram,
            {{"level"},
             {"hero"},
             {"runs"},
             {"seed"},
             {"items"},
             {"record"},
             {"keys"},
             {"tutorial-stage"},
             {"bot"},
             {"jobs"},
             kData});
  const auto runs = args.Integer("runs", 1, 1000000);
  const std::string botName = args.Text("bot").value_or("expert");
  const auto record = args.Text("record");
  const auto jobs = args.Integer("jobs", 1, 1024);
  if (!args.Check()) return kExitUsage;
  auto config = LoadConfigOrReport(args);
  if (!config) return kExitUsage;
  auto header = HeaderFrom(args, *config);
  if (!header) return kExitUsage;
  // An absent option is no fault to Integer, so a missing --runs gets past Check() and has to be
  // caught here, before it is dereferenced.
  if (!runs) {
    std::cerr << "cryptwake-cli: simulate needs --runs N\n";
    return kExitUsage;
  }
  const auto bot = BotKindFromName(botName);
  if (!bot) {
    std::cerr << "cryptwake-cli: unknown bot \"" << botName << "\" (novice or expert)\n";
    return kExitUsage;
  }
  KeepFreedMemoryForReuse();
  SimulationOptions options;
  // An empty directory name stands for no recording.
  options.recordDir = record.value_or("");
  // 0 stands for "not given", which the option itself cannot say since it starts at 1. The help
  // promises one thread per core in that case.
  options.jobs = static_cast<int>(jobs.value_or(0));
  options.bot = *bot;
  const SimulationStats s = Simulate(*config, *header, static_cast<int>(*runs), options);
  // As in RunPlay, a failed recording ends the command without printing the statistics.
  if (!s.recordError.empty()) {
    std::cerr << "cryptwake-cli: " << s.recordError << "\n";
    return kExitUsage;
  }
  // Plain json sorts its keys by name, so "causes" is printed first whatever the order here. The
  // star counts shift by one: stars[0] appears under "1".
  const nlohmann::json out = {{"runs", s.runs},
                              {"wins", s.wins},
                              {"stalled", s.stalled},
                              {"causes", s.causes},
                              {"score", {{"q1", s.score.q1}, {"median", s.score.median}, {"q3", s.score.q3}}},
                              {"steps", {{"q1", s.steps.q1}, {"median", s.steps.median}, {"q3", s.steps.q3}}},
                              {"winRate", s.winRate},
                              {"medianScore", s.medianScore},
                              {"stars", {{"1", s.stars[0]}, {"2", s.stars[1]}, {"3", s.stars[2]}}},
                              {"medianSteps", s.medianSteps},
                              {"medianDeaths", s.medianDeaths},
                              {"runsPerSecond", s.runsPerSecond}};
  std::cout << out.dump() << "\n";
  return 0;
}

// Nothing but the name is known of a chart before the sweep; what can be told now is told before it starts.
std::string ChartPathFault(const std::string& path) {
  // The overload with an error code answers false for a path that does not exist, where the other
  // would throw on some failures. An empty result means no fault was found.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "the chart " + path + " is a directory, not a file";
  const auto parent = std::filesystem::path(path).parent_path();
  // "out.svg" has no parent and passes; "charts/out.svg" needs the directory charts to exist
  // already, as it is not created here.
  if (!parent.empty() && !std::filesystem::is_directory(parent, error)) {
    return "the chart " + path + " cannot be written: there is no directory " + parent.string();
  }
  return {};
}

int RunBalance(int argc, char** argv) {
  Args args(argc, argv, 2, kProgram, {{"levels"}, {"runs"}, {"hero"}, {"seed"}, {"chart"}, kData});
  const auto levelsPath = args.Text("levels");
  const auto runs = args.Integer("runs", 1, 1000000);
  const auto heroName = args.Text("hero");
  const auto seed = args.Unsigned("seed");
  const auto chart = args.Text("chart");
  if (!args.Check()) return kExitUsage;
  auto config = LoadConfigOrReport(args);
  if (!config) return kExitUsage;
  // A copy, so that a --levels list can take its place without touching the config.
  std::vector<LevelParameters> levels = config->levels;
  if (levelsPath) {
    auto list = LoadLevelList(*levelsPath);
    if (!list.value) {
      std::cerr << kProgram << ": " << list.error << "\n";
      return kExitUsage;
    }
    levels = std::move(*list.value);
  }
  BalanceOptions options;
  // The fallback is the value BalanceOptions already holds, so the default is kept in one place.
  options.runs = static_cast<int>(runs.value_or(options.runs));
  options.seed = seed.value_or(options.seed);  // a fixed default, so two sweeps differ only by what changed
  if (!heroName || *heroName == "all") {
    // Relies on the classes having the values 0 to kPlayerClassCount - 1. The order set here is
    // also the order of the chart's legend.
    for (int c = 0; c < kPlayerClassCount; ++c) options.classes.push_back(static_cast<PlayerClass>(c));
  } else if (const auto hero = PlayerClassFromName(*heroName)) {
    options.classes.push_back(*hero);
  } else {
    std::cerr << kProgram << ": unknown hero \"" << *heroName << "\" (" << PlayerClassNameList() << ", or all)\n";
    return kExitUsage;
  }
  if (chart) {
    if (const std::string fault = ChartPathFault(*chart); !fault.empty()) {
      std::cerr << kProgram << ": " << fault << "\n";
      return kExitUsage;
    }
  }
  std::vector<LevelBalance> swept;
  for (const LevelParameters& level : levels) {
    // Kept after its line is printed, because the chart needs the whole list: the width of a
    // column depends on the number of levels.
    swept.push_back(BalanceLevel(*config, level, options));
    std::cout << BalanceLine(swept.back()) << "\n" << std::flush;  // each level as it is done: a sweep takes minutes
  }
  if (chart) {
    // The JSON lines are out by now, so when the chart cannot be written they still stand and only
    // the exit code and the message tell of the failure.
    if (const std::string error = WriteTextFile(*chart, BalanceChartSvg(swept, options)); !error.empty()) {
      std::cerr << kProgram << ": the chart " << *chart << " " << error << "\n";
      return kExitUsage;
    }
  }
  return 0;
}

int RunStrings(int argc, char** argv) {
  // KEY and ARG arrive as words, before, between or after the options.
  Args args(argc, argv, 2, kProgram, {{"lang"}, {"count"}, kData}, /*takesWords=*/true);
  const auto typed = args.Text("lang");
  const auto count = args.Integer("count", -1000000000LL, 1000000000LL);
  const std::string dataDir = args.Text("data").value_or(DefaultDataDir());
  const std::vector<std::string>& words = args.Words();
  if (!args.Check()) return kExitUsage;
  // With --count only the KEY is allowed, as the number takes the place of ARG; otherwise one or
  // two words are. Passing this test also makes words[0] below valid.
  if (!typed || words.empty() || words.size() > (count ? 1U : 2U)) {
    std::cerr << "cryptwake-cli: strings needs --lang NAME, a KEY and at most one ARG (none with --count)\n";
    return kExitUsage;
  }
  const auto language = LanguageFromName(*typed);
  if (!language) {
    std::cerr << "cryptwake-cli: unknown language \"" << *typed << "\" (" << LanguageNameList() << ")\n";
    return kExitUsage;
  }
  // Only the strings table is read, not the game config, so this command works on a data directory
  // whose other files are absent or broken.
  const std::string tablePath = dataDir + "/strings.csv";
  const auto table = ReadText(tablePath, "the strings table");
  if (!table) return kExitUsage;
  Engine engine;
  engine.log.SetStderrLevel(LogLevel::Warning);
  engine.Prefs().SetString("localization", *language);
  LocalizationManager& l10n = engine.CreateNode("LocalizationManager").Add<LocalizationManager>();
  l10n.Service().LoadText(*table, tablePath, engine.log);
  l10n.Service().SetCurrentLanguage(*language, engine.Prefs());
  // A warning and no failure: the text is still printed and the exit code stays 0. The table must
  // be loaded before this question makes sense.
  if (!l10n.Service().HasLanguage(*language)) {
    std::cerr << "cryptwake-cli: " << tablePath << " has no texts in " << *language << "; showing English\n";
  }
  std::cout << (count ? l10n.GetTranslatedCount(words[0], *count)
                      : l10n.GetTranslatedText(words[0], words.size() > 1 ? words[1] : ""))
            << "\n";
  return 0;
}

int RunProfile(int argc, char** argv) {
  Args args(argc, argv, 2, kProgram, {{"profile"}, kData});
  const std::string path = args.Text("profile").value_or(SqlitePreferences::DefaultPath());
  // Arguments and config are checked before the profile is opened, so a mistyped command leaves it
  // untouched.
  if (!args.Check()) return kExitUsage;
  auto config = LoadConfigOrReport(args);
  if (!config) return kExitUsage;

  Log openLog;  // the line below says it once
  // One step above Error, which keeps errors off stderr as well.
  openLog.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  auto opened = SqlitePreferences::Open(path, openLog);
  using Status = SqlitePreferences::OpenStatus;
  // The message is printed for any status but Opened, yet only a locked profile or a missing store
  // ends the command. If a store came with another status, the work goes on with it.
  if (opened.status != Status::Opened) std::cerr << "cryptwake-cli: " << opened.message << "\n";
  if (opened.status == Status::Locked) return kExitProfileInUse;
  // The counters of a stand-in profile would pass for the player's.
  if (!opened.store) return kExitUsage;

  Engine engine;
  engine.log.SetStderrLevel(LogLevel::Warning);
  // The preferences must be in place before BuildGameState and the first tick, or the counters
  // would not be the profile's. `opened` still owns the store; being declared before the engine,
  // it is destroyed after it.
  engine.SetPrefs(opened.store.get());
  GameController& game = BuildGameState(engine, *config);
  engine.Tick();  // the first frame compacts the counters
  const nlohmann::json out = {{"path", path},
                              {"coins", game.CoinsCount()},
                              {"energy", game.EnergyCharge()},
                              {"maxEnergy", game.MaxEnergyCharge()},
                              {"potions", game.Bonus1Count()},
                              {"antidotes", game.Bonus2Count()},
                              {"scrolls", game.Bonus3Count()},
                              {"torches", game.Bonus4Count()},
                              {"experience", game.ExperienceAmount()},
                              {"level", game.CurrentLevel()}};
  std::cout << out.dump() << "\n";
  return 0;
}

int RunGameSession(int argc, char** argv) {
  Args args(argc, argv, 2, kProgram,
            {{"profile"},
             {"inputs"},
             {"ticks"},
             {"bot"},
             {"record"},
             {"seed"},
             {"list-buttons", true},
             {"kill-at-tick"},
             kData});
  const auto profilePath = args.Text("profile");
  const auto inputsPath = args.Text("inputs");
  const auto record = args.Text("record");
  // A --ticks out of range also yields 600 here, but its fault is recorded and Check() below stops
  // the command before the number is used.
  const long long ticks = args.Integer("ticks", 0, static_cast<long long>(kMaxRunTicks)).value_or(600);
  GameSession::Options options;
  // A fixed default, unlike the clock in SeedFrom, so that repeating a session without --seed
  // starts from the same seed.
  options.seed = args.Unsigned("seed").value_or(1);
  // Tests stand in for a player killing the game: the process ends there as by SIGKILL.
  if (auto kill = args.Integer("kill-at-tick", 1, static_cast<long long>(kMaxRunTicks) * 24)) {
    options.killAtTick = static_cast<std::uint64_t>(*kill);
  }
  const std::string botName = args.Text("bot").value_or("expert");
  const auto bot = BotKindFromName(botName);
  if (!args.Check()) return kExitUsage;
  if (!bot) {
    std::cerr << "cryptwake-cli: --bot is novice or expert, not \"" << botName << "\"\n";
    return kExitUsage;
  }
  options.bot = *bot;
  if (!profilePath) {
    std::cerr << "cryptwake-cli: session needs --profile PATH (created when missing)\n";
    return kExitUsage;
  }
  auto config = LoadConfigOrReport(args);
  if (!config) return kExitUsage;
  // The script is parsed in full before the profile is opened, so a faulty line cannot leave a
  // half-played session behind in it.
  std::vector<SessionLine> lines;
  if (inputsPath) {
    const auto text = ReadText(*inputsPath, "input file");
    if (!text) return kExitUsage;
    auto parsed = ParseSessionScript(*text);
    if (!parsed.value) {
      std::cerr << "cryptwake-cli: " << *inputsPath << ": " << parsed.error << "\n";
      return kExitUsage;
    }
    lines = std::move(*parsed.value);
  }
  Log openLog;
  openLog.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  auto opened = SqlitePreferences::Open(*profilePath, openLog);
  using Status = SqlitePreferences::OpenStatus;
  // The same three endings as in RunProfile: exit code 3 when locked, 2 without a store, otherwise
  // on with the store that was given.
  if (opened.status != Status::Opened) std::cerr << "cryptwake-cli: " << opened.message << "\n";
  if (opened.status == Status::Locked) return kExitProfileInUse;
  if (!opened.store) return kExitUsage;

  options.journalPath = RunJournalPath(*profilePath);
  // Declared after the config and the opened store, so it is destroyed before either of them.
  GameSession session(*config, *opened.store, options);
  // The whole script is scheduled before Play starts. Each line is moved out, so `lines` must not
  // be read afterwards.
  for (SessionLine& line : lines) session.Schedule(std::move(line));
  session.Play(static_cast<std::uint64_t>(ticks));
  if (record) {
    // A session may end without any run, for instance when the script never leaves the menus; then
    // there is nothing to write and LastRun() must not be dereferenced.
    if (!session.LastRun()) {
      std::cerr << "cryptwake-cli: no run was played to record\n";
      return kExitUsage;
    }
    if (const std::string error = WriteTextFile(*record, WriteReplay(*session.LastRun())); !error.empty()) {
      std::cerr << "cryptwake-cli: the replay " << *record << " " << error << "\n";
      return kExitUsage;
    }
  }
  std::cout << session.Report(args.Flag("list-buttons")) << "\n";
  return 0;
}

int RunSounds(int argc, char** argv) {
  Args args(argc, argv, 2, kProgram, {{"out"}});
  const std::string out = args.Text("out").value_or("");
  // An absent --out and an empty one are treated alike. Check() is called first, so that its own
  // faults are printed before this line.
  if (!args.Check() || out.empty()) {
    std::cerr << "cryptwake-cli: sounds needs --out DIR\n";
    return kExitUsage;
  }
  std::error_code ec;
  // Makes missing parents too, and an existing directory is no error, so the command can be
  // repeated into the same place.
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::cerr << "cryptwake-cli: cannot create " << out << ": " << ec.message() << "\n";
    return kExitUsage;
  }
  // Each sound is rendered and written before the next one. A failed write stops the loop, and the
  // files finished so far stay on disk.
  for (const auto& recipe : SoundRecipes()) {
    const synth::Pcm pcm = recipe.render();
    std::string error;
    const auto path = std::filesystem::path(out) / (std::string(recipe.name) + ".wav");
    if (!synth::WriteWav(path, pcm, &error)) {
      std::cerr << "cryptwake-cli: " << error << "\n";
      return kExitUsage;
    }
    // The name is copied into a string because %s needs a terminating zero. It is padded to 18
    // characters, so the lengths line up in a column.
    std::printf("%-18s %6.2f s%s\n", std::string(recipe.name).c_str(), pcm.Seconds(), recipe.loops ? "  loop" : "");
  }
  return 0;
}

int RunTextures(int argc, char** argv) {
  Args args(argc, argv, 2, kProgram, {{"out"}});
  const std::string out = args.Text("out").value_or("");
  if (!args.Check() || out.empty()) {
    std::cerr << "cryptwake-cli: textures needs --out FILE\n";
    return kExitUsage;
  }
  std::string error;
  // On failure the reason comes back through `error`, and no count is printed.
  if (!art::WriteTexturePack(out, error)) {
    std::cerr << "cryptwake-cli: " << error << "\n";
    return kExitUsage;
  }
  std::printf("%zu textures in %s\n", art::TextureNames().size(), out.c_str());
  return 0;
}

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
  // Asking for help is a success and returns 0. Giving no command prints the same text but returns
  // 2, so a script notices the mistake. The count is tested first, as argv[1] may be read only
  // when it exists.
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    std::cout << cw::Usage();
    return argc < 2 ? cw::kExitUsage : 0;
  }
  const std::string command = argv[1];
  if (command == "maze") return cw::RunMaze(argc, argv);
  if (command == "strings") return cw::RunStrings(argc, argv);
  if (command == "profile") return cw::RunProfile(argc, argv);
  if (command == "play") return cw::RunPlay(argc, argv);
  if (command == "simulate") return cw::RunSimulate(argc, argv);
  if (command == "balance") return cw::RunBalance(argc, argv);
  if (command == "sounds") return cw::RunSounds(argc, argv);
  if (command == "textures") return cw::RunTextures(argc, argv);
  if (command == "session") return cw::RunGameSession(argc, argv);
  if (command == "replay") return cw::RunReplay(argc, argv);
  // Here the help goes to stderr, which keeps stdout empty for a caller that reads results from
  // it.
  std::cerr << "cryptwake-cli: unknown command \"" << command << "\"\n" << cw::Usage();
  return cw::kExitUsage;
}
