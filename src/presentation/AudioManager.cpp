#include "presentation/AudioManager.h"

namespace cw {

AudioManager* AudioManager::Instance() { return Engine::CurrentInstance<AudioManager>(); }

void AudioManager::Awake() {
  if (!GetEngine().ClaimInstanceOrDestroy(*this)) return;
  GetEngine().DontDestroyOnLoad(GetNode());
  soundLevel = GetEngine().Prefs().GetFloat("SoundLevel", soundMultipier);
  musicLevel = GetEngine().Prefs().GetFloat("MusicLevel", soundMultipier);
}

void AudioManager::SetSoundLevel(float value) {
  soundLevel = soundMultipier * value;
  GetEngine().Prefs().SetFloat("SoundLevel", soundLevel);
  SoundChanged.Raise(this, {soundLevel});
}

void AudioManager::SetMusicLevel(float value) {
  musicLevel = soundMultipier * value;
  GetEngine().Prefs().SetFloat("MusicLevel", musicLevel);
  SwitchToMenuBackgroundMusic();
  MusicChanged.Raise(this, {musicLevel});
}

void SoundSourceScript::Awake() {
  AudioManager* audio = AudioManager::Instance();
  if (audio == nullptr) return;
  sourceVolume = audio->soundLevel;
  token_ = audio->SoundChanged.Subscribe([this](const Behaviour*, const AudioEventArgs& e) { sourceVolume = e.Volume; });
}

void SoundSourceScript::OnDestroy() {
  if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && token_ != 0) {
    audio->SoundChanged.Unsubscribe(token_);
  }
}

void AudioManager::Play(Cue cue) {
  if (AudioManager* audio = Instance()) audio->counts_[static_cast<std::size_t>(cue)] += 1;
}

void AudioManager::SetPlayerMovePitch(float pitch) {
  if (AudioManager* audio = Instance()) audio->playerMovePitch = pitch;
}

}  // namespace cw
