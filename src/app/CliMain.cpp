// cryptwake-cli: the core without a window, for designers and testers.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Args.h"
#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "dungeon/SceneGenerationManager.h"
#include "platform/store/SqlitePreferences.h"
#include "presentation/LocalizationManager.h"
#include "presentation/SoundBank.h"
#include "scenes/BoardLayout.h"
#include "scenes/Scenes.h"
#include "sim/RunSession.h"
#include "sim/Simulator.h"

namespace cw {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitProfileInUse = 3;
constexpr int kExitReplayMismatch = 4;

const char* const kUsage =
    "usage: cryptwake-cli <command> [options]\n"
    "\n"
    "commands:\n"
    "  maze --size N --remove R --seed S [--json] [--data DIR]\n"
    "      carve a board of side N, knock down R extra walls, print it\n"
    "  profile [--profile PATH] [--data DIR]\n"
    "      open the saved profile, compact it as a start-up does, print its counters\n"
    "  play --level FILE --hero CLASS --seed S [--items potion,antidote,scroll,torch] --inputs FILE\n"
    "       [--keys FILE | --tutorial-stage 1|2|3] [--record OUT] [--trace [OUT]] [--data DIR]\n"
    "      play a scripted run headless and print its result; --trace also prints every event\n"
    "      of the run as a JSON line (to OUT, or before the result)\n"
    "  replay FILE [--trace [OUT]] [--data DIR]\n"
    "      play a recorded run again and print its result\n"
    "  simulate --level FILE --hero CLASS --runs N --seed S [--items ...] [--keys FILE | --tutorial-stage N]\n"
    "           [--record DIR] [--data DIR]\n"
    "      let the bot play N runs and print statistics\n"
    "\n"
    "  --keys FILE names a JSON object of the preference keys a run starts with (by default those of a\n"
    "  player who finished the tutorial); --tutorial-stage plays with the keys of that tutorial stage and,\n"
    "  without --level, on that stage's own board.\n"
    "  strings --lang NAME KEY [ARG] [--data DIR]\n"
    "      print the text of KEY in language NAME (English, German, Chinese, ...)\n"
    "  sounds --out DIR\n"
    "      synthesise every sound cue and music track into DIR as NAME.wav\n";

std::optional<GameConfig> LoadConfigOrReport(Args& args) {
  const std::string dir = args.Text("data").value_or(DefaultDataDir());
  auto loaded = LoadGameConfig(dir);
  if (!loaded.config) std::cerr << "cryptwake-cli: " << loaded.error << "\n";
  return loaded.config;
}

std::uint64_t SeedFrom(Args& args) {
  if (auto seed = args.Integer("seed", 0, std::numeric_limits<long long>::max())) {
    return static_cast<std::uint64_t>(*seed);
  }
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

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

int RunMaze(Args& args) {
  const auto size = args.Integer("size", 1, 256);
  const auto remove = args.Integer("remove", -1000000, 1000000);
  const bool json = args.Flag("json");
  const std::uint64_t seed = SeedFrom(args);
  auto config = LoadConfigOrReport(args);
  if (!args.Check() || !config) return kExitUsage;

  Engine engine(seed);
  engine.log.SetStderrLevel(LogLevel::Warning);
  GameController& game = BuildGameState(engine, *config);
  // Level 1 rather than 0: the tutorial layout has no place in a plain board.
  game.SetGameLevel(1, GameMode::Easy, static_cast<int>(remove.value_or(0)), static_cast<int>(size.value_or(8)), 0, 0,
                    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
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

std::optional<std::string> ReadText(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cryptwake-cli: " << what << " " << path << " cannot be read\n";
    return std::nullopt;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string HexHash(std::uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Writes every event of a run as a JSON line, as it happens.
class JsonLinesTrace final : public TraceSink {
 public:
  explicit JsonLinesTrace(std::ostream& out) : out_(out) {}
  void Record(TraceRecord record) override {
    nlohmann::ordered_json line;
    line["event"] = record.name;
    for (const auto& [key, value] : record.fields) {
      std::visit(
          [&, &key = key](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, TraceCell>) {
              line[key] = {v.z, v.x};
            } else {
              line[key] = v;
            }
          },
          value);
    }
    out_ << line.dump() << "\n";
  }

 private:
  std::ostream& out_;
};

// --trace: to the named file, or to standard output before the result.
class TraceOption {
 public:
  // False when the file cannot be opened (the message is printed).
  explicit TraceOption(Args& args) : path_(args.Text("trace")) {}
  bool Open() {
    const std::optional<std::string>& path = path_;
    if (!path) return true;
    if (!path->empty()) {
      file_.open(*path, std::ios::binary | std::ios::trunc);
      if (!file_) {
        std::cerr << "cryptwake-cli: the trace cannot be written to " << *path << "\n";
        return false;
      }
    }
    sink_.emplace(path->empty() ? std::cout : file_);
    return true;
  }
  TraceSink* Sink() { return sink_ ? &*sink_ : nullptr; }
  // False when the file could not be written in full (the message is printed).
  bool Close() {
    if (!file_.is_open()) return true;
    file_.close();
    if (file_.fail()) {
      std::cerr << "cryptwake-cli: the trace could not be written in full to " << *path_ << "\n";
      return false;
    }
    return true;
  }

 private:
  std::optional<std::string> path_;
  std::ofstream file_;
  std::optional<JsonLinesTrace> sink_;
};

nlohmann::json ResultJson(const RunResult& r) {
  return {{"outcome", r.outcome},       {"score", r.score},           {"steps", r.steps}, {"deaths", r.deaths},
          {"ghostSteps", r.ghostSteps}, {"coinsFound", r.coinsFound}, {"tick", r.tick},   {"state", r.state}};
}

// The preference keys a run starts with, from --keys or --tutorial-stage.
std::optional<PreferenceMap> KeysFrom(Args& args, const std::optional<long long>& stage) {
  const auto keysPath = args.Text("keys");
  if (keysPath && stage) {
    std::cerr << "cryptwake-cli: --keys and --tutorial-stage cannot be given together\n";
    return std::nullopt;
  }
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
  const auto levelPath = args.Text("level");
  const auto heroName = args.Text("hero");
  const auto seed = args.Integer("seed", 0, std::numeric_limits<long long>::max());
  const auto items = args.Text("items");
  const auto stage = args.Integer("tutorial-stage", 1, 3);
  if ((!levelPath && !stage) || !heroName || !seed) {
    std::cerr << "cryptwake-cli: --level (or --tutorial-stage), --hero and --seed are needed\n";
    return std::nullopt;
  }
  auto keys = KeysFrom(args, stage);
  if (!keys) return std::nullopt;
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
    std::cerr << "cryptwake-cli: unknown hero \"" << *heroName << "\"\n";
    return std::nullopt;
  }
  ReplayHeader header;
  header.seed = static_cast<std::uint64_t>(*seed);
  header.level = *level.value;
  header.hero = *hero;
  header.keys = std::move(*keys);
  header.version = CW_VERSION;
  header.dataHash = config.runDataHash;
  if (items) {
    std::stringstream list(*items);
    std::string item;
    while (std::getline(list, item, ',')) {
      if (!IsItemName(item)) {
        std::cerr << "cryptwake-cli: unknown item \"" << item << "\" (potion, antidote, scroll, torch)\n";
        return std::nullopt;
      }
      if (std::find(header.items.begin(), header.items.end(), item) == header.items.end()) header.items.push_back(item);
    }
  }
  return header;
}

int RunPlay(Args& args) {
  auto config = LoadConfigOrReport(args);
  const auto inputsPath = args.Text("inputs");
  const auto record = args.Text("record");
  TraceOption trace(args);
  if (!config) return kExitUsage;
  auto header = HeaderFrom(args, *config);
  if (!args.Check() || !header || !trace.Open()) return kExitUsage;
  Replay replay{*header, {}};
  if (inputsPath) {
    const auto text = ReadText(*inputsPath, "input file");
    if (!text) return kExitUsage;
    auto inputs = ParseInputs(*text, header->level.tileCount);
    if (!inputs.value) {
      std::cerr << "cryptwake-cli: " << *inputsPath << ": " << inputs.error << "\n";
      return kExitUsage;
    }
    replay.inputs = *inputs.value;
  }
  std::vector<ScriptedInput> applied;
  const RunResult result = PlayScripted(*config, replay, kMaxRunTicks, &applied, trace.Sink());
  if (!trace.Close()) return kExitUsage;
  if (record) {
    std::ofstream out(*record, std::ios::binary);
    out << WriteReplay({*header, applied});
    if (!out) {
      std::cerr << "cryptwake-cli: the replay cannot be written to " << *record << "\n";
      return kExitUsage;
    }
  }
  std::cout << ResultJson(result).dump() << "\n";
  return 0;
}

int RunReplay(const std::string& path, Args& args) {
  auto config = LoadConfigOrReport(args);
  TraceOption trace(args);
  if (!args.Check() || !config || !trace.Open()) return kExitUsage;
  const auto text = ReadText(path, "replay");
  if (!text) return kExitUsage;
  auto replay = ParseReplay(*text);
  if (!replay.value) {
    std::cerr << "cryptwake-cli: " << path << ": " << replay.error << "\n";
    return kExitUsage;
  }
  const ReplayHeader& h = replay.value->header;
  // Another version or other data would play another game: say so instead of diverging.
  if (h.version != CW_VERSION || h.dataHash != config->runDataHash) {
    std::cerr << "cryptwake-cli: " << path << " was recorded with version " << h.version << " and data "
              << HexHash(h.dataHash) << "; this is version " << CW_VERSION << " with data "
              << HexHash(config->runDataHash) << ", so it would not play the same run\n";
    return kExitReplayMismatch;
  }
  const RunResult result = PlayScripted(*config, *replay.value, kMaxRunTicks, nullptr, trace.Sink());
  if (!trace.Close()) return kExitUsage;
  std::cout << ResultJson(result).dump() << "\n";
  return 0;
}

int RunSimulate(Args& args) {
  auto config = LoadConfigOrReport(args);
  const auto runs = args.Integer("runs", 1, 1000000);
  const auto record = args.Text("record");
  if (!config) return kExitUsage;
  auto header = HeaderFrom(args, *config);
  if (!args.Check() || !header || !runs) return kExitUsage;
  const SimulationStats s = Simulate(*config, *header, static_cast<int>(*runs), record.value_or(""));
  const nlohmann::json out = {{"runs", s.runs},
                              {"wins", s.wins},
                              {"stalled", s.stalled},
                              {"winRate", s.winRate},
                              {"medianScore", s.medianScore},
                              {"stars", {{"1", s.stars[0]}, {"2", s.stars[1]}, {"3", s.stars[2]}}},
                              {"medianSteps", s.medianSteps},
                              {"medianDeaths", s.medianDeaths},
                              {"runsPerSecond", s.runsPerSecond}};
  std::cout << out.dump() << "\n";
  return 0;
}

int RunStrings(int argc, char** argv) {
  std::string language;
  std::string dataDir = DefaultDataDir();
  std::vector<std::string> words;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--lang" || a == "--data") && i + 1 < argc) {
      (a == "--lang" ? language : dataDir) = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      std::cerr << "cryptwake-cli: unknown option " << a << "\n";
      return kExitUsage;
    } else {
      words.push_back(a);
    }
  }
  if (language.empty() || words.empty() || words.size() > 2) {
    std::cerr << "cryptwake-cli: strings needs --lang NAME, a KEY and at most one ARG\n";
    return kExitUsage;
  }
  Engine engine;
  engine.log.SetStderrLevel(LogLevel::Warning);
  engine.Prefs().SetString("localization", language);
  LocalizationManager& l10n = engine.CreateNode("LocalizationManager").Add<LocalizationManager>();
  l10n.Service().Load(dataDir + "/strings.csv", engine.log);
  l10n.Service().SetCurrentLanguage(language, engine.Prefs());
  if (!l10n.Service().HasLanguage(language)) {
    std::cerr << "cryptwake-cli: no texts in \"" << language << "\"; showing English\n";
  }
  std::cout << l10n.GetTranslatedText(words[0], words.size() > 1 ? words[1] : "") << "\n";
  return 0;
}

int RunProfile(Args& args) {
  const std::string path = args.Text("profile").value_or(SqlitePreferences::DefaultPath());
  auto config = LoadConfigOrReport(args);
  if (!args.Check() || !config) return kExitUsage;

  Engine engine;
  engine.log.SetStderrLevel(LogLevel::Warning);
  auto opened = SqlitePreferences::Open(path, engine.log);
  if (opened.status == SqlitePreferences::OpenStatus::Locked) {
    std::cerr << "cryptwake-cli: " << opened.message << "\n";
    return kExitProfileInUse;
  }
  MemoryPreferences fallback;
  if (opened.store) {
    engine.SetPrefs(opened.store.get());
  } else {
    // The game goes on with a fresh profile that is not saved; the log line says why.
    engine.log.Warning("Profile " + path + " could not be opened (" + opened.message + "); nothing will be saved");
    engine.SetPrefs(&fallback);
  }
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

int RunSounds(Args& args) {
  const std::string out = args.Text("out").value_or("");
  if (!args.Check() || out.empty()) {
    std::cerr << "cryptwake-cli: sounds needs --out DIR\n";
    return kExitUsage;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::cerr << "cryptwake-cli: cannot create " << out << ": " << ec.message() << "\n";
    return 1;
  }
  for (const auto& recipe : SoundRecipes()) {
    const synth::Pcm pcm = recipe.render();
    std::string error;
    const auto path = std::filesystem::path(out) / (std::string(recipe.name) + ".wav");
    if (!synth::WriteWav(path, pcm, &error)) {
      std::cerr << "cryptwake-cli: " << error << "\n";
      return 1;
    }
    std::printf("%-18s %6.2f s%s\n", std::string(recipe.name).c_str(), pcm.Seconds(), recipe.loops ? "  loop" : "");
  }
  return 0;
}

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    std::cout << cw::kUsage;
    return argc < 2 ? cw::kExitUsage : 0;
  }
  const std::string command = argv[1];
  cw::Args args(argc, argv, 2, "cryptwake-cli");
  if (command == "maze") return cw::RunMaze(args);
  if (command == "strings") return cw::RunStrings(argc, argv);
  if (command == "profile") return cw::RunProfile(args);
  if (command == "play") return cw::RunPlay(args);
  if (command == "simulate") return cw::RunSimulate(args);
  if (command == "sounds") return cw::RunSounds(args);
  if (command == "replay") {
    if (argc < 3 || std::string(argv[2]).rfind("--", 0) == 0) {
      std::cerr << "cryptwake-cli: replay needs a file\n";
      return cw::kExitUsage;
    }
    cw::Args rest(argc, argv, 3, "cryptwake-cli");
    return cw::RunReplay(argv[2], rest);
  }
  std::cerr << "cryptwake-cli: unknown command \"" << command << "\"\n" << cw::kUsage;
  return cw::kExitUsage;
}
