#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Engine.h"
#include "platform/Events.h"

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
  MenuBackgroundMusic,
  PlayerDie,
  UseTorch,
  PlayButtonClick,
  Count
};

struct AudioEventArgs {
  float Volume = 0.0F;  // NOLINT: the record's field name
};

// Sound cues and music, one operation per cue, and the two user volumes.
// Survives scene changes.
class AudioManager final : public Behaviour {
 public:
  static AudioManager* Instance();
  void Awake() override;

  // value is 0..1; the level becomes value x soundMultipier and is stored.
  void SetSoundLevel(float value);
  void SetMusicLevel(float value);
  static void SwitchToMenuBackgroundMusic() { Play(Cue::MenuBackgroundMusic); }

  float soundLevel = 1.0F;
  float musicLevel = 1.0F;
  float soundMultipier = 1.0F;  // full scale (the name is spelled so)
  Event<AudioEventArgs> SoundChanged;
  Event<AudioEventArgs> MusicChanged;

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
  static void PlayPlayerDie() { Play(Cue::PlayerDie); }
  static void PlayUseTorch() { Play(Cue::UseTorch); }
  static void PlayPlayButtonClick() { Play(Cue::PlayButtonClick); }

  // Nothing when the source is missing or the sound is off; else it plays from the start.
  void PlaySpecificSound(const Ref<Node>& source);
  // The looping cues: true starts, false stops.
  void PlayOrStopSound(const Ref<Node>& source, bool value);
  // Both levels for the moment (nothing stored, no event), and the music of the scene again.
  void PauseSoundInGame(float soundValue, float musicValue);

  // Layout: one source per cue (any may be missing) and the two music tracks.
  Ref<Node> playerMove, playerHitTheWall, dragonWokeUp, dragonMove, dragonAtack, playerDie, playerLose, playerWin,
      allLose, playersFight, pickUpTreasure, webTrap, pikeTrap, teleportTrap, poisonTrap, poisonDamage, usePotionBonus,
      useTorch, useScroll, buttonClick, playButtonClick, barbarianAbility, knightAbility, mageAbility, rangerAbility,
      thiefAbility;
  Ref<Node> menuBackground, gameBackground;
  // The walking sound's pitch (0.5 in a web).
  static void SetPlayerMovePitch(float pitch);

  int Count(Cue cue) const { return counts_[static_cast<std::size_t>(cue)]; }
  float playerMovePitch = 1.0F;

 private:
  void Fire(Cue cue);
  void MenuMusic();
  void GameMusic();
  std::array<int, static_cast<std::size_t>(Cue::Count)> counts_{};
};

}  // namespace cw

namespace cw {

// Keeps the volume of its element's sound source at the sound level.
class SoundSourceScript final : public Behaviour {
 public:
  void Awake() override;
  void OnDestroy() override;

 private:
  Event<AudioEventArgs>::Token token_ = 0;
};

// Repeats its element's ambient sound: 5 s after it appears, then every 30 s.
class PlaySoundWithDelay final : public Behaviour {
 public:
  void Start() override { StartRoutine(Repeat()); }
  Routine Repeat();
};

}  // namespace cw
