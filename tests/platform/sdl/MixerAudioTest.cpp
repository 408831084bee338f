/*
 * Plays the game's sound cues through a real mixer on SDL's dummy driver and reads back what is
 * sounding. AudioManager changes the audio sources in the node tree, Sync carries their state over
 * to the mixer, and PlayingVolume or PlayingLength then reports on one source. A reading therefore
 * needs a Sync after the last change, which the helpers do themselves. A separate test opens a
 * driver that does not exist and expects silence and a log line.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "platform/sdl/MixerAudio.h"
#include "presentation/AudioManager.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

// The dummy driver stands in for a sound card: it consumes samples in real
// time, so what the mixer plays can be asked of it.
class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.log.SetCapture(true);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
    // open mixer or an AudioManager.
    ASSERT_TRUE(mixer.Open(engine.log, {"dummy"}));
    mixer.LoadClips("/nonexistent", engine.log);  // every clip synthesised in memory
    BuildAudio(engine);
    audio = AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
  }
  std::optional<int> Volume(const Ref<Node>& source) {
    mixer.Sync(audio->GetNode());
    // An empty result means the source is not playing, which differs from playing at volume 0.
    return mixer.PlayingVolume(*source->GetAudioSource());
  }

  Engine engine;
  MixerAudio mixer;
  AudioManager* audio = nullptr;
};

TEST_F(MixerAudioTest, CuesPlayAtTheirVolumeAndLoopsStopWhenTheCoreStopsThem) {
  audio->SetSoundLevel(0.5F);
  AudioManager::PlayPikeTrap();
  // SDL_mixer's full volume is 128, so level 0.5 gives 64.
  EXPECT_EQ(Volume(audio->pikeTrap), 64);
  EXPECT_EQ(Volume(audio->webTrap), std::nullopt) << "a cue never played stays silent";

  AudioManager::PlayPlayerMove(true);
  EXPECT_EQ(Volume(audio->playerMove), 64);
  SDL_Delay(600);  // longer than one pass of the walking loop
  EXPECT_EQ(Volume(audio->playerMove), 64) << "still looping";
  AudioManager::PlayPlayerMove(false);
  EXPECT_EQ(Volume(audio->playerMove), std::nullopt);

  audio->SetSoundLevel(1.0F);
  AudioManager::PlayPikeTrap();
  EXPECT_EQ(Volume(audio->pikeTrap), 128) << "a new play restarts at the new level";
}

TEST_F(MixerAudioTest, WalkingInAWebSoundsAtHalfPitchAndBackAfter) {
  AudioManager::PlayPlayerMove(true);
  const auto length = [&] {
    mixer.Sync(audio->GetNode());
    // A silent source counts as length 0, which the check on the normal length below turns into a
    // failure.
    return mixer.PlayingLength(*audio->playerMove->GetAudioSource()).value_or(0);
  };
  const std::uint32_t normal = length();
  ASSERT_GT(normal, 0U);
  AudioManager::SetPlayerMovePitch(0.5F);
  const std::uint32_t slow = length();
  EXPECT_NEAR(static_cast<double>(slow), 2.0 * normal, 8.0) << "an octave down, twice as long";
  EXPECT_EQ(Volume(audio->playerMove), 128) << "the loop goes on at the new pitch";
  AudioManager::SetPlayerMovePitch(1.0F);
  EXPECT_EQ(length(), normal);
}

TEST(MixerAudioOpenTest, NoUsableDriverMeansSilenceNotACrash) {
  Engine engine;
  engine.log.SetCapture(true);
  {
    MixerAudio mixer;
    EXPECT_FALSE(mixer.Open(engine.log, {"no-such-driver"}));
    mixer.LoadClips("/nonexistent", engine.log);
    BuildAudio(engine);
    AudioManager::PlayPikeTrap();
    mixer.Sync(AudioManager::Instance()->GetNode());
    EXPECT_EQ(mixer.PlayingVolume(*AudioManager::Instance()->pikeTrap->GetAudioSource()), std::nullopt);
  }
  bool logged = false;
  // The |= keeps an earlier match when later lines do not contain the phrase.
  for (const auto& line : engine.log.Lines()) logged |= line.text.find("runs silent") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace cw
