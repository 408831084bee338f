#pragma once

#include <cstdint>
#include <memory>

#include "core/RunRecord.h"
#include "platform/Engine.h"
#include "sim/Bot.h"

namespace cw {

// Stands in for the player while frames are measured, the same in the window and in the page: it acknowledges
// dialogs, closes hints once they may be closed, and lets the simple bot choose the moves (the frames are
// measured, not the thinking).
class BenchPlayer {
 public:
  explicit BenchPlayer(std::uint64_t seed) : bot_(MakeBot(BotKind::Novice, seed)) {}
  // Queues this frame's input, if any.
  void Act(Engine& engine);

 private:
  std::unique_ptr<Bot> bot_;
};

// The profile keys a scripted look at one level plays with, as the simulator does: a player past the
// tutorial, and for a benchmark one who has read the hints too.
void UseScriptedKeys(ReplayHeader& header, bool benchmark);

}  // namespace cw
