#include "platform/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <new>

namespace cw {

using detail::current;

namespace {
// Engines alive on this thread, newest last; destroying one that is not the
// newest (a test replacing its engine) must not unset the current one.
thread_local std::vector<Engine*> live;
}  // namespace

std::size_t detail::NextTypeSlot() {
  // Engines on several threads may meet a behaviour type for the first time at once.
  static std::atomic<std::size_t> next{1};  // 0 marks a behaviour not added through Node::Add
  return next.fetch_add(1, std::memory_order_relaxed);
}

Engine::Engine(std::uint64_t seed) : random(seed), scheduler_(log) {
  live.push_back(this);
  current = this;
}

Engine::~Engine() {
  scheduler_.StopAll();  // retires every routine before its owner goes
  while (lastRoot_ != nullptr) Destroy(*lastRoot_);
  Reclaim();
  std::erase(live, this);
  if (current == this) current = live.empty() ? nullptr : live.back();
}

Engine& Engine::Current() {
  assert(current != nullptr && "no Engine is running");
  return *current;
}

void Engine::Tick() {
  Engine* const outer = current;
  current = this;
  ++tick_;
  deltaTime_ = kTickSeconds * static_cast<double>(timeScale_);
  time_ += deltaTime_;
  realTime_ += kTickSeconds;
  scheduler_.SetNow(tick_, time_, realTime_);
  // Most ticks have no load, start, input or object to free: not even the calls are made then.
  if (pendingLoad_) ApplySceneLoad();
  if (!pendingStart_.empty()) RunStarts();
  if (!input_.empty()) ApplyInput();
  // Answers of the server arrive here, on the main thread, between the input and the frame's callbacks.
  if (http != nullptr) http->Drain();
  internetTime_->Poll();
  RunUpdates();
  scheduler_.Tick();
  if (!graveyard_.empty()) Reclaim();
  current = outer;
}

std::optional<double> Engine::QuietUntil() const {
  if (isDrawn || pendingLoad_ || !pendingStart_.empty() || !input_.empty() || http != nullptr ||
      internetTime_ != &defaultInternetTime_ || !graveyard_.empty()) {
    return std::nullopt;
  }
  double quietUntil = std::numeric_limits<double>::infinity();
  for (const Ref<Behaviour>& r : headlessUpdates_) {
    const Behaviour* b = r.Get();
    if (b == nullptr) return std::nullopt;  // the list is tidied on a tick that runs
    if (b->started_ && b->IsActiveAndEnabled()) quietUntil = std::min(quietUntil, b->QuietUntil());
  }
  return quietUntil;
}

std::uint64_t Engine::SkipIdleTicks(std::uint64_t most) {
  return PassPreparedTicks(most, [this](std::uint64_t n, double quiet) { return SkipIdleTicks(n, quiet); });
}

std::uint64_t Engine::RunRoutineTicks(std::uint64_t most) {
  return PassPreparedTicks(most, [this](std::uint64_t n, double quiet) { return RunRoutineTicks(n, quiet); });
}

std::uint64_t Engine::PassQuietTicks(std::uint64_t most) {
  // One look at the routines serves both: the idle ticks change nothing it found.
  return PassPreparedTicks(most, [this](std::uint64_t n, double quiet) {
    const std::uint64_t skipped = MayBeIdle() ? SkipIdleTicks(n, quiet) : 0;
    return skipped == n ? skipped : skipped + RunRoutineTicks(n - skipped, quiet);
  });
}

template <class Pass>
std::uint64_t Engine::PassPreparedTicks(std::uint64_t most, Pass pass) {
  const std::optional<double> quiet = QuietUntil();
  if (!quiet) return 0;
  Engine* const outer = current;
  current = this;  // the routines' conditions and steps may read the running engine, as in Tick
  scheduler_.PrepareQuietTicks();
  const std::uint64_t passed = pass(most, *quiet);
  current = outer;
  return passed;
}

std::uint64_t Engine::SkipIdleTicks(std::uint64_t most, double quietUntil) {
  const auto due = scheduler_.IdleBound();
  if (!due) return 0;
  // Nothing changes while the ticks are skipped: the bounds and the time scale hold for all of them.
  const double delta = kTickSeconds * static_cast<double>(timeScale_);
  double time = time_;
  double realTime = realTime_;
  std::uint64_t skipped = 0;
  while (skipped < most) {
    // The clock of the coming tick, summed as Tick sums it.
    const double nextTime = time + delta;
    const double nextRealTime = realTime + kTickSeconds;
    if (nextTime >= quietUntil) break;
    if ((nextTime >= due->first || nextRealTime >= due->second) &&
        scheduler_.AnyDueAt(tick_ + skipped + 1, nextTime, nextRealTime)) {
      break;
    }
    time = nextTime;
    realTime = nextRealTime;
    ++skipped;
  }
  if (skipped > 0) {
    tick_ += skipped;
    deltaTime_ = delta;
    time_ = time;
    realTime_ = realTime;
  }
  scheduler_.SetNow(tick_, time_, realTime_);
  return skipped;
}

std::uint64_t Engine::RunRoutineTicks(std::uint64_t most, double quietUntil) {
  std::uint64_t ran = 0;
  while (ran < most) {
    const double delta = kTickSeconds * static_cast<double>(timeScale_);
    if (time_ + delta >= quietUntil) break;
    // A tick as Tick runs it, less the per-frame callbacks, which would change nothing on it.
    ++tick_;
    deltaTime_ = delta;
    time_ += delta;
    realTime_ += kTickSeconds;
    scheduler_.SetNow(tick_, time_, realTime_);
    const std::uint64_t activity = scheduler_.Activity();
    scheduler_.QuietTick();
    ++ran;
    if (!graveyard_.empty()) Reclaim();
    if (scheduler_.Activity() != activity) break;
  }
  return ran;
}

void Engine::RunTicks(std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) Tick();
}

bool Engine::RunUntil(const std::function<bool()>& done, std::uint64_t maxTicks) {
  for (std::uint64_t i = 0; i < maxTicks; ++i) {
    if (done()) return true;
    Tick();
  }
  return done();
}

Engine::NodeCell& Engine::AllocateCell() {
  if (!freeCells_.empty()) {
    NodeCell* cell = freeCells_.back();
    freeCells_.pop_back();
    return *cell;
  }
  constexpr std::size_t kChunk = 256;
  if (nodeChunks_.empty() || lastChunkUsed_ == kChunk) {
    nodeChunks_.emplace_back(new NodeCell[kChunk]);  // the slots initialised, the memory not
    lastChunkUsed_ = 0;
  }
  return nodeChunks_.back()[lastChunkUsed_++];
}

Node& Engine::CreateNode(std::string_view name, Node* parent) {
  if (parent == nullptr && buildParent_ != nullptr) {
    parent = buildParent_;  // the template's root goes straight under its parent
    buildParent_ = nullptr;
  }
  NodeCell& cell = AllocateCell();
#if CW_ASAN
  // Apart from its cell, so a node used after it is freed is caught.
  void* memory = ::operator new(sizeof(Node), std::align_val_t(alignof(Node)));
#else
  void* memory = cell.memory;
#endif
  NodeSlot& slot = cell.slot;
  Node* node = new (memory) Node(*this, slot, name);
  slot.node = node;
  ++liveNodes_;
  node->sceneId_ = activeSceneId_;
  AttachTo(*node, parent);
  if (parent != nullptr) node->activeInHierarchy_ = parent->activeInHierarchy_;
  return *node;
}

Node& Engine::Instantiate(const Template& tmpl, glm::vec3 position, glm::vec3 euler, Node* parent) {
  BeginBuild();
  buildParent_ = parent;
  Node& node = tmpl.build(*this);
  buildParent_ = nullptr;
  if (parent != nullptr) node.SetParent(parent);
  node.SetLocalPosition(position);
  node.SetLocalEuler(euler);
  EndBuild();
  return node;
}

Node& Engine::Instantiate(const Template& tmpl, Node& parent) {
  BeginBuild();
  buildParent_ = &parent;
  Node& node = tmpl.build(*this);
  buildParent_ = nullptr;
  node.SetParent(&parent);
  EndBuild();
  return node;
}

void Engine::RegisterBehaviour(Behaviour& behaviour) {
  if (building_ > 0) {
    if (behaviour.hasAwake_ || behaviour.hasStart_ || behaviour.hasOnEnable_) {
      pendingAwake_.emplace_back(&behaviour);
    } else {
      behaviour.awoken_ = behaviour.started_ = behaviour.GetNode().ActiveInHierarchy();
    }
  } else {
    AwakeIfActive(behaviour);
  }
}

void Engine::EndBuild() {
  if (--building_ > 0) return;
  // Awake only once the whole template or scene is built and wired.
  for (std::size_t i = 0; i < pendingAwake_.size(); ++i) {
    if (Behaviour* b = pendingAwake_[i].Get()) AwakeIfActive(*b);
  }
  pendingAwake_.clear();
}

void Engine::AwakeIfActive(Behaviour& behaviour) {
  if (building_ > 0 || !behaviour.GetNode().ActiveInHierarchy()) return;
  if (!behaviour.awoken_) {
    behaviour.awoken_ = true;
    if (behaviour.hasAwake_) {
      behaviour.Awake();
      if (!behaviour.GetNode().IsAlive()) return;
    }
    if (behaviour.hasOnEnable_ && behaviour.GetNode().ActiveInHierarchy()) behaviour.OnEnable();
  } else if (behaviour.hasOnEnable_) {
    behaviour.OnEnable();  // shown again
  }
  if (!behaviour.started_) {
    if (behaviour.hasStart_) {
      QueueStart(behaviour);
    } else {
      behaviour.started_ = true;  // nothing to run: its updates may begin at once
    }
  }
}

void Engine::QueueStart(Behaviour& behaviour) {
  if (behaviour.startQueued_) return;
  behaviour.startQueued_ = true;
  pendingStart_.emplace_back(&behaviour);
}

void Engine::RegisterUpdate(Behaviour& behaviour, bool headlessToo) {
  updates_.emplace_back(&behaviour);
  if (headlessToo) headlessUpdates_.emplace_back(&behaviour);
}

void Engine::RunStarts() {
  // Starts called here may create objects whose Start also runs this tick.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Behaviour* b = pendingStart_[i].Get();
    if (b == nullptr || b->started_) continue;
    if (!b->GetNode().ActiveInHierarchy()) {
      b->startQueued_ = false;  // starts when it is shown again
      continue;
    }
    b->started_ = true;
    b->Start();
  }
  pendingStart_.clear();
}

void Engine::ApplyInput() {
  if (input_.empty()) return;
  // The two lists trade places, so neither is allocated again for the next tick's input; a call from
  // inside a handler (one that ticks the world) takes a list of its own.
  std::vector<InputEvent> own;
  std::vector<InputEvent>& events = applying_.empty() ? applying_ : own;
  events.swap(input_);
  for (const auto& event : events) {
    if (inputObserver_) inputObserver_(tick_, event);
    if (inputHandler_) inputHandler_(event);
  }
  events.clear();
}

void Engine::RunUpdates() {
  bool anyGone = false;
  const std::vector<Ref<Behaviour>>& due = isDrawn ? updates_ : headlessUpdates_;
  const std::size_t count = due.size();
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = due[i].Get();
    if (b == nullptr) {
      anyGone = true;
      continue;
    }
    if (b->started_ && b->IsActiveAndEnabled()) b->Update();
  }
  if (!anyGone) return;
  // Both lists: the one not run this tick holds the same objects, or only ones that change looks.
  std::erase_if(updates_, [](const Ref<Behaviour>& r) { return !r; });
  std::erase_if(headlessUpdates_, [](const Ref<Behaviour>& r) { return !r; });
}

void Engine::DetachFromParent(Node& node) {
  Node*& first = node.parent_ != nullptr ? node.parent_->firstChild_ : firstRoot_;
  Node*& last = node.parent_ != nullptr ? node.parent_->lastChild_ : lastRoot_;
  (node.prevSibling_ != nullptr ? node.prevSibling_->nextSibling_ : first) = node.nextSibling_;
  (node.nextSibling_ != nullptr ? node.nextSibling_->prevSibling_ : last) = node.prevSibling_;
  if (node.parent_ != nullptr) node.parent_->childCount_ -= 1;
  node.prevSibling_ = nullptr;
  node.nextSibling_ = nullptr;
  node.parent_ = nullptr;
}

void Engine::AttachTo(Node& node, Node* parent) {
  Node*& first = parent != nullptr ? parent->firstChild_ : firstRoot_;
  Node*& last = parent != nullptr ? parent->lastChild_ : lastRoot_;
  node.parent_ = parent;
  node.prevSibling_ = last;
  node.nextSibling_ = nullptr;
  (last != nullptr ? last->nextSibling_ : first) = &node;
  last = &node;
  if (parent != nullptr) {
    parent->childCount_ += 1;
    node.sceneId_ = parent->sceneId_;
  }
}

void Engine::Destroy(Node& node) {
  if (!node.alive_) return;
  DetachFromParent(node);
  DestroyTree(node);
}

void Engine::DestroyTree(Node& node) {
  if (!node.alive_) return;
  node.alive_ = false;
  scheduler_.StopOwnedBy(node);
  node.ForEachBehaviour([](Behaviour& b) {
    if (b.awoken_) b.OnDestroy();
  });
  // The generation moves on: every reference to this node now reads null.
  node.slot_->generation += 1;
  scheduler_.destroyed_ += 1;  // lifelines may be cut from now on
  for (Node* child : node.Children()) DestroyTree(*child);
  graveyard_.push_back(&node);
  --liveNodes_;
}

void Engine::Reclaim() {
  bool colliderGone = false;
  for (Node* node : graveyard_) {
    colliderGone = colliderGone || node->collider_.has_value();
    if (node->routineCount_ != 0) scheduler_.Abandon(*node);
    NodeSlot* slot = node->slot_;
    slot->node = nullptr;
    node->~Node();
#if CW_ASAN
    ::operator delete(node, std::align_val_t(alignof(Node)));
#endif
    freeCells_.push_back(reinterpret_cast<NodeCell*>(slot));  // the slot is its cell's first member
  }
  graveyard_.clear();
  // The slots outlive their nodes, so the entries of the nodes gone still read null here.
  if (colliderGone) std::erase_if(colliders_, [](const ColliderEntry& e) { return !e.node; });
}

void Engine::DontDestroyOnLoad(Node& node) {
  if (node.parent_ != nullptr) node.SetParent(nullptr, true);
  node.ForEachInSubtree([](Node& n) { n.sceneId_ = 0; });
}

Node* Engine::Find(std::string_view name) const {
  for (Node* root : Roots()) {
    if (!root->ActiveInHierarchy()) continue;
    Node* found = nullptr;
    root->ForEachInSubtree([&](Node& n) {
      if (found == nullptr && n.ActiveInHierarchy() && n.Name() == name) found = &n;
    });
    if (found != nullptr) return found;
  }
  return nullptr;
}

void Engine::RegisterScene(std::string name, std::function<void(Engine&)> build) {
  sceneBuilders_[std::move(name)] = std::move(build);
}

bool Engine::HasScene(std::string_view name) const { return sceneBuilders_.count(std::string(name)) > 0; }

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(std::string_view name) {
  auto load = std::make_shared<SceneLoad>();
  load->sceneName = name;
  if (!HasScene(name)) {
    log.Error("Scene \"" + std::string(name) + "\" does not exist; the load is ignored");
    load->isDone = true;
    return load;
  }
  pendingLoad_ = load;
  return load;
}

void Engine::ApplySceneLoad() {
  if (!pendingLoad_) return;
  auto load = std::move(pendingLoad_);
  LoadSceneNow(load->sceneName);
  load->isDone = true;
}

bool Engine::LoadSceneNow(std::string_view name) {
  auto it = sceneBuilders_.find(std::string(name));
  if (it == sceneBuilders_.end()) {
    log.Error("Scene \"" + std::string(name) + "\" does not exist");
    return false;
  }
  std::vector<Node*> leaving;
  for (Node* root : Roots()) {
    if (root->sceneId_ == activeSceneId_) leaving.push_back(root);
  }
  for (Node* root : leaving) Destroy(*root);
  ++activeSceneId_;
  activeSceneName_ = it->first;
  BeginBuild();
  it->second(*this);
  EndBuild();
  return true;
}

void Engine::EnableCollider(Node& node) {
  BoxCollider* box = node.GetCollider();
  if (box == nullptr || box->enabled) return;
  box->enabled = true;
  if (!box->registered) {
    box->registered = true;
    colliders_.push_back({Ref<Node>(node)});
  }
  TouchColliders();
}

Engine::RayHit Engine::Raycast(glm::vec3 origin, glm::vec3 direction) const {
  RayHit best;
  bool anyGone = false;
  for (ColliderEntry& entry : colliders_) {
    Node* node = entry.node.Get();
    if (node == nullptr) {
      anyGone = true;
      continue;
    }
    BoxCollider* box = node->GetCollider();
    if (box == nullptr || !box->enabled || !node->ActiveInHierarchy()) continue;
    // In the box's own space the test is a plain slab test; t is the same in both spaces.
    const std::uint64_t version = node->WorldVersion();
    if (entry.version != version) {
      entry.toLocal = glm::inverse(node->WorldMatrix());
      entry.version = version;
    }
    const glm::mat4& toLocal = entry.toLocal;
    const glm::vec3 o = glm::vec3(toLocal * glm::vec4(origin, 1.0F));
    const glm::vec3 d = glm::vec3(toLocal * glm::vec4(direction, 0.0F));
    const glm::vec3 low = box->center - box->size * 0.5F;
    const glm::vec3 high = box->center + box->size * 0.5F;
    float enter = 0.0F;
    float leave = 1e30F;
    bool miss = false;
    for (int axis = 0; axis < 3 && !miss; ++axis) {
      if (std::abs(d[axis]) < 1e-9F) {
        miss = o[axis] < low[axis] || o[axis] > high[axis];
        continue;
      }
      float t1 = (low[axis] - o[axis]) / d[axis];
      float t2 = (high[axis] - o[axis]) / d[axis];
      if (t1 > t2) std::swap(t1, t2);
      enter = std::max(enter, t1);
      leave = std::min(leave, t2);
      miss = enter > leave;
    }
    if (miss || enter <= 0.0F) continue;
    if (best.node == nullptr || enter < best.t) best = {node, enter};
  }
  if (anyGone) std::erase_if(colliders_, [](const ColliderEntry& e) { return !e.node; });
  return best;
}

void Engine::RecordTrace(std::string_view name, std::initializer_list<TraceField> fields) {
  TraceRecord record{std::string(name), {{"tick", static_cast<long long>(tick_)}}};
  for (const auto& [key, value] : fields) {
    std::visit(
        [&, key = key](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string_view>) {
            record.fields.emplace_back(key, std::string(v));
          } else {
            record.fields.emplace_back(key, v);
          }
        },
        value);
  }
  traceSink->Record(std::move(record));
}

RoutineHandle Invoke(Node& owner, double seconds, std::function<void()> fn) {
  struct Call {
    static Routine Run(double s, std::function<void()> f) {
      co_await Wait(s);
      f();
    }
  };
  return owner.StartRoutine(Call::Run(seconds, std::move(fn)));
}

}  // namespace cw

namespace cw {

void SpawnEffect(Engine& engine, const Template* effect, glm::vec3 position, double lifetime) {
  if (effect == nullptr) return;
  Node& node = engine.Instantiate(*effect, position);
  if (Effect* e = node.GetEffect()) e->Play();
  Invoke(node, lifetime, [&engine, ref = Ref<Node>(node)] {
    if (Node* n = ref.Get()) engine.Destroy(*n);
  });
}

}  // namespace cw
