/*
 * Renders the game's sound recipes and measures them as plain sample data, then tests the
 * synthesizer calls beneath them. The recipes are checked for length, level and clean ends, and
 * matched by clip name and loop flag against the sources that BuildAudio lays out. The synthesizer
 * tests feed small hand-made Pcm values to EncodeWav, DecodeWav and Mix, so the expected bytes and
 * samples can be worked out on paper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/Synth.h"
#include "presentation/AudioManager.h"
#include "presentation/SoundBank.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

using synth::Pcm;

TEST(SoundBankTest, EverySourceHasAnAudibleCleanClipAndTheLoopsJoinWithoutAClick) {
  const auto recipes = SoundRecipes();
  // A new recipe has to change this number and also the count of laid-out sources in the next
  // test.
  ASSERT_EQ(recipes.size(), 28U) << "26 cues and two music tracks";
  std::set<std::string_view> names;
  for (const auto& recipe : recipes) {
    SCOPED_TRACE(std::string(recipe.name));
    EXPECT_TRUE(names.insert(recipe.name).second) << "names are unique";
    const Pcm pcm = recipe.render();
    EXPECT_GT(pcm.Seconds(), 0.02);
    EXPECT_LT(pcm.Seconds(), 60.0);
    EXPECT_LE(pcm.Peak(), 1.0F) << "no clipping";
    EXPECT_GT(pcm.Rms(), 0.01F) << "audible";
    for (float s : pcm.samples) ASSERT_TRUE(std::isfinite(s));
    const float first = pcm.samples.front();
    const float last = pcm.samples.back();
    // A loop plays its last sample straight into its first, so only the step between the two
    // matters. A one-shot starts from silence and ends in it, so each end must itself be near
    // zero.
    if (recipe.loops) {
      EXPECT_LT(std::abs(first - last), 0.1F) << "the end runs into the start";
    } else {
      EXPECT_LT(std::abs(first), 0.02F);
      EXPECT_LT(std::abs(last), 0.02F);
    }
  }
  // The loop above takes a recipe's own flag as given, so these four are pinned by name: a track
  // wrongly marked as one-shot could still pass there if its ends were quiet.
  for (const char* looping : {"player_move", "ghost_move", "music_menu", "music_dungeon"}) {
    ASSERT_NE(FindSoundRecipe(looping), nullptr);
    EXPECT_TRUE(FindSoundRecipe(looping)->loops) << looping;
  }
  EXPECT_EQ(FindSoundRecipe("noSuchSound"), nullptr);
}

TEST(SoundBankTest, EveryLaidOutSourceFindsItsRecipeWithTheSameLooping) {
  Engine engine;
  BuildAudio(engine);
  auto* audio = AudioManager::Instance();
  ASSERT_NE(audio, nullptr);
  int sources = 0;
  for (const auto& child : audio->GetNode().Children()) {
    const AudioSource* source = child->GetAudioSource();
    if (source == nullptr) continue;
    ++sources;
    // The clip's name is what ties a source to its recipe, so renaming one alone fails here. The
    // loop flag is held on both sides and has to agree.
    const auto* recipe = FindSoundRecipe(source->clip.Name());
    ASSERT_NE(recipe, nullptr) << source->clip.Name();
    EXPECT_EQ(recipe->loops, source->loop) << source->clip.Name();
  }
  EXPECT_EQ(sources, 28);
}

TEST(SoundBankTest, TheSameRecipeAlwaysGivesTheSameSamples) {
  const auto* recipe = FindSoundRecipe("web_burn");
  ASSERT_NE(recipe, nullptr);
  // The two renders are compared float for float, so a recipe drawing on a clock or on random
  // state carried between calls would fail.
  EXPECT_EQ(recipe->render().samples, recipe->render().samples);
}

TEST(SynthTest, WavHeaderAndSamplesAreLittleEndian16BitMono) {
  Pcm pcm{8000, {0.0F, 1.0F, -1.0F, 2.0F}};
  const auto wav = synth::EncodeWav(pcm);
  ASSERT_EQ(wav.size(), 44U + 8U);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  // The low byte comes first: 0xFF then 0x7F gives 0xFF | (0x7F << 8) = 32767.
  auto u16 = [&](std::size_t at) { return wav[at] | (wav[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  // The RIFF size counts what follows its own field: the 44-byte header less 8 is 36, plus 8 bytes
  // of samples.
  EXPECT_EQ(u32(4), 36 + 8);
  EXPECT_EQ(u16(22), 1) << "mono";
  EXPECT_EQ(u32(24), 8000);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(u32(40), 8);
  EXPECT_EQ(u16(46), 32767);
  // Read unsigned, -32767 is 65536 - 32767 = 32769, which is 0x8001.
  EXPECT_EQ(u16(48), 0x8001) << "-1 is -32767";
  EXPECT_EQ(u16(50), 32767) << "out-of-range samples clamp";
}

// The browser reads the build's clips back itself: what EncodeWav wrote, and nothing it did not.
TEST(SynthTest, DecodeWavReadsBackWhatEncodeWavWroteAndRefusesDamagedFiles) {
  const Pcm pcm{22050, {0.0F, 0.5F, -0.25F, 1.0F, -1.0F}};
  auto wav = synth::EncodeWav(pcm);
  const auto back = synth::DecodeWav(wav);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->sampleRate, 22050);
  ASSERT_EQ(back->samples.size(), pcm.samples.size());
  // 0.5 scales to 16383.5, which no 16-bit sample can hold, so one step of 1/32767 is allowed.
  for (std::size_t i = 0; i < pcm.samples.size(); ++i) EXPECT_NEAR(back->samples[i], pcm.samples[i], 1.0 / 32767.0);

  // A chunk before the format one is stepped over (padded to an even size), as RIFF readers must.
  std::vector<std::uint8_t> withList(wav.begin(), wav.begin() + 12);
  // The declared size is 3 but four bytes follow; a reader that skipped only three would look for
  // the next chunk one byte early.
  const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  withList.insert(withList.end(), std::begin(list), std::end(list));
  withList.insert(withList.end(), wav.begin() + 12, wav.end());
  ASSERT_TRUE(synth::DecodeWav(withList).has_value());
  EXPECT_EQ(synth::DecodeWav(withList)->samples.size(), pcm.samples.size());

  std::vector<std::uint8_t> cut(wav.begin(), wav.end() - 3);  // the data chunk says more than there is
  std::vector<std::uint8_t> notWave = wav;
  // Offset 8 begins the WAVE tag and offset 34 holds the bits per sample, as the header test reads
  // them.
  notWave[8] = 'X';
  std::vector<std::uint8_t> eightBit = wav;
  eightBit[34] = 8;
  for (const auto& bad : {cut, notWave, eightBit, std::vector<std::uint8_t>(10, 0)}) {
    EXPECT_FALSE(synth::DecodeWav(bad).has_value());
  }
}

TEST(SynthTest, MixWrapsThePartPastTheEndToTheStart) {
  Pcm loop{10, std::vector<float>(10, 0.0F)};
  const Pcm tail{10, std::vector<float>(4, 1.0F)};
  // At 10 samples a second 0.8 s is index 8, so the four samples land on 8, 9, 0 and 1, halved by
  // the gain.
  synth::Mix(loop, tail, 0.8, 0.5, true);
  EXPECT_EQ(loop.samples.size(), 10U);
  EXPECT_FLOAT_EQ(loop.samples[8], 0.5F);
  EXPECT_FLOAT_EQ(loop.samples[9], 0.5F);
  EXPECT_FLOAT_EQ(loop.samples[0], 0.5F);
  EXPECT_FLOAT_EQ(loop.samples[1], 0.5F);
  EXPECT_FLOAT_EQ(loop.samples[2], 0.0F);
  Pcm grow{10, {}};
  // 0.5 s is index 5, and four samples from there end at 9.
  synth::Mix(grow, tail, 0.5);
  EXPECT_EQ(grow.samples.size(), 9U) << "without wrap the target grows";
}

}  // namespace
}  // namespace cw
