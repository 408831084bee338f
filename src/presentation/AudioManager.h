#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Engine.h"

namespace cw {

// Every sound cue of the game. The window's audio output plays them; in a
// headless run they are only counted.
enum class Cue : std::uint8_t {
  ButtonClick,
  AllLose,
  BarbarianAbility,
  PoisonDamage,
  ThiefAbility,
  GhostWokeUp,
  GhostMoveOn,
  GhostMoveOff,
  GhostAtack,
  PlayerMoveOn,
  PlayerMoveOff,
  PlayerHitTheWall,
  RangerAbility,
  PikeTrap,
  WebTrap,
  PoisonTrap,
  TeleportTrap,
  UseScroll,
  PickUpTreasure,
  UsePotionBonus,
  MageAbility,
  KnightAbility,
  PlayerLose,
  PlayersFight,
  PlayerWin,
  GameBackgroundMusic,
  Count
};

// Sound cues and music, one operation per cue. Survives scene changes.
class AudioManager final : public Behaviour {
 public:
  static AudioManager* Instance();
  void Awake() override;

  // Each cue on the running Instance; nothing when there is none.
  static void Play(Cue cue);
  static void PlayButtonClick() { Play(Cue::ButtonClick); }
  static void PlayAllLose() { Play(Cue::AllLose); }
  static void PlayBarbarianAbility() { Play(Cue::BarbarianAbility); }
  static void PlayPoisonDamage() { Play(Cue::PoisonDamage); }
  static void PlayThiefAbility() { Play(Cue::ThiefAbility); }
  static void PlayGhostWokeUp() { Play(Cue::GhostWokeUp); }
  static void PlayGhostMove(bool on) { Play(on ? Cue::GhostMoveOn : Cue::GhostMoveOff); }
  static void PlayGhostAtack() { Play(Cue::GhostAtack); }
  static void PlayPlayerMove(bool on) { Play(on ? Cue::PlayerMoveOn : Cue::PlayerMoveOff); }
  static void PlayPlayerHitTheWall() { Play(Cue::PlayerHitTheWall); }
  static void PlayRangerAbility() { Play(Cue::RangerAbility); }
  static void PlayPikeTrap() { Play(Cue::PikeTrap); }
  static void PlayWebTrap() { Play(Cue::WebTrap); }
  static void PlayPoisonTrap() { Play(Cue::PoisonTrap); }
  static void PlayTeleportTrap() { Play(Cue::TeleportTrap); }
  static void PlayUseScroll() { Play(Cue::UseScroll); }
  static void PlayPickUpTreasure() { Play(Cue::PickUpTreasure); }
  static void PlayUsePotionBonus() { Play(Cue::UsePotionBonus); }
  static void PlayMageAbility() { Play(Cue::MageAbility); }
  static void PlayKnightAbility() { Play(Cue::KnightAbility); }
  static void PlayPlayerLose() { Play(Cue::PlayerLose); }
  static void PlayPlayersFight() { Play(Cue::PlayersFight); }
  static void PlayPlayerWin() { Play(Cue::PlayerWin); }
  static void SwitchToGameBackgroundMusic() { Play(Cue::GameBackgroundMusic); }
  // The walking sound's pitch (0.5 in a web).
  static void SetPlayerMovePitch(float pitch);

  int Count(Cue cue) const { return counts_[static_cast<std::size_t>(cue)]; }
  float playerMovePitch = 1.0F;

 private:
  std::array<int, static_cast<std::size_t>(Cue::Count)> counts_{};
};

}  // namespace cw
