/*
 * Turns a Voice into mono float samples, layers clips over each other and converts the result to
 * and from WAV bytes. Render works out pitch, wave, filter and envelope afresh for each sample;
 * Mix then sums finished clips into a longer one. Sums can pass 1 in magnitude and EncodeWav clips
 * there, so Normalize belongs after the last Mix and before encoding. No state outlives a call:
 * the noise generator's state is local to Render, so equal voices at equal rates give equal
 * samples.
 */
#include "platform/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace cw::synth {

float Pcm::Peak() const {
  float peak = 0.0F;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

float Pcm::Rms() const {
  if (samples.empty()) return 0.0F;
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

namespace {

// Its own generator: making sounds must never move the game's shared random sequence.
std::uint32_t XorShift(std::uint32_t& state) {
  state ^= state << 13U;
  state ^= state >> 17U;
  state ^= state << 5U;
  return state;
}

// Loudness factor at time t, before gain. With the default voice, t = 0.03 is halfway down the
// decay and gives 0.85; t = 0.225 is halfway through the release and gives 0.35.
double Envelope(const Voice& v, double t) {
  if (t < v.attack) return v.attack > 0.0 ? t / v.attack : 1.0;
  if (t < v.attack + v.decay) return 1.0 - (1.0 - v.sustain) * (t - v.attack) / v.decay;
  if (t < v.length) return v.sustain;
  const double r = t - v.length;
  return r < v.release ? v.sustain * (1.0 - r / v.release) : 0.0;
}

// Expects phase in 0..1, counted in cycles rather than radians. Only Noise ignores it and advances
// the generator instead.
double Oscillator(Wave wave, double phase, std::uint32_t& noise) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(2.0 * std::numbers::pi * phase);
    case Wave::Triangle:
      // Starts at the top: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
      return 4.0 * std::abs(phase - 0.5) - 1.0;
    case Wave::Square:
      return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Saw:
      return 2.0 * phase - 1.0;
    case Wave::Noise:
      // Dividing by half the largest 32-bit value maps the generator's output onto -1..1.
      return static_cast<double>(XorShift(noise)) / 2147483647.5 - 1.0;
  }
  return 0.0;
}

}  // namespace

Pcm Render(const Voice& v, int sampleRate) {
  Pcm pcm{sampleRate, {}};
  const double total = std::max(0.0, v.length) + std::max(0.0, v.release);
  const auto count = static_cast<std::size_t>(total * sampleRate);
  pcm.samples.resize(count);
  // Xorshift never leaves zero, so a zero seed would give a constant instead of noise.
  std::uint32_t noise = v.noiseSeed == 0 ? 1 : v.noiseSeed;
  const double dt = 1.0 / sampleRate;
  // Share of the gap to the raw wave that the filter closes per sample: about 0.13 for 1000 Hz at
  // 44100. With 1 the raw wave passes unchanged.
  const double alpha = v.lowpassHz > 0.0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * v.lowpassHz * dt) : 1.0;
  double phase = 0.0;
  double filtered = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) * dt;
    double hz = v.hz;
    // Equal times give equal pitch ratios: 440 to 880 passes 622 at the midpoint, not 660. The
    // glide spans the release too.
    if (v.toHz > 0.0 && total > 0.0) hz = v.hz * std::pow(v.toHz / v.hz, t / total);
    if (v.vibratoDepth > 0.0)
      hz *= std::pow(2.0, v.vibratoDepth / 12.0 * std::sin(2.0 * std::numbers::pi * v.vibratoHz * t));
    const double raw = Oscillator(v.wave, phase, noise);
    // Phase is accumulated, not computed as hz * t, so a changing pitch bends the wave without
    // jumps.
    phase += hz * dt;
    // Dropping whole cycles keeps phase in the range Oscillator needs.
    phase -= std::floor(phase);
    filtered += alpha * (raw - filtered);
    pcm.samples[i] = static_cast<float>(filtered * Envelope(v, t) * v.gain);
  }
  return pcm;
}

// Samples are added one for one without resampling, so both clips need the same rate.
void Mix(Pcm& into, const Pcm& clip, double atSeconds, double gain, bool wrap) {
  if (clip.samples.empty()) return;
  const auto start = static_cast<std::size_t>(std::max(0.0, atSeconds) * into.sampleRate);
  // An empty loop has nowhere to wrap to, and the modulo below would divide by zero.
  if (wrap && into.samples.empty()) return;
  if (!wrap && into.samples.size() < start + clip.samples.size()) into.samples.resize(start + clip.samples.size());
  const std::size_t size = into.samples.size();
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    // Wrapping a 4-sample clip at 8 into 10 samples fills 8, 9, 0 and 1. Without wrap the resize
    // has made room, so the modulo changes nothing.
    into.samples[(start + i) % size] += static_cast<float>(clip.samples[i] * gain);
  }
}

void Normalize(Pcm& pcm, float peak) {
  const float current = pcm.Peak();
  if (current <= 0.0F) return;
  const float scale = peak / current;
  for (float& s : pcm.samples) s *= scale;
}

void FadeEdges(Pcm& pcm, double seconds) {
  // Capping at half the clip keeps the two fades from overlapping.
  const auto n = std::min(pcm.samples.size() / 2, static_cast<std::size_t>(seconds * pcm.sampleRate));
  for (std::size_t i = 0; i < n; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(n);
    pcm.samples[i] *= k;
    pcm.samples[pcm.samples.size() - 1 - i] *= k;
  }
}

// Note 69 is 440 Hz and 12 notes make an octave, so 57 gives 220.
double NoteHz(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFFU));
  out.push_back(static_cast<std::uint8_t>((v >> 8U) & 0xFFU));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFU);
  Put16(out, v >> 16U);
}
// Byte by byte: GCC 12 misreads a range insert into the reserved, empty vector as an overflow.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
}  // namespace

std::vector<std::uint8_t> EncodeWav(const Pcm& pcm) {
  const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
  const auto rate = static_cast<std::uint32_t>(pcm.sampleRate);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // RIFF counts the bytes after this field: the 44-byte header less its first 8, plus the samples.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, rate);
  Put32(out, rate * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (float s : pcm.samples) {
    // Clamping comes first because a louder sample would not fit 16 bits.
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0F, 1.0F) * 32767.0F));
    Put16(out, static_cast<std::uint16_t>(v));
  }
  return out;
}

bool WriteWav(const std::filesystem::path& path, const Pcm& pcm, std::string* error) {
  const auto bytes = EncodeWav(pcm);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    if (error != nullptr) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Walks the chunks, skipping unknown ones, and returns at the first data chunk, which must follow
// the format chunk.
std::optional<Pcm> DecodeWav(const std::vector<std::uint8_t>& bytes) {
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8U)); };
  const auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16U); };
  const auto tag = [&](std::size_t at, const char* name) { return std::memcmp(&bytes[at], name, 4) == 0; };
  if (bytes.size() < 12 || !tag(0, "RIFF") || !tag(8, "WAVE")) return std::nullopt;
  std::uint32_t channels = 0;
  Pcm pcm;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = u32(at + 4);
    const std::size_t body = at + 8;
    // Comparing with the bytes left keeps every later read of this chunk inside the buffer.
    if (size > bytes.size() - body) return std::nullopt;
    if (tag(at, "fmt ")) {
      if (size < 16 || u16(body) != 1 || u16(body + 14) != 16) return std::nullopt;  // 16-bit PCM only
      channels = u16(body + 2);
      pcm.sampleRate = static_cast<int>(u32(body + 4));
      if (channels == 0 || pcm.sampleRate <= 0) return std::nullopt;
    } else if (tag(at, "data")) {
      if (channels == 0) return std::nullopt;
      // An incomplete last frame is dropped: 7 bytes of stereo hold one frame.
      const std::size_t frames = size / 2 / channels;
      pcm.samples.resize(frames);
      for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0.0F;
        for (std::uint32_t c = 0; c < channels; ++c) {
          sum += static_cast<float>(static_cast<std::int16_t>(u16(body + (f * channels + c) * 2))) / 32767.0F;
        }
        pcm.samples[f] = sum / static_cast<float>(channels);
      }
      return pcm;
    }
    at = body + size + (size & 1U);  // chunks are padded to even sizes
  }
  return std::nullopt;
}

}  // namespace cw::synth
