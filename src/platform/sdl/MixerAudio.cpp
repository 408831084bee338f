/*
 * Brings SDL_mixer channels in line with the audio sources of a node tree. Open must succeed
 * first, then LoadClips fills the chunk table; without an open device the other calls do nothing.
 * On each Sync, SyncSource compares a source's play count with the one remembered for its address,
 * and starts, stops or restarts a channel and sets its volume. ChunkFor supplies the sound,
 * resampling a clip once for each pitch it is asked for.
 */
#include "platform/sdl/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "presentation/SoundBank.h"

namespace cw {

namespace {
constexpr int kChannels = 32;
constexpr int kRate = 44100;
}  // namespace

MixerAudio::~MixerAudio() {
  // Channels stop before their chunks are freed, and chunks go while the mixer is still open. The
  // audio subsystem closes last.
  if (open_) Mix_HaltChannel(-1);
  for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
  for (auto& [key, pitched] : pitched_) Mix_FreeChunk(pitched.chunk);
  if (open_) Mix_CloseAudio();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::Open(Log& log, std::vector<std::string> drivers) {
  if (drivers.empty()) drivers = {"", "dummy"};
  std::string missed;  // why the drivers before the one that opened did not
  for (const std::string& driver : drivers) {
    // An empty name leaves SDL_AUDIODRIVER as it is, so SDL makes its own choice.
    if (!driver.empty()) SDL_setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      missed = "driver \"" + (driver.empty() ? std::string("default") : driver) + "\" unavailable: " + SDL_GetError();
      log.Info("audio: " + missed);
      continue;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
      missed = std::string("cannot open the device: ") + Mix_GetError();
      log.Info("audio: " + missed);
      // The subsystem is shut down again so that the next driver in the list gets a fresh start.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      continue;
    }
    subsystem_ = true;
    open_ = true;
    Mix_AllocateChannels(kChannels);
    Uint16 format = 0;
    // The device may open with another format than the one asked for, so the real one is read
    // back. ChunkFor works on raw 16-bit frames and needs the true channel count.
    Mix_QuerySpec(&frequency_, &format, &channels_);
    resamples_ = format == AUDIO_S16SYS && channels_ > 0;
    if (!resamples_) log.Info("audio: the device takes no 16-bit samples; sounds keep their pitch");
    const char* name = SDL_GetCurrentAudioDriver();
    if (name != nullptr && std::string_view(name) == "dummy" && !missed.empty()) {
      // The one line a player without a sound card sees.
      log.Warning("audio: no sound device (" + missed + "); the game plays silent");
    } else {
      log.Info(std::string("audio: playing through \"") + (name != nullptr ? name : "?") + "\"");
    }
    return true;
  }
  log.Warning("audio: no audio device, the game runs silent");
  return false;
}

void MixerAudio::LoadClips(const std::filesystem::path& dir, Log& log) {
  if (!open_) return;
  for (const SoundRecipe& recipe : SoundRecipes()) {
    const std::string name(recipe.name);
    const auto path = dir / (name + ".wav");
    Mix_Chunk* chunk = nullptr;
    std::error_code ec;
    // With the error code overload a file system error counts as "not there" instead of throwing,
    // and the clip is synthesised.
    if (std::filesystem::exists(path, ec)) {
      chunk = Mix_LoadWAV(path.string().c_str());
      if (chunk == nullptr) log.Warning("audio: cannot read " + path.string() + ": " + Mix_GetError());
    }
    if (chunk == nullptr) {
      log.Info("audio: " + name + " synthesised at start-up");
      const auto wav = synth::EncodeWav(recipe.render());
      // The final 1 lets the mixer free the SDL_RWops. The WAV bytes are needed only during the
      // call, because the chunk gets its own decoded copy.
      chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    }
    if (chunk == nullptr) {
      log.Warning("audio: " + name + " stays silent: " + Mix_GetError());
      continue;
    }
    chunks_[Asset(name).Id()] = chunk;
  }
}

void MixerAudio::SetPaused(bool paused) {
  if (!open_) return;
  if (paused) {
    Mix_Pause(-1);
  } else {
    Mix_Resume(-1);
  }
}

void MixerAudio::Sync(Node& root) {
  if (!open_) return;
  root.ForEachInSubtree([this](Node& node) {
    if (const AudioSource* source = node.GetAudioSource()) SyncSource(*source);
  });
}

// A channel number alone proves little, since the mixer hands a finished channel to another sound.
// Comparing the chunk as well tells whether the channel still carries what this source was given.
bool MixerAudio::IsOnChannel(const Playback& playback) const {
  if (playback.channel < 0 || Mix_Playing(playback.channel) == 0) return false;
  return playback.chunk != nullptr && Mix_GetChunk(playback.channel) == playback.chunk;
}

Mix_Chunk* MixerAudio::ChunkFor(const AudioSource& source) {
  const auto it = chunks_.find(source.clip.Id());
  if (it == chunks_.end()) return nullptr;
  // Rounding to hundredths bounds the cache: pitch 1.004 becomes 100 and uses the clip itself, and
  // after clamping the keys run from 25 to 400.
  const int hundredths = static_cast<int>(std::lround(std::clamp(source.pitch, 0.25F, 4.0F) * 100.0F));
  if (hundredths == 100 || !resamples_) return it->second;
  auto [at, fresh] = pitched_.try_emplace({source.clip.Id(), hundredths});
  Pitched& pitched = at->second;
  if (!fresh) return pitched.chunk;
  // Linear interpolation between frames: slower and lower below 1, faster and higher above.
  const Mix_Chunk& base = *it->second;
  const auto* in = reinterpret_cast<const std::int16_t*>(base.abuf);
  const auto channels = static_cast<std::size_t>(channels_);
  const std::size_t frames = base.alen / sizeof(std::int16_t) / channels;
  const double rate = hundredths / 100.0;
  // At pitch 2 a clip of 1000 frames shrinks to 500; at 0.5 it grows to 2000.
  const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / rate);
  pitched.samples.resize(outFrames * channels);
  for (std::size_t f = 0; f < outFrames; ++f) {
    // At pitch 1.5, output frame 1 reads position 1.5, so i = 1, t = 0.5 and the result is the
    // mean of input frames 1 and 2.
    const double from = static_cast<double>(f) * rate;
    const auto i = static_cast<std::size_t>(from);
    const double t = from - static_cast<double>(i);
    // The last input frame has no successor, so it blends with itself instead of reading past the
    // end.
    const std::size_t j = std::min(i + 1, frames - 1);
    for (std::size_t c = 0; c < channels; ++c) {
      const double v = in[i * channels + c] * (1.0 - t) + in[j * channels + c] * t;
      pitched.samples[f * channels + c] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  // Mix_QuickLoad_RAW does not copy: the chunk points into pitched.samples, which must neither be
  // resized nor freed while the chunk is in use. The std::map keeps its entries in place as others
  // are added.
  pitched.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pitched.samples.data()),
                                    static_cast<Uint32>(pitched.samples.size() * sizeof(std::int16_t)));
  if (pitched.chunk == nullptr) {
    // Dropping the entry lets a later call try again; until then the clip sounds at its own pitch.
    pitched_.erase(at);
    return it->second;
  }
  return pitched.chunk;
}

void MixerAudio::SyncSource(const AudioSource& source) {
  Playback& playback = playbacks_[&source];
  const bool sounding = IsOnChannel(playback);
  if (!sounding) playback.channel = -1;
  // Fewer plays than seen: the part was made anew at this address.
  bool started = source.plays > playback.plays || (source.plays < playback.plays && source.plays > 0);
  // The count is stored even when the source is not playing, so a start that was stopped before
  // this frame is not played late.
  playback.plays = source.plays;
  if (!source.playing) {
    if (sounding) Mix_HaltChannel(playback.channel);
    playback.channel = -1;
    return;
  }
  Mix_Chunk* wanted = ChunkFor(source);
  // A loop whose pitch changed (walking into a web) goes on at the new one.
  if (sounding && source.loop && wanted != playback.chunk) started = true;
  if (started) {
    if (sounding) Mix_HaltChannel(playback.channel);
    playback.chunk = wanted;
    // Mix_PlayChannel returns -1 when all channels are busy, which here also means "on no
    // channel". Loop count -1 repeats without end, 0 plays once.
    playback.channel = wanted == nullptr ? -1 : Mix_PlayChannel(-1, wanted, source.loop ? -1 : 0);
  }
  if (playback.channel >= 0) {
    // A volume of 0.5 becomes 64 of MIX_MAX_VOLUME's 128. It is set every frame because channels
    // keep the volume of their previous sound.
    const int volume = static_cast<int>(std::lround(std::clamp(source.volume, 0.0F, 1.0F) * MIX_MAX_VOLUME));
    Mix_Volume(playback.channel, volume);
  }
}

std::optional<int> MixerAudio::PlayingVolume(const AudioSource& source) const {
  const auto it = playbacks_.find(&source);
  if (!open_ || it == playbacks_.end() || !IsOnChannel(it->second)) return std::nullopt;
  // Passing -1 asks for the volume without changing it.
  return Mix_Volume(it->second.channel, -1);
}

std::optional<std::uint32_t> MixerAudio::PlayingLength(const AudioSource& source) const {
  const auto it = playbacks_.find(&source);
  if (!open_ || it == playbacks_.end() || !IsOnChannel(it->second)) return std::nullopt;
  return it->second.chunk->alen;
}

}  // namespace cw
