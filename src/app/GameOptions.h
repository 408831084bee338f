#pragma once

#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/Args.h"
#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "sim/GameSession.h"

namespace cw {

// The game's command line, read the same in the desktop window and in the browser page (whose address
// gives the same options).
struct GameOptions {
  ReplayHeader header;
  bool singleLevel = false;  // --level or a replay: one run, no menus
  bool replayKeys = false;   // the header's keys came from a replay
  std::vector<ScriptedInput> inputs;
  std::vector<SessionLine> lines;
  std::optional<std::string> profilePath;
  std::optional<std::string> language;
  std::optional<std::string> screenshot;
  long long afterTicks = 0;
  long long benchFrames = 0;
  glm::ivec2 size{1280, 720};
  bool mute = false;
  std::string server;  // empty: no server
  bool offline = false;
};

// The game server asked when none is named.
inline constexpr const char* kDefaultServer = "http://127.0.0.1:8787";

// Reads the command line and the files it names; prints why and gives nothing when it cannot.
std::optional<GameOptions> ReadOptions(Args& args, const GameConfig& config);

}  // namespace cw
