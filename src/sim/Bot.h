#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/Input.h"

namespace cw {

class SceneController;

// A player for headless runs and the window's benchmark: it reads the level
// screen as a player sees it and answers with the input a player would give.
class Bot {
 public:
  virtual ~Bot() = default;
  // The input to give on the coming tick, if any.
  virtual std::optional<InputEvent> Decide(const SceneController& scene) = 0;
  // Whether Decide, asked again about a scene unchanged since it was last asked, would give nothing
  // and change nothing of its own: the ticks on which nothing changes may then go by unasked.
  virtual bool Idle(const SceneController& /*scene*/) const { return false; }
};

enum class BotKind {
  Novice,  // explores and steps around what it sees: how a new player plays
  Expert,  // plans where each turn ends against the ghost's reply: how a good player plays
};

// The press that acknowledges an open message dialog (it keeps taps off the board
// while shown), to be given before the bot's own input on the same tick.
std::optional<InputEvent> AcknowledgeDialog(const SceneController& scene);

std::unique_ptr<Bot> MakeBot(BotKind kind, std::uint64_t seed);

// The hint whose closing hands the turn to the ghost is up or waits behind others: nothing moves
// until the hints are read and closed.
bool HintHoldsTheTurn(const SceneController& scene);
// The press that closes the hint on top, once its button has unlocked.
std::optional<InputEvent> CloseTopHint(const SceneController& scene);
std::optional<BotKind> BotKindFromName(std::string_view name);
std::string_view BotKindName(BotKind kind);

}  // namespace cw
