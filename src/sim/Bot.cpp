#include "sim/Bot.h"

#include "sim/ExpertBot.h"
#include "sim/NoviceBot.h"

namespace cw {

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
