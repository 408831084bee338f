/*
 * Checks the audio cues, the switch between music tracks and the delayed ambient sounds, each test
 * on its own engine. The fixture builds the audio first and only then fetches the instance. Tests
 * act through the static cues and the level setters, then read play counts, volumes and playing
 * flags from the source nodes.
 */
#include <gtest/gtest.h>

#include "presentation/AudioManager.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildAudio(engine);
    audio = AudioManager::Instance();
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with a
    // null instance.
    ASSERT_NE(audio, nullptr);
  }
  AudioSource& Source(const Ref<Node>& node) { return *node->GetAudioSource(); }

  Engine engine;
  AudioManager* audio = nullptr;
};

TEST_F(AudioTest, CuesPlayTheirSourceAtTheSoundLevelAndNotAtAllWhenSilent) {
  audio->SetSoundLevel(0.5F);
  AudioManager::PlayPikeTrap();
  AudioManager::PlayPikeTrap();
  EXPECT_EQ(Source(audio->pikeTrap).plays, 2) << "from the start each time";
  EXPECT_FLOAT_EQ(Source(audio->pikeTrap).volume, 0.5F);
  AudioManager::PlayPlayerMove(true);
  EXPECT_TRUE(Source(audio->playerMove).playing);
  AudioManager::PlayPlayerMove(false);
  EXPECT_FALSE(Source(audio->playerMove).playing);
  audio->SetSoundLevel(0.0F);
  AudioManager::PlayGhostAtack();
  AudioManager::PlayGhostMove(true);
  EXPECT_EQ(Source(audio->dragonAtack).plays, 0);
  EXPECT_FALSE(Source(audio->dragonMove).playing);
  audio->dragonAtack = nullptr;  // a missing source is no fault
  audio->SetSoundLevel(1.0F);
  // Nothing is asserted afterwards: getting through the call is the check.
  AudioManager::PlayGhostAtack();
}

TEST_F(AudioTest, MusicSwitchesBetweenTheTwoTracks) {
  AudioSource& menu = Source(audio->menuBackground);
  AudioSource& game = Source(audio->gameBackground);
  AudioManager::SwitchToMenuBackgroundMusic();
  EXPECT_TRUE(menu.playing);
  AudioManager::SwitchToGameBackgroundMusic();
  EXPECT_FALSE(menu.playing);
  EXPECT_TRUE(game.playing);
  EXPECT_FLOAT_EQ(game.volume, 1.0F);
  audio->SetMusicLevel(0.0F);  // silent: the dungeon track stops, the menu one stays quiet
  EXPECT_FALSE(game.playing);
  EXPECT_FLOAT_EQ(menu.volume, 0.0F);
  // The menu track is the one found playing once the level rises, though the game track was
  // switched to last.
  audio->SetMusicLevel(0.4F);
  EXPECT_TRUE(menu.playing);
  EXPECT_FLOAT_EQ(menu.volume, 0.4F);
  EXPECT_FLOAT_EQ(engine.Prefs().GetFloat("MusicLevel"), 0.4F);
}

TEST_F(AudioTest, AmbientSoundsPlayAfterFiveSecondsThenEveryThirty) {
  Node& ambient = engine.CreateNode("Drip");
  AudioSource& drip = ambient.AddAudioSource(Asset("drip"));
  ambient.Add<PlaySoundWithDelay>();
  // At 60 ticks a second this stops on the five-second mark, still unplayed; two more ticks pass
  // it.
  engine.RunTicks(5 * 60);
  EXPECT_EQ(drip.plays, 0);
  engine.RunTicks(2);
  EXPECT_EQ(drip.plays, 1);
  engine.RunTicks(30 * 60);
  EXPECT_EQ(drip.plays, 2);
}

}  // namespace
}  // namespace cw
