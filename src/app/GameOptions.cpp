/*
 * Turns the parsed command line into the GameOptions that Run plays from. Values are settled in an
 * order that matters: the level comes first, because run inputs are parsed against its tile count,
 * and a replay read later overwrites the header built so far. Bad input prints one line on stderr
 * and yields nullopt, which Run turns into its usage exit code.
 */
#include "app/GameOptions.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "platform/TextFile.h"
#include "presentation/Language.h"

namespace cw {

namespace {

// The level played when none is given: the medium board, where the ghost wakes.
LevelParameters DefaultLevel() {
  LevelParameters l;
  l.levelID = 3;
  l.gameMode = GameMode::Medium;
  l.removeWallsCount = 8;
  l.tileCount = 8;
  l.trapsCount = 6;
  l.portalCount = 1;
  l.poisonCount = 1;
  l.webCount = 1;
  l.pikeCount = 1;
  l.antidoteCount = 1;
  l.potionCount = 1;
  l.torchCount = 1;
  l.scrollCount = 1;
  l.coinsCount = 2;
  l.bonusesCount = 2;
  l.ghostSpeed = 1;
  l.ghostDamage = 1;
  l.coinsReward = 100;
  l.energyCost = 5;
  l.experienceOnLoss = 10;
  l.experienceOnWin = 40;
  return l;
}

// Reports a failed read itself, naming the file by its role, so callers only have to return
// nullopt.
std::optional<std::string> ReadText(const std::string& path, const char* what) {
  FileText file = ReadTextFile(path);
  if (!file.text) std::cerr << "cryptwake: the " << what << " file " << path << " " << file.error << "\n";
  return std::move(file.text);
}

std::optional<glm::ivec2> SizeFrom(const std::string& text) {
  int w = 0;
  int h = 0;
  char x = 0;
  std::istringstream in(text);
  // For "1280x720" the reads give 1280, 'x' and 720. Both bounds are inclusive, so 320x240 and
  // 7680x4320 pass while 319x240 does not.
  if (!(in >> w >> x >> h) || x != 'x' || w < 320 || h < 240 || w > 7680 || h > 4320) return std::nullopt;
  return glm::ivec2(w, h);
}

}  // namespace

std::optional<GameOptions> ReadOptions(Args& args, const GameConfig& config) {
  GameOptions o;
  o.header.level = DefaultLevel();
  if (auto path = args.Text("level")) {
    o.singleLevel = true;
    auto text = ReadText(*path, "level");
    if (!text) return std::nullopt;
    auto level = ParseLevel(*text);
    if (!level.value) {
      std::cerr << "cryptwake: " << *path << ": " << level.error << "\n";
      return std::nullopt;
    }
    o.header.level = *level.value;
  }
  const std::string heroName = args.Text("hero").value_or("Knight");
  const auto hero = PlayerClassFromName(heroName);
  if (!hero) {
    std::cerr << "cryptwake: unknown hero \"" << heroName << "\" (" << PlayerClassNameList() << ")\n";
    return std::nullopt;
  }
  o.header.hero = *hero;
  if (auto seed = args.Unsigned("seed")) {
    o.header.seed = *seed;
  } else {
    // The shift drops the low ten bits of the clock count: with nanosecond ticks the seed changes
    // about once a microsecond. Run logs the seed, so such a run can be repeated with --seed.
    o.header.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) >> 10U;
  }
  o.header.version = CW_VERSION;
  o.header.dataHash = config.runDataHash;
  // Left unset without --lang, so that Run does not overwrite the language stored in the profile.
  if (auto lang = args.Text("lang")) {
    const auto language = LanguageFromName(*lang);
    if (!language) {
      std::cerr << "cryptwake: unknown language \"" << *lang << "\" (" << LanguageNameList() << ")\n";
      return std::nullopt;
    }
    o.language = std::string(*language);
  }
  if (auto path = args.Text("inputs")) {
    auto text = ReadText(*path, "inputs");
    if (!text) return std::nullopt;
    // Without a newline, find gives npos and substr takes the whole text, so a one-line file is
    // examined too.
    const std::string_view first = std::string_view(*text).substr(0, text->find('\n'));
    // Both keys must appear in the first line; otherwise the file is read as run inputs or session
    // lines, depending on --level.
    const bool isReplay =
        first.find("\"seed\"") != std::string_view::npos && first.find("\"level\"") != std::string_view::npos;
    if (isReplay) {
      // A recorded run plays as it was recorded: its own seed, level, hero, items and profile keys.
      auto replay = ParseReplay(*text);
      if (!replay.value) {
        std::cerr << "cryptwake: " << *path << ": " << replay.error << "\n";
        return std::nullopt;
      }
      // Replaces the whole header, including the version and data hash set above, so --level,
      // --hero and --seed have no effect on a replay.
      o.header = replay.value->header;
      o.inputs = replay.value->inputs;
      o.singleLevel = true;
      // Keeps Run from putting its scripted profile keys over the recorded ones.
      o.replayKeys = true;
    } else if (o.singleLevel) {
      auto inputs = ParseInputs(*text, o.header.level.tileCount);
      if (!inputs.value) {
        std::cerr << "cryptwake: " << *path << ": " << inputs.error << "\n";
        return std::nullopt;
      }
      o.inputs = *inputs.value;
    } else {
      auto lines = ParseSessionScript(*text);
      if (!lines.value) {
        std::cerr << "cryptwake: " << *path << ": " << lines.error << "\n";
        return std::nullopt;
      }
      o.lines = std::move(*lines.value);
    }
  }
  if (auto size = args.Text("size")) {
    auto parsed = SizeFrom(*size);
    if (!parsed) {
      std::cerr << "cryptwake: --size must be WIDTHxHEIGHT, from 320x240 to 7680x4320, not \"" << *size << "\"\n";
      return std::nullopt;
    }
    o.size = *parsed;
  }
  o.profilePath = args.Text("profile");
  o.screenshot = args.Text("screenshot");
  o.afterTicks = args.Integer("after-ticks", 0, 10'000'000).value_or(0);
  // The lowest accepted value is 1, which leaves 0 free to mean that no benchmark was asked for.
  o.benchFrames = args.Integer("bench-frames", 1, 10'000'000).value_or(0);
  o.mute = args.Flag("mute");
  const auto server = args.Text("server");
  const bool offline = args.Flag("offline");
  const char* fromEnvironment = std::getenv("CRYPTWAKE_SERVER");
  o.offline = offline;
  if (offline) {
    if (server) {
      std::cerr << "cryptwake: --server and --offline exclude each other\n";
      return std::nullopt;
    }
  } else if (server) {
    o.server = *server;
  } else if (fromEnvironment != nullptr) {
    // A variable that is set but empty also ends the search here: the server stays empty, the
    // default is not used, and Run creates no HTTP client.
    o.server = fromEnvironment;
  } else if (!o.screenshot && o.benchFrames == 0) {
    o.server = kDefaultServer;  // scripted shots and benchmarks stay offline unless a server is named
  }
  // rfind with position 0 can match only at the start, so this is a prefix test, and it is
  // case-sensitive. An empty server passes, since it means playing without one.
  if (!o.server.empty() && o.server.rfind("http://", 0) != 0 && o.server.rfind("https://", 0) != 0) {
    std::cerr << "cryptwake: the server must be an http:// or https:// address, not \"" << o.server << "\"\n";
    return std::nullopt;
  }
  return o;
}

}  // namespace cw
