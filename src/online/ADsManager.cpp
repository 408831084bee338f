/*
 * Keeps two rewarded clips loaded, plays one on request and turns a confirmed clip into energy,
 * coins, a resurrection or an end-screen bonus. Preload and the retries fill the slots through
 * Request. ShowRewardedVideo notes which reward is at stake and starts the clip, and the callbacks
 * from HandlersOf then save the reward's name and raise flags. Update acts on those flags: it pays
 * through GiveRewardBonus, leaves for the menu loader or shows the lose screen. The flags and
 * currentRewardType are shared by both slots, so only one clip may show at a time.
 */
#include "online/ADsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/GameController.h"
#include "menus/EndScreenManager.h"
#include "menus/EnergyManager.h"
#include "menus/MenuManager.h"
#include "online/LeaderboardLogin.h"
#include "online/TAGsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/SceneController.h"

namespace cw {

namespace GH = GameplayHelpFunctions;

namespace {

// Gives an empty string while nobody is logged in. HouseVideo::Load answers that with
// failedToLoad, so the slot tries again later instead of sending a call without a session.
std::string Authorization() {
  const LeaderboardLogin* login = LeaderboardLogin::Instance();
  return login != nullptr && login->isLoggedIn ? login->Authorization() : std::string();
}

void ShowDialog(const char* text) {
  if (MenuManager* menu = MenuManager::Instance()) {
    menu->ShowDialogPanel(text, "Ok");
  } else {
    GH::ShowDialog(text, "Ok");
  }
}

// Null whenever there is no level scene, no panel or no manager on it, so callers must test the
// result.
EndScreenManager* EndScreen() {
  const SceneController* scene = SceneController::Instance();
  Node* panel = scene != nullptr ? scene->EndScreenPanel.Get() : nullptr;
  return panel != nullptr ? panel->Get<EndScreenManager>() : nullptr;
}

}  // namespace

ADsManager* ADsManager::Instance() { return Engine::CurrentInstance<ADsManager>(); }

const char* ADsManager::NameOf(RewardType type) {
  switch (type) {
    case RewardType::energy:
      return "energy";
    case RewardType::resurrect:
      return "resurrect";
    case RewardType::coins:
      return "coins";
    case RewardType::bonusWinReward:
      return "bonusWinReward";
    case RewardType::bonusLoseReward:
      return "bonusLoseReward";
  }
  return "wrongType";
}

// Energy and coins draw on the same loaded clip, as do the resurrection and both end-screen
// bonuses. Which reward a clip pays is settled only when it is shown.
ADsManager::Slot ADsManager::SlotOf(RewardType type) {
  return type == RewardType::energy || type == RewardType::coins ? Slot::coinsAndEnergy : Slot::resurrectAndWinscreen;
}

void ADsManager::Awake() {
  // Registers itself when none is registered (or the registered one is gone); later copies stay.
  if (Instance() == nullptr) GetEngine().SetInstance(this);
  WantUpdates();
}

void ADsManager::Start() { StartRoutine(Preload()); }

// Runs from Start and again each time focus returns. Repeating it is harmless because Request
// leaves a loaded or showing clip alone.
Routine ADsManager::Preload() {
  co_await Wait(1.0);
  RequestCoinsAndEnergyRewardedVideo();
  RequestResurrectAndWinscreenRewardedVideo();
}

void ADsManager::RequestCoinsAndEnergyRewardedVideo() { Request(Slot::coinsAndEnergy); }
void ADsManager::RequestResurrectAndWinscreenRewardedVideo() { Request(Slot::resurrectAndWinscreen); }

void ADsManager::Request(Slot slot) {
  Engine& engine = GetEngine();
  if (engine.http == nullptr) return;  // no provider at all in this launch
  if (!engine.internetReachable) {
    engine.log.Error("ADsManager : Network Not Reachable, try in 30 sek");
    StartRoutine(RetryLater(slot, 30.0));
    return;
  }
  SlotState& state = StateOf(slot);
  // IsLoaded turns false once a clip is older than HouseVideo::kFreshSeconds, so a stale clip
  // passes this test and is loaded anew.
  if (state.video && (state.video->IsLoaded(engine) || state.video->IsShowing())) return;
  if (const LeaderboardLogin* login = LeaderboardLogin::Instance(); login != nullptr && login->LoginPending()) {
    StartRoutine(RetryLater(slot, 2.0));  // the provider needs the player's session first
    return;
  }
  if (!state.video) {
    state.video = std::make_unique<HouseVideo>(slot == Slot::coinsAndEnergy ? "coins" : "resurrect", HandlersOf(slot));
  }
  state.video->Load(engine, Authorization());  // a load already on its way is not doubled
}

Routine ADsManager::RetryLater(Slot slot, double seconds) {
  // One retry waits per slot, however many failures call for it.
  SlotState& state = StateOf(slot);
  // A later call is dropped even if it asks for a shorter pause: with a 60 second retry waiting, a
  // 2 second one changes nothing.
  if (state.retryScheduled) co_return;
  state.retryScheduled = true;
  co_await Wait(seconds);
  // The flag falls before Request, because Request may call RetryLater itself and that call gives
  // up while the flag is still raised.
  StateOf(slot).retryScheduled = false;
  Request(slot);
}

HouseVideo::Handlers ADsManager::HandlersOf(Slot slot) {
  // The callbacks hold a Ref, not a bare pointer, and test it on each call, because a server
  // answer can come after this component has gone.
  const Ref<ADsManager> self(*this);
  const char* name = slot == Slot::coinsAndEnergy ? "Coins And Energy" : "Resurrect And Winscreen";
  HouseVideo::Handlers h;
  h.loaded = [self, slot, name] {
    ADsManager* me = self.Get();
    if (me == nullptr) return;
    me->GetEngine().log.Info(std::string("ADsManager : ") + name + " Rewarded Video loaded");
    // Only the coins and energy clip has menu buttons waiting for it; the other slot is asked for
    // its state through RewardedVideoLoaded.
    if (slot != Slot::coinsAndEnergy) return;
    if (MenuManager* menu = MenuManager::Instance()) {
      SetShown(menu->getMoreCoinsVideoButton, true);
      SetShown(menu->getMoreEnergyVideoButton, true);
    }
  };
  h.failedToLoad = [self, slot, name](const std::string& why) {
    ADsManager* me = self.Get();
    if (me == nullptr) return;
    me->GetEngine().log.Info(std::string("ADsManager : ") + name + " Rewarded Video failed to load: " + why);
    me->StartRoutine(me->RetryLater(slot, 60.0));
  };
  h.opening = [self] {
    if (ADsManager* me = self.Get()) {
      me->GetEngine().log.Info("ADsManager : Rewarded Video opening");
      SetShown(me->videoPanel, true);
    }
  };
  h.failedToShow = [self, slot](const std::string& why) {
    ADsManager* me = self.Get();
    if (me == nullptr) return;
    // HouseVideo also reports here when the server does not confirm a clip that played to its end.
    me->GetEngine().log.Info("ADsManager : Rewarded Video failed to show: " + why);
    // A close that waited for the reward's answer goes on without one.
    if (me->closeWaitsForReward_ && me->closedSlot_ == slot) me->HandleClosed(slot);
  };
  h.earned = [self] {
    if (ADsManager* me = self.Get()) me->OnEarned();
  };
  h.closed = [self, slot] {
    if (ADsManager* me = self.Get()) me->OnClosed(slot);
  };
  return h;
}

// If the clip is still open, this only records the reward, and payment waits for the close. If the
// player has already closed it, the postponed close is finished here.
void ADsManager::OnEarned() {
  isRewardedVideoWatched = true;
  GetEngine().Prefs().SetString(kGiveRewardKey, NameOf(currentRewardType));
  GetEngine().Prefs().Save();
  // The clip was closed while the server confirmed it: the close is handled now, paid.
  if (closeWaitsForReward_) HandleClosed(closedSlot_);
}

void ADsManager::OnClosed(Slot slot) {
  SetShown(videoPanel, false);
  const HouseVideo* video = StateOf(slot).video.get();
  // Example: the clip reaches its end, the claim is sent, and the player closes the panel before
  // the answer. Handling the close now would treat the clip as unwatched and erase the reward, so
  // it is put off until earned or failedToShow arrives.
  if (video != nullptr && video->AwaitingReward()) {
    closeWaitsForReward_ = true;
    closedSlot_ = slot;
    return;
  }
  HandleClosed(slot);
}

// Raises flags and leaves the consequences to Update. For a clip that was not confirmed, a
// resurrection leads to the lose screen and bonusWinReward goes on to the menu loader.
void ADsManager::HandleClosed(Slot slot) {
  closeWaitsForReward_ = false;
  isRewardedVideoClosed = true;
  if (!isRewardedVideoWatched) {
    GetEngine().Prefs().SetString(kGiveRewardKey, "none");
    GetEngine().Prefs().Save();
    if (slot == Slot::resurrectAndWinscreen) {
      if (currentRewardType == RewardType::resurrect) isRewardedVideoCanceled = true;
      if (currentRewardType == RewardType::bonusWinReward) isInterstitialClosed = true;
    }
  }
  // HouseVideo::Close has already emptied the slot when it reports the close, so the next clip can
  // be requested straight away.
  Request(slot);
}

HouseVideo* ADsManager::Showing() {
  for (SlotState* s : {&coinsAndEnergy_, &resurrectAndWinscreen_}) {
    if (s->video && s->video->IsShowing()) return s->video.get();
  }
  return nullptr;
}

// Being offline counts as not loaded even with a fresh clip in the slot, since the reward has to
// be confirmed by the server.
bool ADsManager::IsLoaded(RewardType type) const {
  const Engine& engine = GetEngine();
  const SlotState& state = StateOf(SlotOf(type));
  return engine.internetReachable && state.video && state.video->IsLoaded(engine);
}

bool ADsManager::RewardedVideoLoaded(RewardType type) {
  const ADsManager* ads = Instance();
  return ads != nullptr && ads->IsLoaded(type);
}

bool ADsManager::ShowRewardedVideo(RewardType reward) {
  const int value = static_cast<int>(reward);
  // Guards against an integer cast to RewardType from outside its values 0 to 4.
  if (value < 0 || value > 4) return false;
  Engine& engine = GetEngine();
  if (!engine.internetReachable) {
    ShowDialog("no_internet_connection");
    return false;
  }
  const Slot slot = SlotOf(reward);
  SlotState& state = StateOf(slot);
  if (state.video && state.video->IsLoaded(engine) && Showing() == nullptr) {
    // Both fields are set before Show because OnEarned and HandleClosed read them. A watched flag
    // left from an earlier clip would make an abandoned one pay.
    currentRewardType = reward;
    isRewardedVideoWatched = false;
    return state.video->Show(engine, Authorization());
  }
  // Starts a load for the next try; the clip is not shown by itself when it arrives, so the player
  // has to ask again.
  Request(slot);
  ShowDialog("no_reward_video");
  engine.log.Info(slot == Slot::coinsAndEnergy ? "Coins And Energy Rewarded Video is not ready yet"
                                               : "Resurrect And Winscreen Rewarded Video is not ready yet");
  return false;
}

void ADsManager::CloseVideo() {
  AudioManager::PlayButtonClick();
  if (HouseVideo* video = Showing()) video->Close(GetEngine());
}

void ADsManager::Update() {
  Engine& engine = GetEngine();
  if (HouseVideo* video = Showing()) {
    video->Tick(engine);
    AnimateClip();
  }
  // Tested before the payment below, so when GiveRewardBonus raises this flag the reward is
  // credited in this frame and the scene change follows in the next.
  if (isInterstitialClosed) {
    isInterstitialClosed = false;
    engine.log.Info("ADsManager : Invoke onCloseAction callback");
    if (GameController* game = GameController::Instance()) game->OpenSelectedLevel(0.1, "MenuLoader");
  }
  // The profile is read only once a clip has closed: a lookup every frame is a tenth of a headless run.
  if (isRewardedVideoClosed && !hasLeftApplication) {
    const std::string owed = engine.Prefs().GetString(kGiveRewardKey);
    if (!owed.empty() && owed != "none") GiveRewardBonus();
  }
  if (isRewardedVideoCanceled) {
    isRewardedVideoCanceled = false;
    if (EndScreenManager* end = EndScreen()) end->playerLose = true;
    if (SceneController* scene = SceneController::Instance()) scene->ShowEndScreen();
  }
}

// Minus infinity while a clip shows or one of the flags tested in Update is raised, plus infinity
// otherwise. A new flag that Update must act on has to be added here as well.
double ADsManager::QuietUntil() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  for (const SlotState* s : {&coinsAndEnergy_, &resurrectAndWinscreen_}) {
    if (s->video && s->video->IsShowing()) return -kNever;  // its clip plays on
  }
  return isInterstitialClosed || isRewardedVideoClosed || isRewardedVideoCanceled ? -kNever : kNever;
}

void ADsManager::GiveRewardBonus() {
  Engine& engine = GetEngine();
  Preferences& prefs = engine.Prefs();
  GameController* game = GameController::Instance();
  MenuManager* menu = MenuManager::Instance();
  // Lowered first so that Update does not enter here again on the next frame for the same clip.
  isRewardedVideoClosed = false;
  // A missing or negative tuning value credits nothing: -50 becomes 0 and cannot take coins away.
  const auto amount = [](const char* key) { return std::max(0, TAGsManager::IntValue(key, 0)); };
  const auto credit = [&](const std::string& what) {
    // The credit and the end of the debt reach the profile in one commit.
    PreferencesBatch batch(prefs);
    prefs.SetString(kGiveRewardKey, "none");
    if (game == nullptr) return;
    if (what == "energy") {
      // The economy credits it when it runs: its tuning guards and its countdown follow the new charge.
      if (EnergyManager* energy = EnergyManager::Instance()) {
        energy->CreditRewardedVideoEnergy();
        return;
      }
      const int n = amount(TAGsManager::param_EnergyForRewardedVideo);
      game->EnergyCharge(n);
      if (menu != nullptr) menu->ChangeEnergyCount(n);
    } else if (what == "coins" || what == "bonusWinReward" || what == "bonusLoseReward") {
      const int n = amount(what == "coins"            ? TAGsManager::param_CoinsForRewardedVideo
                           : what == "bonusWinReward" ? TAGsManager::param_BonusCoinsAfterWinForRewardedVideo
                                                      : TAGsManager::param_BonusCoinsAfterLoseForRewardedVideo);
      game->CoinsCount(n);
      if (menu != nullptr) menu->ChangeCoinsCount(n);
    }
  };
  if (isRewardedVideoWatched) {
    isRewardedVideoWatched = false;
    const std::string what = NameOf(currentRewardType);
    if (currentRewardType == RewardType::resurrect) {
      // No branch in credit matches "resurrect", so this call only clears the saved debt; the
      // revival itself is the next line.
      credit(what);
      GH::ResurrectPlayer();
    } else {
      if (currentRewardType == RewardType::bonusWinReward || currentRewardType == RewardType::bonusLoseReward) {
        if (EndScreenManager* end = EndScreen()) SetShown(end->loadLevelActivityIndicator, true);
        isInterstitialClosed = true;  // back to the menu on the next frame
      }
      credit(what);
    }
    engine.GetAnalytics().LogEvent("GetRewardForVideo", {{"RewardType", what}});
    return;
  }
  const std::string owed = prefs.GetString(kGiveRewardKey);
  if (owed.empty() || owed == "none") return;
  // Owed from an earlier launch, credited in the menu; a resurrection comes too late: a potion instead.
  const bool known = owed == "energy" || owed == "coins" || owed == "bonusWinReward" || owed == "bonusLoseReward" ||
                     owed == "resurrect";
  if (owed == "resurrect") {
    // The potion and the cleared debt share one batch, for the same reason as in credit.
    PreferencesBatch batch(prefs);
    prefs.SetString(kGiveRewardKey, "none");
    if (game != nullptr) game->Bonus1Count(1);
    if (menu != nullptr) SetShown(menu->getRewardHealPotionPanel, true);
  } else {
    // A name outside the known ones matches no branch in credit, so it is cleared without paying
    // and logged as "wrongType".
    credit(known ? owed : std::string());
  }
  engine.GetAnalytics().LogEvent("GetRewardForVideoOnStartup", {{"RewardType", known ? owed : "wrongType"}});
}

void ADsManager::OnFocus(bool hasFocus) {
  // While the player is away this holds back the payment in Update. Coming back also refills slots
  // whose clips went stale in the meantime.
  hasLeftApplication = !hasFocus;
  if (hasFocus) StartRoutine(Preload());
}

void ADsManager::AnimateClip() {
  // The house clip: the hero crosses a lit corridor with the treasure, the ghost on its heels.
  HouseVideo* video = Showing();
  if (video == nullptr) return;
  Engine& engine = GetEngine();
  const auto p = static_cast<float>(video->Progress(engine));
  const auto t = static_cast<float>(engine.RealTime());
  // Moves one actor and sets its alpha from a light of 0 to 1, so 0.25 gives 64 of 255. Actors
  // missing from the layout are skipped, which lets a shorter clipActors list work.
  const auto place = [&](std::size_t i, float x, float y, float light) {
    if (i >= clipActors.size()) return;
    Node* n = clipActors[i].Get();
    if (n == nullptr || n->GetUi() == nullptr) return;
    n->GetUi()->offset = glm::vec2(x, y);
    n->GetUi()->color.a = static_cast<std::uint8_t>(std::lround(255.0F * std::clamp(light, 0.0F, 1.0F)));
  };
  // Runs from -420 at the start to 420 at the end and passes 0 at half time; the other actors take
  // their places from it.
  const float heroX = -420.0F + 840.0F * p;
  place(0, heroX, 20.0F * std::sin(t * 9.0F), 1.0F);                                                // the hero's torch
  place(1, heroX - 190.0F + 30.0F * std::sin(t * 2.0F), 40.0F + 26.0F * std::sin(t * 3.0F), 1.0F);  // the ghost
  place(2, heroX + 60.0F, 14.0F * std::sin(t * 9.0F + 1.0F), 1.0F);                                 // the treasure
  // Actors from index 3 on stand 168 units apart, so index 3 is at -420 and index 8 at 420. A coin
  // has full light with the hero on it, half at 130 units and the floor of 0.25 from 195 units on.
  for (std::size_t i = 3; i < clipActors.size(); ++i) {
    // Coins sparkle along the corridor as the light passes them.
    const float x = -420.0F + 840.0F * static_cast<float>(i - 3) / 5.0F;
    place(i, x, -70.0F, std::clamp(1.0F - std::abs(x - heroX) / 260.0F, 0.25F, 1.0F));
  }
  if (Node* countdown = videoCountdownText.Get()) {
    // Rounded up so that the count reads 1 until the clip is really over: 4.2 seconds show as 5,
    // and 0 clears the text.
    const int left = static_cast<int>(std::ceil(video->SecondsLeft(engine)));
    SetText(Ref<Node>(*countdown), left > 0 ? std::to_string(left) : std::string());
  }
}

}  // namespace cw
