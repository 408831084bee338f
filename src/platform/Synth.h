#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cw::synth {

// Mono float samples in -1..1. Every clip of the game is made from these at
// build or start time, so nothing recorded ships with it.
struct Pcm {
  int sampleRate = 44100;
  std::vector<float> samples;

  double Seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
  float Peak() const;
  float Rms() const;
};

enum class Wave : std::uint8_t { Sine, Triangle, Square, Saw, Noise };

// One voice: a wave whose pitch glides from `hz` to `toHz` (exponentially),
// shaped by an attack/decay/sustain/release envelope and an optional
// one-pole low-pass. Durations are in seconds; release follows `length`.
struct Voice {
  Wave wave = Wave::Sine;
  double hz = 440.0;
  double toHz = 0.0;  // 0: no glide
  double length = 0.2;
  double attack = 0.005;
  double decay = 0.05;
  double sustain = 0.7;
  double release = 0.05;
  double gain = 0.5;
  double lowpassHz = 0.0;     // 0: no filter
  double vibratoHz = 0.0;     // pitch wobble rate
  double vibratoDepth = 0.0;  // in semitones
  std::uint32_t noiseSeed = 1;
};

Pcm Render(const Voice& voice, int sampleRate = 44100);

// Adds `clip` into `into` from `atSeconds`, growing it as needed. With `wrap`
// the part past the end goes round to the start, which keeps loops seamless.
void Mix(Pcm& into, const Pcm& clip, double atSeconds, double gain = 1.0, bool wrap = false);
// Scales so the peak is `peak` (nothing for silence).
void Normalize(Pcm& pcm, float peak);
// Short linear fades at both ends so a clip never clicks.
void FadeEdges(Pcm& pcm, double seconds);

double NoteHz(int midiNote);

// 16-bit PCM mono RIFF/WAVE, the format SDL2_mixer reads without codecs.
std::vector<std::uint8_t> EncodeWav(const Pcm& pcm);
bool WriteWav(const std::filesystem::path& path, const Pcm& pcm, std::string* error);
// Reads 16-bit PCM RIFF/WAVE back (channels mixed to one); nothing when the bytes are not that.
std::optional<Pcm> DecodeWav(const std::vector<std::uint8_t>& bytes);

}  // namespace cw::synth
