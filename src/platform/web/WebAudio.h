#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_map>

#include "platform/AudioOutput.h"
#include "platform/Log.h"
#include "platform/Node.h"

namespace cw::web {

// The scene's sound sources through the page's Web Audio context: one buffer per clip, a buffer source and
// a gain per playing sound, the pitch as the source's playback rate. Browsers start a context suspended until
// the player first touches the page; Unlock() is called from those events.
class WebAudio final : public AudioOutput {
 public:
  WebAudio() = default;
  ~WebAudio() override;
  WebAudio(const WebAudio&) = delete;
  WebAudio& operator=(const WebAudio&) = delete;

  // False, with a log line, when the browser has no Web Audio; everything else then does nothing.
  bool Open(Log& log);
  // One clip per sound recipe: DIR/NAME.wav, else synthesised on the spot (with a log line).
  void LoadClips(const std::filesystem::path& dir, Log& log);
  void Sync(Node& root) override;
  void SetPaused(bool paused) override;
  static void Unlock();

 private:
  struct Playback {
    int plays = 0;
    int voice = 0;  // 0: none
    int clip = 0;
    float rate = 1.0F;
  };
  void SyncSource(const AudioSource& source);

  bool open_ = false;
  std::unordered_map<std::uint32_t, int> clips_;  // by clip asset id, the page's buffer number
  std::unordered_map<const AudioSource*, Playback> playbacks_;
};

}  // namespace cw::web
