#pragma once

namespace cw {

// The turn engine's state, stored as these integers.
enum class GameState {
  SetPlayersStartPoint = 0,  // each hero in turn taps its start tile
  StartPlayersTurn = 1,      // a new cycle of hero turns is being prepared
  PlayersTurn = 2,           // the active hero may tap a neighbouring tile
  GhostTurn = 3,             // the ghost takes its next step
  Wait = 4,                  // a scripted sequence runs; it sets the next state
  UseAbility = 5,            // the mage must tap a tile to cast clairvoyance
  End = 6,                   // the run is over
};

const char* GameStateName(GameState state);

// How the run stands. Kept by the turn engine; the end screen shows it.
enum class RunOutcome {
  Running,
  Won,   // a hero brought the treasure home
  Lost,  // no hero is left (until a resurrection or the tutorial's revive)
};

}  // namespace cw
