#pragma once

#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Analytics.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/InternetTime.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Notifications.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/RewardClock.h"
#include "platform/Routine.h"
#include "platform/TimeSource.h"
#include "platform/Trace.h"
#include "platform/Ui.h"

namespace cw {

// An object template: builds a fresh object tree (with its behaviours and
// fields wired) each time it is instantiated.
struct Template {
  std::string name;
  std::function<Node&(Engine&)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

// An asynchronous scene load; done on the first tick after it was requested.
struct SceneLoad {
  std::string sceneName;
  bool isDone = false;
};

// The world the core runs in: the fixed-step clock, the objects and scenes,
// the step routines, the queued input and the services. Controllers reach it
// through Engine::Current(), so every test builds a fresh one.
//
// One tick: the clock advances by 1/60 s times the time scale; a pending
// scene load completes; objects created since the last tick get Start; the
// queued input is applied; every Update runs; then the routines whose wait is
// over resume in start order; destroyed objects are freed last.
// A run interrupted by the game's end (killed, crashed, power gone), as the menu offers it.
class InterruptedRun {
 public:
  virtual ~InterruptedRun() = default;
  virtual bool Waiting() const = 0;
  // Whether this version and data play it as it was played (else its energy is given back).
  virtual bool Playable() const = 0;
  // Plays it again to where it stopped, without drawing, and hands it over.
  virtual void Continue() = 0;
  // Forgets it; `refund` gives back the energy it cost.
  virtual void Abandon(bool refund) = 0;
};

class Engine;
namespace detail {
// The engine running on this thread; read inline, since every controller's Instance asks for it.
inline thread_local Engine* current = nullptr;
}  // namespace detail

class Engine {
 public:
  static constexpr double kTickSeconds = 1.0 / 60.0;

  explicit Engine(std::uint64_t seed = 1);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* CurrentOrNull() { return detail::current; }

  // Clock.
  std::uint64_t TickCount() const { return tick_; }
  double Time() const { return time_; }
  double RealTime() const { return realTime_; }
  double DeltaTime() const { return deltaTime_; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0F ? 0.0F : scale; }

  void Tick();
  // In a world nothing draws, moves the clock over the coming ticks that would do nothing at all (no
  // scene load, start, input, server, routine due or per-frame change), at most `most` of them, as
  // that many Tick calls would; returns how many. Whoever queues input must know none is due.
  std::uint64_t SkipIdleTicks(std::uint64_t most);
  // A cheap first test of SkipIdleTicks: false where it would skip nothing, as after a tick on
  // which a routine went on (a walk moves every tick).
  bool MayBeIdle() const { return !isDrawn && input_.empty() && !scheduler_.LastPassBusy(); }
  // In a world nothing draws, runs the coming ticks on which only routines act (no scene load, start,
  // input or server, every per-frame callback quiet), at most `most` of them, and stops after the first
  // on which a routine went on or ended: up to then only what frame steps move (EachFrameUntil) has
  // changed, so whoever reads no positions sees the world as before. Returns how many ran.
  std::uint64_t RunRoutineTicks(std::uint64_t most);
  // SkipIdleTicks where MayBeIdle holds, then RunRoutineTicks on what is left of `most`: the idle
  // ticks change nothing a caller could look at in between.
  std::uint64_t PassQuietTicks(std::uint64_t most);
  void RunTicks(std::uint64_t count);
  // Ticks until `done` holds (checked before each tick); false if maxTicks ran out first.
  bool RunUntil(const std::function<bool()>& done, std::uint64_t maxTicks);

  // Objects. New root objects belong to the active scene.
  Node& CreateNode(std::string_view name, Node* parent = nullptr);
  Node& Instantiate(const Template& tmpl, glm::vec3 position, glm::vec3 euler = glm::vec3(0.0F),
                    Node* parent = nullptr);
  Node& Instantiate(const Template& tmpl, Node& parent);
  void Destroy(Node& node);
  void DontDestroyOnLoad(Node& node);
  // The first active object of that name, searched depth-first from the roots.
  Node* Find(std::string_view name) const;
  NodeRange Roots() const { return NodeRange(firstRoot_); }
  std::size_t LiveNodeCount() const { return liveNodes_; }

  // The nearest enabled box collider of an active object hit by the ray
  // origin + t * direction (t > 0); null when none is hit.
  struct RayHit {
    Node* node = nullptr;
    float t = 0.0F;
  };
  RayHit Raycast(glm::vec3 origin, glm::vec3 direction) const;
  // Raised whenever a collider is added or switched: ray results may differ from then on.
  std::uint64_t ColliderVersion() const { return colliderVersion_; }
  void TouchColliders() { ++colliderVersion_; }
  void EnableCollider(Node& node);

  // Scenes by name; the builder is the scene's layout.
  void RegisterScene(std::string name, std::function<void(Engine&)> build);
  bool HasScene(std::string_view name) const;
  std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);
  bool LoadSceneNow(std::string_view name);
  const std::string& ActiveSceneName() const { return activeSceneName_; }

  // The static Instance of each controller class, held per engine.
  template <class T>
  T* GetInstance() const;
  template <class T>
  void SetInstance(T* instance);
  // The Instance of T in the engine now running, or null.
  template <class T>
  static T* CurrentInstance();
  // The first copy becomes the Instance; a later one destroys its own object.
  template <class T>
  bool ClaimInstanceOrDestroy(T& self);

  // Input: queued, applied at the start of the next tick by the handler.
  void QueueInput(InputEvent event) { input_.push_back(std::move(event)); }
  void SetInputHandler(std::function<void(const InputEvent&)> handler) { inputHandler_ = std::move(handler); }
  // Called for every input as it is applied (replays record from here).
  void SetInputObserver(std::function<void(std::uint64_t tick, const InputEvent&)> observer) {
    inputObserver_ = std::move(observer);
  }

  // Where each run's seed comes from when the whole game runs (menus and runs in one engine):
  // the level scene reseeds the shared generator with it, so a run replays from its own seed.
  // Unset, a level plays on with the generator as it stands (a single run seeded at start).
  std::function<std::uint64_t()> runSeedSource;
  std::uint64_t lastRunSeed = 0;
  // Told when a level scene is about to be built, before anything of it draws or reads the run.
  std::function<void()> onRunStart;
  // Told when a run has ended (its end screen stored what it earned) or was left; called inside
  // the batch of writes that stores the rewards.
  std::function<void()> onRunEnded;
  // The run being played as replay text (its header and the inputs so far); empty when none.
  std::function<std::string()> runReplay;
  // A seed the game server chose for the next run; the level scene takes it before runSeedSource.
  std::optional<std::uint64_t> serverRunSeed;
  // A run that was in progress when the game was last killed, offered by the menu; null when
  // nothing keeps journals (tests, tools).
  class InterruptedRun* interruptedRun = nullptr;

  // The button the keyboard's Tab moved to; Enter presses it. Drawn with a ring.
  Ref<Node> focus;

  // The player asked to leave the game; whoever runs the engine ends the process.
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Services.
  Log log;
  Random random;
  Scheduler& Routines() { return scheduler_; }
  Preferences& Prefs() { return *prefs_; }
  void SetPrefs(Preferences* prefs) { prefs_ = prefs != nullptr ? prefs : &defaultPrefs_; }
  Analytics& GetAnalytics() { return *analytics_; }
  void SetAnalytics(Analytics* analytics) { analytics_ = analytics != nullptr ? analytics : &defaultAnalytics_; }
  RecordingAnalytics& DefaultAnalytics() { return defaultAnalytics_; }
  // The run's event log, when a tool asks for one (null otherwise).
  TraceSink* traceSink = nullptr;
  // Records an event with the tick it happened on, when a trace is kept.
  void Trace(std::string_view name, std::initializer_list<TraceField> fields = {}) {
    if (traceSink != nullptr) RecordTrace(name, fields);
  }
  const TimeSource& Clock() const { return *clock_; }
  void SetClock(const TimeSource* clock) { clock_ = clock != nullptr ? clock : &defaultClock_; }
  ManualTimeSource& DefaultClock() { return defaultClock_; }
  // The time energy restores and their notifications follow (see RewardClock).
  RewardClock::Reading RewardNow() { return rewardClock_.Now(*internetTime_, *prefs_); }
  // Local notifications; by default a recording that shows nothing.
  Notifications& GetNotifications() { return *notifications_; }
  void SetNotifications(Notifications* n) { notifications_ = n != nullptr ? n : &defaultNotifications_; }
  RecordingNotifications& DefaultNotifications() { return defaultNotifications_; }
  // The remote tuning value of a key as text; nothing when it has none (the built-in default applies).
  std::function<std::optional<std::string>(std::string_view key)> remoteTuning;
  bool isDevelopmentBuild = false;
  PointerState pointer;                   // filled by the window every tick
  glm::vec2 screenSize{1280.0F, 720.0F};  // pixels
  bool internetReachable = true;          // the reachability service; headless runs are online
  // The game server's client, drained once per tick before the per-frame callbacks; null: no server.
  HttpClient* http = nullptr;
  // The time the rewards trust; by default one set by hand (tests and tools).
  InternetTime& GetInternetTime() { return *internetTime_; }
  const InternetTime& GetInternetTime() const { return *internetTime_; }
  void SetInternetTime(InternetTime* time) { internetTime_ = time != nullptr ? time : &defaultInternetTime_; }
  ManualInternetTime& DefaultInternetTime() { return defaultInternetTime_; }
  // Whether anything draws this world. Headless runs clear it, and work that changes
  // only how things look (walls turning see-through) is skipped; no rule reads it.
  bool isDrawn = true;

 private:
  friend class Node;
  friend class Behaviour;

  void RecordTrace(std::string_view name, std::initializer_list<TraceField> fields);
  // The scaled time before which no per-frame callback of a world nothing draws changes anything;
  // nothing when the coming tick must run in full (drawn, or a load, start, input, server or object to free).
  std::optional<double> QuietUntil() const;
  // Runs `pass(most, quietUntil)` on the running engine once the routines are surveyed for it
  // (Scheduler::PrepareQuietTicks); none where QuietUntil says the coming tick must run in full.
  template <class Pass>
  std::uint64_t PassPreparedTicks(std::uint64_t most, Pass pass);
  std::uint64_t SkipIdleTicks(std::uint64_t most, double quietUntil);
  std::uint64_t RunRoutineTicks(std::uint64_t most, double quietUntil);
  void RegisterBehaviour(Behaviour& behaviour);
  template <class T>
  Pool<T>& PoolOf();
  void AwakeIfActive(Behaviour& behaviour);
  void QueueStart(Behaviour& behaviour);
  void RegisterUpdate(Behaviour& behaviour, bool headlessToo);
  void BeginBuild() { ++building_; }
  void EndBuild();
  void DestroyTree(Node& node);
  void DetachFromParent(Node& node);
  void AttachTo(Node& node, Node* parent);
  void ApplySceneLoad();
  void RunStarts();
  void ApplyInput();
  void RunUpdates();
  void Reclaim();
  // A node's slot and the memory it is built in, taken and given back together.
  struct NodeCell {
    NodeSlot slot;  // first: a slot's address is its cell's
    alignas(Node) unsigned char memory[sizeof(Node)];
  };
  NodeCell& AllocateCell();
  std::vector<Ref<Behaviour>>& InstanceSlots() const { return instances_; }

  Scheduler scheduler_;
  std::uint64_t tick_ = 0;
  double time_ = 0.0;
  double realTime_ = 0.0;
  double deltaTime_ = 0.0;
  float timeScale_ = 1.0F;

  // Cells come from chunks, handed out in order, and are reused, so building a board mallocs little.
  std::vector<std::unique_ptr<NodeCell[]>> nodeChunks_;
  std::size_t lastChunkUsed_ = 0;
  std::vector<NodeCell*> freeCells_;
  Pool<UiElement> uiPool_;
  std::vector<std::unique_ptr<PoolBase>> behaviourPools_;  // by type slot
  Node* firstRoot_ = nullptr;                              // root objects in creation order, linked like siblings
  Node* lastRoot_ = nullptr;
  std::vector<Node*> graveyard_;
  std::size_t liveNodes_ = 0;

  int building_ = 0;
  Node* buildParent_ = nullptr;  // where the root of the template being instantiated goes
  std::vector<Ref<Behaviour>> pendingAwake_;
  std::vector<Ref<Behaviour>> pendingStart_;
  std::vector<Ref<Behaviour>> updates_;
  // The part of updates_, in the same order, that a world nothing draws runs: the rest change only looks.
  std::vector<Ref<Behaviour>> headlessUpdates_;
  // Nodes given a collider, pruned as they go, each with its world-to-box
  // transform kept while the node's world version stays the same.
  struct ColliderEntry {
    Ref<Node> node;
    glm::mat4 toLocal{1.0F};
    std::uint64_t version = 0;
  };
  mutable std::vector<ColliderEntry> colliders_;
  std::uint64_t colliderVersion_ = 0;

  std::unordered_map<std::string, std::function<void(Engine&)>> sceneBuilders_;
  std::string activeSceneName_;
  int activeSceneId_ = 1;  // 0 holds the objects that survive scene changes
  std::shared_ptr<SceneLoad> pendingLoad_;

  mutable std::vector<Ref<Behaviour>> instances_;

  std::vector<InputEvent> input_;
  std::vector<InputEvent> applying_;  // the input being applied
  std::function<void(const InputEvent&)> inputHandler_;
  std::function<void(std::uint64_t, const InputEvent&)> inputObserver_;

  MemoryPreferences defaultPrefs_;
  Preferences* prefs_ = &defaultPrefs_;
  RecordingAnalytics defaultAnalytics_;
  bool quitRequested_ = false;
  Analytics* analytics_ = &defaultAnalytics_;
  ManualTimeSource defaultClock_;
  const TimeSource* clock_ = &defaultClock_;
  ManualInternetTime defaultInternetTime_;
  InternetTime* internetTime_ = &defaultInternetTime_;
  RewardClock rewardClock_;
  RecordingNotifications defaultNotifications_;
  Notifications* notifications_ = &defaultNotifications_;
};

template <class T>
Pool<T>& Engine::PoolOf() {
  const std::size_t slot = detail::TypeSlot<T>();
  if (slot >= behaviourPools_.size()) behaviourPools_.resize(slot + 1);
  if (!behaviourPools_[slot]) behaviourPools_[slot] = std::make_unique<Pool<T>>();
  return static_cast<Pool<T>&>(*behaviourPools_[slot]);
}

template <class T>
T* Engine::CurrentInstance() {
  Engine* engine = CurrentOrNull();
  return engine != nullptr ? engine->GetInstance<T>() : nullptr;
}

template <class T>
bool Engine::ClaimInstanceOrDestroy(T& self) {
  if (GetInstance<T>() != nullptr) {
    Destroy(self.GetNode());
    return false;
  }
  SetInstance(&self);
  return true;
}

template <class T>
T* Engine::GetInstance() const {
  const std::size_t slot = detail::TypeSlot<T>();
  if (slot >= instances_.size()) return nullptr;
  return static_cast<T*>(instances_[slot].Get());
}

template <class T>
void Engine::SetInstance(T* instance) {
  const std::size_t slot = detail::TypeSlot<T>();
  if (slot >= instances_.size()) instances_.resize(slot + 1);
  instances_[slot] = Ref<Behaviour>(static_cast<Behaviour*>(instance));
}

template <class T, class... Args>
T& Node::Add(Args&&... args) {
  static_assert(std::is_base_of_v<Behaviour, T>, "Node::Add<T> adds behaviours");
  Pool<T>& pool = engine_->PoolOf<T>();
  T* object = pool.Make(std::forward<Args>(args)...).release();
  BehaviourPtr owned(
      object,
      BehaviourDeleter{[](void* p, Behaviour* b) { static_cast<Pool<T>*>(p)->Release(static_cast<T*>(b)); }, &pool});
  T& behaviour = *object;
  AttachComponent(behaviour);
  if (!behaviour_) {
    behaviour_ = std::move(owned);
  } else {
    moreBehaviours_.push_back(std::move(owned));
  }
  behaviour.typeSlot_ = detail::TypeSlot<T>();
  // Awake and Start are skipped for behaviours that do not declare them.
  behaviour.hasAwake_ = !std::is_same_v<decltype(&T::Awake), void (Behaviour::*)()>;
  behaviour.hasStart_ = !std::is_same_v<decltype(&T::Start), void (Behaviour::*)()>;
  behaviour.hasOnEnable_ = !std::is_same_v<decltype(&T::OnEnable), void (Behaviour::*)()>;
  engine_->RegisterBehaviour(behaviour);
  return behaviour;
}

// Runs `fn` after `seconds` of scaled time, as a routine owned by `owner`.
RoutineHandle Invoke(Node& owner, double seconds, std::function<void()> fn);

// Creates a one-shot effect at `position`; it removes itself after `lifetime`
// seconds. A null template (an effect the layout leaves out) does nothing.
void SpawnEffect(Engine& engine, const Template* effect, glm::vec3 position, double lifetime = 2.0);

}  // namespace cw
