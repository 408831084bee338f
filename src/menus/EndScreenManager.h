#pragma once

#include "platform/Engine.h"

namespace cw {

// The end screen of a run. Scoring, stars and rewards arrive with the menus;
// the run only marks how it ended.
class EndScreenManager final : public Behaviour {
 public:
  bool playerWin = false;
  bool playerLose = false;
};

}  // namespace cw
