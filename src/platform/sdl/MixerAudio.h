#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/AudioOutput.h"
#include "platform/Log.h"
#include "platform/Node.h"

struct Mix_Chunk;

namespace cw {

// Plays the scene's sound sources through SDL2_mixer. The core only marks
// sources as started, stopped and at a volume; once a frame `Sync` brings
// the mixer in line. Without an audio device the game runs silent.
class MixerAudio final : public AudioOutput {
 public:
  MixerAudio() = default;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;
  ~MixerAudio() override;

  // Tries the drivers in order (empty: the system's choice, then "dummy").
  // False, with a log line, when none opens; everything else then does nothing.
  bool Open(Log& log, std::vector<std::string> drivers = {});
  bool IsOpen() const { return open_; }

  // One clip per sound recipe: DIR/NAME.wav when it is there, else
  // synthesised on the spot (with a log line) so a broken install still sounds.
  void LoadClips(const std::filesystem::path& dir, Log& log);

  // Every audio source under `root`.
  void Sync(Node& root) override;
  // Holds every channel where it is (the pause panel) and lets them go on.
  void SetPaused(bool paused) override;

  // The channel volume (0..128) of a playing source; nothing when it is silent.
  std::optional<int> PlayingVolume(const AudioSource& source) const;
  // The length in bytes of what a playing source sounds (its clip, or the clip at its pitch).
  std::optional<std::uint32_t> PlayingLength(const AudioSource& source) const;

 private:
  struct Playback {
    int plays = 0;
    int channel = -1;
    Mix_Chunk* chunk = nullptr;  // what the channel was given
  };
  // A clip played at another rate: resampled once per clip and pitch, and kept.
  struct Pitched {
    std::vector<std::int16_t> samples;
    Mix_Chunk* chunk = nullptr;
  };
  void SyncSource(const AudioSource& source);
  bool IsOnChannel(const Playback& playback) const;
  Mix_Chunk* ChunkFor(const AudioSource& source);

  bool open_ = false;
  bool subsystem_ = false;
  std::unordered_map<std::uint32_t, Mix_Chunk*> chunks_;  // by clip asset id
  std::unordered_map<const AudioSource*, Playback> playbacks_;
  std::map<std::pair<std::uint32_t, int>, Pitched> pitched_;  // by clip id and pitch in hundredths
  int frequency_ = 0;
  int channels_ = 0;
  bool resamples_ = false;  // the device takes 16-bit samples, which the resampling writes
};

}  // namespace cw
