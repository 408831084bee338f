/*
 * Plays the scene's sound sources through the browser's audio context and keeps voices in step
 * with the scene. The JavaScript functions hold the context, buffers and live voices in
 * Module.cwAudio; the C++ side knows them only by number. Open has to succeed before LoadClips,
 * which otherwise returns without loading. Sync then walks the node tree and starts, stops or
 * adjusts one voice per source.
 */
#include "platform/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/Synth.h"
#include "presentation/SoundBank.h"

namespace cw::web {

namespace {

// clang-format off
EM_JS(int, cw_audio_open, (), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  try {
    // Slot 0 of buffers is filled with null and voice ids start at 1, so 0 can mean "none" for
    // clips and voices alike.
    Module.cwAudio = { context: new Context(), buffers: [null], voices: {}, next: 1, paused: false };
  } catch (e) { return 0; }
  return 1;
});

// The pointer is a byte address, so >> 2 turns it into an index into the float heap. copyToChannel
// copies the samples, so the caller may free them afterwards. An empty clip still gets one frame,
// because createBuffer refuses a length of zero.
EM_JS(int, cw_audio_clip, (const float* samples, int count, int rate), {
  var audio = Module.cwAudio;
  var buffer = audio.context.createBuffer(1, Math.max(count, 1), rate);
  buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
  audio.buffers.push(buffer);
  return audio.buffers.length - 1;
});

EM_JS(int, cw_audio_play, (int clip, int loop, float rate, float volume), {
  var audio = Module.cwAudio;
  var source = audio.context.createBufferSource();
  source.buffer = audio.buffers[clip];
  source.loop = loop != 0;
  source.playbackRate.value = rate;
  var gain = audio.context.createGain();
  gain.gain.value = volume;
  source.connect(gain);
  gain.connect(audio.context.destination);
  var id = audio.next++;
  var voice = { source: source, gain: gain, ended: false };
  source.onended = function() { voice.ended = true; delete audio.voices[id]; };
  audio.voices[id] = voice;
  source.start();
  return id;
});

// The voice leaves the table before it is stopped, so cw_audio_sounding reports 0 at once instead
// of waiting for onended.
EM_JS(void, cw_audio_stop, (int id), {
  var voice = Module.cwAudio.voices[id];
  if (!voice) return;
  delete Module.cwAudio.voices[id];
  try { voice.source.stop(); } catch (e) {}
  voice.source.disconnect();
  voice.gain.disconnect();
});

EM_JS(int, cw_audio_sounding, (int id), { return Module.cwAudio.voices[id] ? 1 : 0; });

EM_JS(void, cw_audio_volume, (int id, float volume), {
  var voice = Module.cwAudio.voices[id];
  if (voice) voice.gain.gain.value = volume;
});

EM_JS(void, cw_audio_pause, (int paused), {
  var audio = Module.cwAudio;
  if (!audio) return;
  audio.paused = paused != 0;
  if (audio.paused) { audio.context.suspend(); } else { audio.context.resume(); }
});

// Resumes only while the game is not paused; otherwise a touch during a pause would bring the
// sound back.
EM_JS(void, cw_audio_unlock, (), {
  var audio = Module.cwAudio;
  if (audio && !audio.paused && audio.context.state !== 'running') audio.context.resume();
});

EM_JS(void, cw_audio_close, (), {
  if (Module.cwAudio) { Module.cwAudio.context.close(); Module.cwAudio = null; }
});
// clang-format on

std::optional<synth::Pcm> ReadWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return synth::DecodeWav(bytes);
}

}  // namespace

WebAudio::~WebAudio() {
  if (open_) cw_audio_close();
}

bool WebAudio::Open(Log& log) {
  open_ = cw_audio_open() != 0;
  if (!open_) log.Warning("audio: this browser has no Web Audio; the game plays silent");
  return open_;
}

void WebAudio::LoadClips(const std::filesystem::path& dir, Log& log) {
  if (!open_) return;
  for (const SoundRecipe& recipe : SoundRecipes()) {
    const std::string name(recipe.name);
    std::optional<synth::Pcm> pcm = ReadWav(dir / (name + ".wav"));
    if (!pcm) {
      log.Info("audio: " + name + " synthesised at start-up");
      pcm = recipe.render();
    }
    clips_[Asset(name).Id()] =
        cw_audio_clip(pcm->samples.data(), static_cast<int>(pcm->samples.size()), pcm->sampleRate);
  }
}

void WebAudio::SetPaused(bool paused) {
  if (open_) cw_audio_pause(paused ? 1 : 0);
}

void WebAudio::Unlock() { cw_audio_unlock(); }

void WebAudio::Sync(Node& root) {
  if (!open_) return;
  root.ForEachInSubtree([this](Node& node) {
    if (const AudioSource* source = node.GetAudioSource()) SyncSource(*source);
  });
}

void WebAudio::SyncSource(const AudioSource& source) {
  Playback& playback = playbacks_[&source];
  const bool sounding = playback.voice != 0 && cw_audio_sounding(playback.voice) != 0;
  // A voice that ran out was removed by its onended handler, so its old id is dropped here.
  if (!sounding) playback.voice = 0;
  // Fewer plays than seen: the part was made anew at this address.
  bool started = source.plays > playback.plays || (source.plays < playback.plays && source.plays > 0);
  // Stored before the early return, so a play counted while the source is not playing does not
  // start later. Several plays between two calls start one voice: 3 seen and 5 now gives a single
  // start.
  playback.plays = source.plays;
  if (!source.playing) {
    if (sounding) cw_audio_stop(playback.voice);
    playback.voice = 0;
    return;
  }
  const auto clip = clips_.find(source.clip.Id());
  // A clip that was not loaded becomes 0, which below means no voice rather than an error.
  const int wanted = clip == clips_.end() ? 0 : clip->second;
  // Clamped before the comparison with playback.rate, so a loop going from pitch 5 to 6 stays at 4
  // and is not restarted.
  const float rate = std::clamp(source.pitch, 0.25F, 4.0F);
  // A loop whose pitch changed (walking into a web) goes on at the new one.
  if (sounding && source.loop && (wanted != playback.clip || rate != playback.rate)) started = true;
  const float volume = std::clamp(source.volume, 0.0F, 1.0F);
  if (started) {
    if (sounding) cw_audio_stop(playback.voice);
    playback.clip = wanted;
    playback.rate = rate;
    playback.voice = wanted == 0 ? 0 : cw_audio_play(wanted, source.loop ? 1 : 0, rate, volume);
  } else if (playback.voice != 0) {
    cw_audio_volume(playback.voice, volume);
  }
}

}  // namespace cw::web
