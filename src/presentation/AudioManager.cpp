#include "presentation/AudioManager.h"

namespace cw {

AudioManager* AudioManager::Instance() { return Engine::CurrentInstance<AudioManager>(); }

void AudioManager::Awake() {
  if (!GetEngine().ClaimInstanceOrDestroy(*this)) return;
  GetEngine().DontDestroyOnLoad(GetNode());
}

void AudioManager::Play(Cue cue) {
  if (AudioManager* audio = Instance()) audio->counts_[static_cast<std::size_t>(cue)] += 1;
}

void AudioManager::SetPlayerMovePitch(float pitch) {
  if (AudioManager* audio = Instance()) audio->playerMovePitch = pitch;
}

}  // namespace cw
