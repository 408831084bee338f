/*
 * Synthesises the game's sounds in code: a table pairs clip names with functions that return their
 * samples. Small builders set up Voices, Render turns those into Pcm, and Mix lays the results
 * into one buffer at start times in seconds. One-shot cues end in Finish; loops fix their length
 * first, mix with wrapping on and only normalise. Nothing is rendered until a caller runs a
 * recipe's function, and noise takes fixed seeds so that repeated renders match.
 */
#include "presentation/SoundBank.h"

#include <array>
#include <cmath>
#include <numbers>

namespace cw {

using synth::Mix;
using synth::NoteHz;
using synth::Pcm;
using synth::Render;
using synth::Voice;
using synth::Wave;

namespace {

// One-shot cues peak above the music, 0.8 against 0.6, so they stand out over it.
constexpr float kCuePeak = 0.8F;
constexpr float kMusicPeak = 0.6F;

// The last step of a one-shot cue. The fade comes first so that the peak is measured on the faded
// samples. Loops must not pass through here: faded ends would leave a dip at the seam on every
// repeat.
Pcm Finish(Pcm pcm, float peak = kCuePeak) {
  synth::FadeEdges(pcm, 0.003);
  synth::Normalize(pcm, peak);
  return pcm;
}

Voice Tone(Wave wave, double hz, double length, double gain = 0.5) {
  Voice v;
  v.wave = wave;
  v.hz = hz;
  v.length = length;
  v.gain = gain;
  return v;
}

// Decay and release scale with the length: 0.25 s gives 0.15 s and 0.125 s. Sounds that overlap
// should take different seeds, or they share the same noise.
Voice Hiss(double length, double lowpassHz, std::uint32_t seed, double gain = 0.5) {
  Voice v = Tone(Wave::Noise, 1.0, length, gain);
  v.lowpassHz = lowpassHz;
  v.noiseSeed = seed;
  v.attack = 0.002;
  v.decay = length * 0.6;
  v.sustain = 0.2;
  v.release = length * 0.5;
  return v;
}

// Notes one after another, `step` seconds apart.
Pcm Arpeggio(Wave wave, std::initializer_list<int> notes, double step, double noteLength, double gain = 0.4) {
  // Starts empty and grows with each note. Notes longer than the step overlap: in PlayerLose, 0.3
  // s notes every 0.22 s ring into each other.
  Pcm out;
  double at = 0.0;
  for (int n : notes) {
    Voice v = Tone(wave, NoteHz(n), noteLength, gain);
    v.release = noteLength;
    v.lowpassHz = 4000.0;
    Mix(out, Render(v), at);
    at += step;
  }
  return out;
}

// The pitch drops an octave, 1200 to 600 Hz for ButtonClick, and a sustain of zero lets the click
// die away instead of holding a tone.
Pcm Click(double hz, double length) {
  Voice v = Tone(Wave::Square, hz, length, 0.4);
  v.toHz = hz * 0.5;
  v.decay = length;
  v.sustain = 0.0;
  v.release = 0.01;
  v.lowpassHz = 3000.0;
  return Render(v);
}

// A sine falling to 40% of its pitch (110 Hz ends at 44) gives the weight; a noise burst half as
// long, at the same start, gives the impact.
Pcm Thud(double hz, double length, std::uint32_t seed) {
  Voice body = Tone(Wave::Sine, hz, length, 0.8);
  body.toHz = hz * 0.4;
  body.decay = length;
  body.sustain = 0.0;
  body.release = 0.05;
  Pcm out = Render(body);
  Mix(out, Render(Hiss(length * 0.5, 1500.0, seed, 0.5)), 0.0);
  return out;
}

Pcm Whoosh(double length, double fromHz, double toHz, std::uint32_t seed) {
  Pcm out;
  // A swept band: low-passed noise at a cutoff that moves, done in slices
  // whose gains rise and fall.
  constexpr int kSlices = 12;
  for (int i = 0; i < kSlices; ++i) {
    Voice slice = Hiss(length / kSlices, 0.0, seed, 0.6);
    slice.attack = 0.01;
    slice.decay = 0.0;
    slice.sustain = 1.0;
    slice.release = 0.02;
    // With one seed for all slices the same short burst would repeat twelve times and could be
    // heard as a flutter.
    slice.noiseSeed = seed + static_cast<std::uint32_t>(i) * 7919U;
    const double t = static_cast<double>(i) / (kSlices - 1);
    // Moves by equal ratios, not equal steps, as pitch is heard: halfway from 400 to 1600 Hz is
    // 800, not 1000. Both ends must be above zero.
    slice.lowpassHz = fromHz * std::pow(toHz / fromHz, t);
    // The sine covers 0.1 to 0.9 of a half turn, so the gain starts near 0.19, swells to almost
    // 0.6 and ends near 0.19, without silent slices at the ends.
    slice.gain = 0.6 * std::sin(std::numbers::pi * (0.1 + 0.8 * t));
    Mix(out, Render(slice), i * length / kSlices);
  }
  return out;
}

// --- cues ---------------------------------------------------------------

Pcm PlayerMove() {
  // One loop of two footsteps, soft and low; the loop is the walk.
  Pcm out;
  // The length is set before mixing because wrapping needs to know where the loop ends. The steps,
  // at 0.02 and 0.27 s, lie half a loop apart, so the gait stays even across the seam.
  out.samples.resize(static_cast<std::size_t>(0.5 * out.sampleRate));
  Mix(out, Thud(110.0, 0.07, 11), 0.02, 0.8, true);
  Mix(out, Thud(95.0, 0.07, 12), 0.27, 0.7, true);
  synth::Normalize(out, 0.7F);
  return out;
}

Pcm PlayerHitTheWall() {
  Pcm out = Thud(70.0, 0.18, 21);
  Mix(out, Render(Hiss(0.25, 600.0, 22, 0.3)), 0.03);
  return Finish(out);
}

Pcm DragonWokeUp() {
  Voice growl = Tone(Wave::Saw, 55.0, 0.9, 0.6);
  growl.toHz = 90.0;
  growl.attack = 0.15;
  growl.release = 0.4;
  growl.lowpassHz = 700.0;
  growl.vibratoHz = 9.0;
  growl.vibratoDepth = 0.8;
  Pcm out = Render(growl);
  Mix(out, Whoosh(1.0, 300.0, 2500.0, 31), 0.1, 0.5);
  return Finish(out);
}

Pcm DragonMove() {
  // The ghost's flight: a slow airy loop.
  Pcm out;
  out.samples.resize(static_cast<std::size_t>(1.2 * out.sampleRate));
  // The first sweep opens from 400 to 1600 Hz and the second closes back to 400, so the cutoff
  // matches where the loop ends and starts again.
  Mix(out, Whoosh(0.6, 400.0, 1600.0, 41), 0.0, 1.0, true);
  Mix(out, Whoosh(0.6, 1600.0, 400.0, 42), 0.6, 1.0, true);
  synth::Normalize(out, 0.6F);
  return out;
}

Pcm DragonAtack() {
  Voice roar = Tone(Wave::Saw, 120.0, 0.35, 0.7);
  roar.toHz = 50.0;
  roar.lowpassHz = 1200.0;
  roar.vibratoHz = 25.0;
  roar.vibratoDepth = 1.5;
  roar.release = 0.2;
  Pcm out = Render(roar);
  Mix(out, Whoosh(0.3, 3000.0, 500.0, 51), 0.0, 0.7);
  return Finish(out);
}

Pcm PlayerDie() {
  Voice fall = Tone(Wave::Triangle, NoteHz(67), 0.8, 0.6);
  fall.toHz = NoteHz(43);
  fall.release = 0.4;
  Pcm out = Render(fall);
  // Lands at 0.75 s, just before the 0.8 s fall of two octaves is over, so no gap parts them.
  Mix(out, Thud(60.0, 0.3, 61), 0.75, 0.8);
  return Finish(out);
}

Pcm PlayerLose() { return Finish(Arpeggio(Wave::Triangle, {64, 63, 62, 58}, 0.22, 0.3)); }
Pcm PlayerWin() { return Finish(Arpeggio(Wave::Square, {60, 64, 67, 72, 76, 79, 84}, 0.09, 0.25, 0.3)); }
Pcm AllLose() { return Finish(Arpeggio(Wave::Saw, {57, 53, 50, 45}, 0.35, 0.45, 0.3)); }

Pcm PlayersFight() {
  Pcm out;
  for (int i = 0; i < 3; ++i) {
    // Three blows 0.12 s apart, each higher: 900, 1070 and 1240 Hz. Tone and noise share a start
    // time so that they fuse into one hit.
    Voice clang = Tone(Wave::Square, 900.0 + 170.0 * i, 0.05, 0.4);
    clang.decay = 0.15;
    clang.sustain = 0.0;
    clang.release = 0.1;
    clang.lowpassHz = 5000.0;
    Mix(out, Render(clang), 0.12 * i);
    Mix(out, Render(Hiss(0.08, 6000.0, 71U + static_cast<std::uint32_t>(i), 0.4)), 0.12 * i);
  }
  return Finish(out);
}

Pcm PickUpTreasure() { return Finish(Arpeggio(Wave::Sine, {84, 88, 91, 96}, 0.06, 0.2)); }

Pcm WebTrap() {
  Pcm out;
  for (int i = 0; i < 5; ++i) {
    // Both ends of the glide shrink together, from 300 to 200 Hz down to 180 to 120 Hz, so each
    // twang falls by the same interval.
    Voice twang = Tone(Wave::Triangle, 300.0 - 30.0 * i, 0.04, 0.5);
    twang.toHz = 200.0 - 20.0 * i;
    twang.decay = 0.1;
    twang.sustain = 0.1;
    twang.release = 0.1;
    Mix(out, Render(twang), 0.05 * i);
  }
  return Finish(out);
}

Pcm PikeTrap() {
  Pcm out = Render(Hiss(0.05, 8000.0, 81, 0.6));
  Voice ring = Tone(Wave::Square, 1400.0, 0.02, 0.4);
  ring.decay = 0.2;
  ring.sustain = 0.0;
  ring.release = 0.2;
  ring.lowpassHz = 6000.0;
  Mix(out, Render(ring), 0.02);
  Mix(out, Thud(140.0, 0.1, 82), 0.0, 0.6);
  return Finish(out);
}

Pcm TeleportTrap() {
  Voice rise = Tone(Wave::Sine, 200.0, 0.6, 0.5);
  rise.toHz = 1800.0;
  rise.vibratoHz = 14.0;
  rise.vibratoDepth = 1.0;
  rise.release = 0.2;
  Pcm out = Render(rise);
  Mix(out, Arpeggio(Wave::Sine, {79, 86, 91}, 0.1, 0.2, 0.3), 0.45);
  return Finish(out);
}

Pcm PoisonTrap() {
  Pcm out = Render(Hiss(0.12, 5000.0, 91, 0.7));
  Mix(out, Whoosh(0.25, 2000.0, 6000.0, 92), 0.0, 0.5);
  return Finish(out);
}

Pcm PoisonDamage() {
  Voice sick = Tone(Wave::Saw, NoteHz(50), 0.3, 0.5);
  sick.toHz = NoteHz(46);
  sick.lowpassHz = 900.0;
  sick.vibratoHz = 6.0;
  sick.vibratoDepth = 0.7;
  sick.release = 0.15;
  return Finish(Render(sick));
}

Pcm UsePotionBonus() {
  Pcm out;
  for (int i = 0; i < 6; ++i) {
    // The remainder runs 0, 3, 1, 4, 2, 0, so the bubbles start at 400, 670, 490, 760, 580 and 400
    // Hz: scattered to the ear, yet the same on every render.
    Voice bubble = Tone(Wave::Sine, 400.0 + 90.0 * ((i * 3) % 5), 0.03, 0.5);
    bubble.toHz = bubble.hz * 1.8;
    bubble.release = 0.03;
    Mix(out, Render(bubble), 0.07 * i);
  }
  Mix(out, Arpeggio(Wave::Sine, {72, 76, 79}, 0.07, 0.2, 0.3), 0.4);
  return Finish(out);
}

Pcm UseTorch() {
  Pcm out = Whoosh(0.35, 500.0, 3000.0, 101);
  Pcm crackle;
  // The clicks start between 0.3 and 0.58 s, so the crackle sets in before the 0.35 s whoosh ends
  // and carries on after it.
  for (int i = 0; i < 8; ++i) Mix(crackle, Click(2000.0 + 300.0 * (i % 3), 0.01), 0.3 + 0.04 * i, 0.5);
  Mix(out, crackle, 0.0);
  return Finish(out);
}

Pcm UseScroll() {
  Pcm out = Whoosh(0.3, 2500.0, 5000.0, 111);
  Mix(out, Arpeggio(Wave::Triangle, {76, 81, 88}, 0.08, 0.3, 0.3), 0.15);
  return Finish(out);
}

Pcm ButtonClick() { return Finish(Click(1200.0, 0.03)); }

Pcm PlayButtonClick() {
  Pcm out = Click(900.0, 0.04);
  Mix(out, Arpeggio(Wave::Square, {67, 74}, 0.07, 0.12, 0.3), 0.02);
  return Finish(out);
}

Pcm BarbarianAbility() {
  Voice shout = Tone(Wave::Saw, NoteHz(45), 0.35, 0.6);
  shout.toHz = NoteHz(52);
  shout.lowpassHz = 1400.0;
  shout.vibratoHz = 8.0;
  shout.vibratoDepth = 0.5;
  Pcm out = Render(shout);
  Mix(out, Thud(80.0, 0.25, 121), 0.3);
  return Finish(out);
}

Pcm KnightAbility() {
  Pcm out;
  for (int n : {74, 81}) {
    Voice bell = Tone(Wave::Triangle, NoteHz(n), 0.02, 0.5);
    bell.decay = 0.6;
    bell.sustain = 0.0;
    bell.release = 0.3;
    Mix(out, Render(bell), n == 74 ? 0.0 : 0.12);
  }
  return Finish(out);
}

Pcm MageAbility() {
  Voice shimmer = Tone(Wave::Sine, NoteHz(84), 0.6, 0.4);
  shimmer.vibratoHz = 18.0;
  shimmer.vibratoDepth = 0.6;
  shimmer.attack = 0.1;
  shimmer.release = 0.3;
  Pcm out = Render(shimmer);
  // The run passes through the shimmer's own note, 84, which ties the two together.
  Mix(out, Arpeggio(Wave::Sine, {72, 79, 84, 91}, 0.07, 0.3, 0.3), 0.0);
  return Finish(out);
}

Pcm RangerAbility() {
  Voice twang = Tone(Wave::Triangle, 220.0, 0.03, 0.6);
  twang.toHz = 180.0;
  twang.decay = 0.2;
  twang.sustain = 0.0;
  twang.release = 0.1;
  Pcm out = Render(twang);
  Mix(out, Whoosh(0.25, 4000.0, 1500.0, 131), 0.03, 0.6);
  return Finish(out);
}

Pcm ThiefAbility() {
  Pcm out = Whoosh(0.18, 1000.0, 6000.0, 141);
  Mix(out, Arpeggio(Wave::Square, {83, 79}, 0.06, 0.08, 0.25), 0.12);
  return Finish(out);
}

// --- music --------------------------------------------------------------

struct Track {
  // Sets the loop's length with the bars: at 96 bpm, eight bars of four beats last 8 * 4 * 60 / 96
  // = 20 seconds.
  double bpm;
  std::vector<std::array<int, 3>> chords;  // one per bar, root position
  int beatsPerBar;
  bool percussion;
  double arpGain;
};

// A looping piece: bass on the beats, a soft pad on each bar's chord and an
// arpeggio through it; the tail of the last bar wraps into the first.
Pcm RenderTrack(const Track& track) {
  const double beat = 60.0 / track.bpm;
  const double bar = beat * track.beatsPerBar;
  Pcm out;
  out.samples.resize(static_cast<std::size_t>(bar * static_cast<double>(track.chords.size()) * out.sampleRate));
  for (std::size_t b = 0; b < track.chords.size(); ++b) {
    const auto& chord = track.chords[b];
    const double barStart = bar * static_cast<double>(b);
    for (int note : chord) {
      Voice pad = Tone(Wave::Saw, NoteHz(note), bar * 0.9, 0.12);
      pad.attack = bar * 0.25;
      pad.decay = 0.0;
      pad.sustain = 1.0;
      pad.release = bar * 0.3;
      pad.lowpassHz = 900.0;
      pad.vibratoHz = 4.0;
      pad.vibratoDepth = 0.05;
      Mix(out, Render(pad), barStart, 1.0, true);
    }
    for (int k = 0; k < track.beatsPerBar; ++k) {
      // The bass takes the chord's first note an octave down, so reordering a chord's notes
      // changes the bass line.
      Voice bass = Tone(Wave::Triangle, NoteHz(chord[0] - 12), beat * 0.7, 0.35);
      bass.decay = beat * 0.5;
      bass.sustain = 0.4;
      bass.release = beat * 0.2;
      Mix(out, Render(bass), barStart + beat * k, 1.0, true);
      if (track.percussion) {
        // Even beats tick dull, odd ones bright. Up to eight beats a bar, each beat gets its own
        // seed: b = 2, k = 3 gives 1000 + 16 + 3 = 1019.
        Voice tick = Hiss(0.05, k % 2 == 0 ? 900.0 : 4000.0, static_cast<std::uint32_t>(1000 + b * 8 + k), 0.15);
        Mix(out, Render(tick), barStart + beat * k, 1.0, true);
      }
    }
    const std::array<int, 4> pattern{0, 1, 2, 1};
    for (int k = 0; k < track.beatsPerBar * 2; ++k) {
      // Up and back through the chord, an octave higher: {60, 64, 67} plays 72, 76, 79, 76, twice
      // in a bar of four beats.
      const int note = chord[pattern[static_cast<std::size_t>(k) % 4]] + 12;
      Voice arp = Tone(Wave::Sine, NoteHz(note), beat * 0.3, track.arpGain);
      arp.decay = beat * 0.3;
      arp.sustain = 0.3;
      arp.release = beat * 0.5;
      Mix(out, Render(arp), barStart + beat * 0.5 * k, 1.0, true);
    }
  }
  // Comes after the last Mix, since the overlapping voices together decide the peak.
  synth::Normalize(out, kMusicPeak);
  return out;
}

Pcm MenuBackground() {
  // Warm and unhurried: C, A minor, F, G.
  return RenderTrack(
      {96.0,
       {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}},
       4,
       false,
       0.18});
}

Pcm GameBackground() {
  // Low and uneasy: D minor, B flat, G minor, A.
  return RenderTrack(
      {72.0,
       {{50, 53, 57}, {46, 50, 53}, {43, 46, 50}, {45, 49, 52}, {50, 53, 57}, {46, 50, 53}, {43, 46, 50}, {45, 49, 52}},
       4,
       true,
       0.1});
}

// The loops flag must agree with the function: the four marked true are the ones that fix their
// length and wrap their tails. Names are lookup keys, so keep them unique; the search stops at the
// first match.
constexpr std::array kRecipes{
    SoundRecipe{"player_move", true, PlayerMove},
    SoundRecipe{"hit_wall", false, PlayerHitTheWall},
    SoundRecipe{"ghost_wake", false, DragonWokeUp},
    SoundRecipe{"ghost_move", true, DragonMove},
    SoundRecipe{"ghost_attack", false, DragonAtack},
    SoundRecipe{"player_die", false, PlayerDie},
    SoundRecipe{"player_lose", false, PlayerLose},
    SoundRecipe{"player_win", false, PlayerWin},
    SoundRecipe{"all_lose", false, AllLose},
    SoundRecipe{"fight", false, PlayersFight},
    SoundRecipe{"pick_up", false, PickUpTreasure},
    SoundRecipe{"web_burn", false, WebTrap},
    SoundRecipe{"pikes", false, PikeTrap},
    SoundRecipe{"portal", false, TeleportTrap},
    SoundRecipe{"darts", false, PoisonTrap},
    SoundRecipe{"poison", false, PoisonDamage},
    SoundRecipe{"potion", false, UsePotionBonus},
    SoundRecipe{"torch", false, UseTorch},
    SoundRecipe{"scroll", false, UseScroll},
    SoundRecipe{"click", false, ButtonClick},
    SoundRecipe{"play_click", false, PlayButtonClick},
    SoundRecipe{"regenerate", false, BarbarianAbility},
    SoundRecipe{"block", false, KnightAbility},
    SoundRecipe{"clairvoyance", false, MageAbility},
    SoundRecipe{"ranger", false, RangerAbility},
    SoundRecipe{"sense", false, ThiefAbility},
    SoundRecipe{"music_menu", true, MenuBackground},
    SoundRecipe{"music_dungeon", true, GameBackground},
};

}  // namespace

// The table has static storage, so this span and the pointers from FindSoundRecipe stay valid
// while the program runs.
std::span<const SoundRecipe> SoundRecipes() { return kRecipes; }

const SoundRecipe* FindSoundRecipe(std::string_view name) {
  for (const auto& recipe : kRecipes) {
    if (recipe.name == name) return &recipe;
  }
  return nullptr;
}

}  // namespace cw
