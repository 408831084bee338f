#pragma once

#include <memory>
#include <string>
#include <vector>

#include "online/HouseVideo.h"
#include "platform/Engine.h"

namespace cw {

// Rewarded videos from the house provider: two slots kept loaded in the background (coins and
// energy in the menu; resurrection and the end screen's bonus in the level), shown full screen
// with a countdown and a close button. A reward the server has confirmed is written to the
// profile ("giveReward") before it is credited and cleared in the very commit that credits it, so
// a kill in between pays it at the next start, once.
class ADsManager final : public Behaviour {
 public:
  enum class RewardType { energy = 0, resurrect = 1, coins = 2, bonusWinReward = 3, bonusLoseReward = 4 };  // NOLINT
  static constexpr const char* kGiveRewardKey = "giveReward";

  static ADsManager* Instance();
  void Awake() override;
  void Start() override;
  void Update() override;
  double QuietUntil() const override;
  void OnFocus(bool hasFocus) override;

  // False without an instance.
  static bool RewardedVideoLoaded(RewardType type);
  bool IsLoaded(RewardType type) const;
  bool ShowRewardedVideo(RewardType reward);
  // Credits a reward that is due: of the video just watched, or one owed from an earlier launch.
  void GiveRewardBonus();
  // The clip's close button.
  void CloseVideo();

  void RequestCoinsAndEnergyRewardedVideo();
  void RequestResurrectAndWinscreenRewardedVideo();

  static const char* NameOf(RewardType type);

  // The full-screen clip, set in the layout.
  Ref<Node> videoPanel, videoCountdownText, videoCloseButton;
  std::vector<Ref<Node>> clipActors;  // moved about by the clip's animation

  RewardType currentRewardType = RewardType::energy;
  bool isRewardedVideoWatched = false;
  bool isRewardedVideoClosed = false;
  bool isRewardedVideoCanceled = false;
  bool isInterstitialClosed = false;
  bool hasLeftApplication = false;

 private:
  enum class Slot { coinsAndEnergy, resurrectAndWinscreen };
  struct SlotState {
    std::unique_ptr<HouseVideo> video;
    bool retryScheduled = false;
  };
  static Slot SlotOf(RewardType type);
  SlotState& StateOf(Slot slot) { return slot == Slot::coinsAndEnergy ? coinsAndEnergy_ : resurrectAndWinscreen_; }
  const SlotState& StateOf(Slot slot) const {
    return slot == Slot::coinsAndEnergy ? coinsAndEnergy_ : resurrectAndWinscreen_;
  }
  void Request(Slot slot);
  HouseVideo::Handlers HandlersOf(Slot slot);
  void OnEarned();
  void OnClosed(Slot slot);
  void HandleClosed(Slot slot);
  void AnimateClip();
  Routine Preload();
  Routine RetryLater(Slot slot, double seconds);
  HouseVideo* Showing();

  SlotState coinsAndEnergy_, resurrectAndWinscreen_;
  bool closeWaitsForReward_ = false;
  Slot closedSlot_ = Slot::coinsAndEnergy;
};

}  // namespace cw
