#include "sim/Bot.h"

#include "sim/ExpertBot.h"
#include "sim/NoviceBot.h"
#include "turns/SceneController.h"

namespace cw {

std::optional<InputEvent> AcknowledgeDialog(const SceneController& scene) {
  if (!IsShown(scene.dialogPanel)) return std::nullopt;
  return PressButton{"DialogButton"};
}

std::unique_ptr<Bot> MakeBot(BotKind kind, std::uint64_t seed) {
  if (kind == BotKind::Novice) return std::make_unique<NoviceBot>(seed);
  return std::make_unique<ExpertBot>(seed);
}

std::optional<BotKind> BotKindFromName(std::string_view name) {
  if (name == "novice") return BotKind::Novice;
  if (name == "expert") return BotKind::Expert;
  return std::nullopt;
}

std::string_view BotKindName(BotKind kind) { return kind == BotKind::Novice ? "novice" : "expert"; }

}  // namespace cw
