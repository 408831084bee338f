/*
 * Turns game cues into sound and music playback and keeps the two volume levels that playback
 * reads. Static calls reach the current instance through Play, and Fire counts the cue, then
 * routes it to a looping sound, a one-shot sound or one of the two music tracks. The levels are
 * read from the preferences in Awake and written back by the setters, which also raise events.
 * Other behaviours follow the sound level by subscribing or by reading it before each play.
 */
#include "presentation/AudioManager.h"

#include <utility>

namespace cw {

AudioManager* AudioManager::Instance() { return Engine::CurrentInstance<AudioManager>(); }

void AudioManager::Awake() {
  // When the claim fails, nothing below runs, so this object is not kept across scenes and reads
  // no levels.
  if (!GetEngine().ClaimInstanceOrDestroy(*this)) return;
  GetEngine().DontDestroyOnLoad(GetNode());
  // The stored number is already scaled, so it is not multiplied again. With nothing stored, the
  // level starts at full scale.
  soundLevel = GetEngine().Prefs().GetFloat("SoundLevel", soundMultipier);
  musicLevel = GetEngine().Prefs().GetFloat("MusicLevel", soundMultipier);
}

void AudioManager::SetSoundLevel(float value) {
  // With a multiplier of 0.5, a value of 0.8 gives 0.4, and 0.4 is what gets stored and sent to
  // subscribers.
  soundLevel = soundMultipier * value;
  GetEngine().Prefs().SetFloat("SoundLevel", soundLevel);
  SoundChanged.Raise(this, {soundLevel});
}

void AudioManager::SetMusicLevel(float value) {
  musicLevel = soundMultipier * value;
  GetEngine().Prefs().SetFloat("MusicLevel", musicLevel);
  // Must come after musicLevel is set, because MenuMusic reads it. The call goes through Play, so
  // it also counts as a cue and stops a running game track.
  SwitchToMenuBackgroundMusic();
  MusicChanged.Raise(this, {musicLevel});
}

void SoundSourceScript::Awake() {
  AudioManager* audio = AudioManager::Instance();
  // Without a manager there is no subscription, and token_ stays 0, which OnDestroy checks.
  if (audio == nullptr) return;
  // The event reports only later changes, so the current level is copied once here.
  if (AudioSource* source = GetNode().GetAudioSource()) source->volume = audio->soundLevel;
  token_ = audio->SoundChanged.Subscribe([this](const Behaviour*, const AudioEventArgs& e) {
    if (AudioSource* source = GetNode().GetAudioSource()) source->volume = e.Volume;
  });
}

void SoundSourceScript::OnDestroy() {
  if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && token_ != 0) {
    // The handler captures this, so it must be removed before the object goes away.
    audio->SoundChanged.Unsubscribe(token_);
  }
}

void AudioManager::Play(Cue cue) {
  if (AudioManager* audio = Instance()) audio->Fire(cue);
}

void AudioManager::Fire(Cue cue) {
  // Counted before any playback check, so a cue with a missing source or a zero level still
  // counts. Cue::Count is not a valid argument: it would index one past the array.
  counts_[static_cast<std::size_t>(cue)] += 1;
  switch (cue) {
    case Cue::PlayerMoveOn:
      PlayOrStopSound(playerMove, true);
      return;
    case Cue::PlayerMoveOff:
      PlayOrStopSound(playerMove, false);
      return;
    case Cue::GhostMoveOn:
      PlayOrStopSound(dragonMove, true);
      return;
    case Cue::GhostMoveOff:
      PlayOrStopSound(dragonMove, false);
      return;
    case Cue::GameBackgroundMusic:
      GameMusic();
      return;
    case Cue::MenuBackgroundMusic:
      MenuMusic();
      return;
    default:
      break;
  }
  // Pointers to members rather than to sources, so the one static table serves whichever instance
  // runs Fire. A new one-shot cue needs a row here, or it is counted but silent.
  static const std::pair<Cue, Ref<Node> AudioManager::*> sources[] = {
      {Cue::ButtonClick, &AudioManager::buttonClick},
      {Cue::AllLose, &AudioManager::allLose},
      {Cue::BarbarianAbility, &AudioManager::barbarianAbility},
      {Cue::PoisonDamage, &AudioManager::poisonDamage},
      {Cue::ThiefAbility, &AudioManager::thiefAbility},
      {Cue::GhostWokeUp, &AudioManager::dragonWokeUp},
      {Cue::GhostAtack, &AudioManager::dragonAtack},
      {Cue::PlayerHitTheWall, &AudioManager::playerHitTheWall},
      {Cue::RangerAbility, &AudioManager::rangerAbility},
      {Cue::PikeTrap, &AudioManager::pikeTrap},
      {Cue::WebTrap, &AudioManager::webTrap},
      {Cue::PoisonTrap, &AudioManager::poisonTrap},
      {Cue::TeleportTrap, &AudioManager::teleportTrap},
      {Cue::UseScroll, &AudioManager::useScroll},
      {Cue::PickUpTreasure, &AudioManager::pickUpTreasure},
      {Cue::UsePotionBonus, &AudioManager::usePotionBonus},
      {Cue::MageAbility, &AudioManager::mageAbility},
      {Cue::KnightAbility, &AudioManager::knightAbility},
      {Cue::PlayerLose, &AudioManager::playerLose},
      {Cue::PlayersFight, &AudioManager::playersFight},
      {Cue::PlayerWin, &AudioManager::playerWin},
      {Cue::PlayerDie, &AudioManager::playerDie},
      {Cue::UseTorch, &AudioManager::useTorch},
      {Cue::PlayButtonClick, &AudioManager::playButtonClick},
  };
  for (const auto& [c, source] : sources) {
    if (c == cue) {
      PlaySpecificSound(this->*source);
      return;
    }
  }
}

void AudioManager::PlaySpecificSound(const Ref<Node>& source) {
  AudioSource* s = source ? source->GetAudioSource() : nullptr;
  if (s == nullptr || soundLevel == 0.0F) return;
  // Setting a new level does not touch this source directly, so it takes the current one at each
  // start.
  s->volume = soundLevel;
  s->Play();
}

void AudioManager::PlayOrStopSound(const Ref<Node>& source, bool value) {
  AudioSource* s = source ? source->GetAudioSource() : nullptr;
  if (s == nullptr || soundLevel == 0.0F) return;
  if (!value) {
    s->Stop();
    return;
  }
  s->volume = soundLevel;
  s->Play();
}

void AudioManager::MenuMusic() {
  AudioSource* menu = menuBackground ? menuBackground->GetAudioSource() : nullptr;
  AudioSource* game = gameBackground ? gameBackground->GetAudioSource() : nullptr;
  // Both tracks must exist, otherwise neither is changed.
  if (menu == nullptr || game == nullptr) return;
  game->volume = 0.0F;
  if (game->playing) game->Stop();
  menu->volume = musicLevel;
  // A running menu track goes on where it is; at level 0 it keeps running silently.
  if (musicLevel != 0.0F && !menu->playing) menu->Play();
}

void AudioManager::GameMusic() {
  AudioSource* menu = menuBackground ? menuBackground->GetAudioSource() : nullptr;
  AudioSource* game = gameBackground ? gameBackground->GetAudioSource() : nullptr;
  if (menu == nullptr || game == nullptr) return;
  if (musicLevel == 0.0F) {
    // At level 0 the game track is not started; MenuMusic stops it and sets the menu volume to 0.
    MenuMusic();
    return;
  }
  menu->volume = 0.0F;
  if (menu->playing) menu->Stop();
  game->volume = musicLevel;
  game->Play();  // from the start
}

void AudioManager::PauseSoundInGame(float soundValue, float musicValue) {
  // Both levels are set first because the music methods read them. In a scene with another name
  // only the levels change.
  soundLevel = soundValue;
  musicLevel = musicValue;
  const std::string& scene = GetEngine().ActiveSceneName();
  if (scene == "MainMenu") MenuMusic();
  if (scene == "FirstScene") GameMusic();
}

Routine PlaySoundWithDelay::Repeat() {
  co_await Wait(5.0);
  while (true) {
    // Looked up again on each pass, as the manager may have changed during the waits. A zero level
    // skips one play but keeps the timing: 5 s, 35 s, 65 s.
    const AudioManager* audio = AudioManager::Instance();
    AudioSource* source = GetNode().GetAudioSource();
    if (audio != nullptr && source != nullptr && audio->soundLevel != 0.0F) {
      source->volume = audio->soundLevel;
      source->Play();
    }
    co_await Wait(25.0);
    co_await Wait(5.0);
  }
}

void AudioManager::SetPlayerMovePitch(float pitch) {
  AudioManager* audio = Instance();
  if (audio == nullptr) return;
  // Kept even when the source is missing.
  audio->playerMovePitch = pitch;
  if (Node* node = audio->playerMove.Get(); node != nullptr && node->GetAudioSource() != nullptr) {
    node->GetAudioSource()->pitch = pitch;
  }
}

}  // namespace cw
