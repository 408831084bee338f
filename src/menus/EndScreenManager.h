#pragma once

#include "platform/Engine.h"

namespace cw {

// The end screen of a run. Scoring, stars and rewards arrive with the menus;
// today it shows how the run ended, which the turn engine decides.
class EndScreenManager final : public Behaviour {
 public:
  // Takes the run's result from the turn engine each time it opens.
  void OnEnable() override;

  bool playerWin = false;
  bool playerLose = false;
};

}  // namespace cw
