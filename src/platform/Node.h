#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Asset.h"
#include "platform/Pool.h"
#include "platform/Routine.h"

namespace cw {

class Engine;
class Node;
struct UiElement;
enum class UiKind : std::uint8_t;

// The slot a node lives in. Slots are never freed while the engine lives, so a
// reference can always test its generation, even after the node is gone.
struct NodeSlot {
  std::uint32_t generation = 1;
  Node* node = nullptr;
};

// A behaviour's link to the node it lives on and dies with.
class Component {
 public:
  virtual ~Component() = default;
  Node& GetNode() const { return *node_; }

 private:
  friend class Node;
  Node* node_ = nullptr;
};

// A reference that turns null when its object is destroyed, like the engine
// objects the rules test with "if it exists".
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}            // NOLINT(google-explicit-constructor)
  Ref(T* object);                   // NOLINT(google-explicit-constructor)
  Ref(T& object) : Ref(&object) {}  // NOLINT(google-explicit-constructor)

  T* Get() const { return (slot_ != nullptr && slot_->generation == generation_) ? object_ : nullptr; }
  // Without the liveness test: only for hot loops that know nothing was destroyed.
  T* Unchecked() const { return object_; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  NodeSlot* slot_ = nullptr;
  std::uint32_t generation_ = 0;
  T* object_ = nullptr;
};

// A node reference needs no object pointer: the slot names the node.
template <>
class Ref<Node> {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}           // NOLINT(google-explicit-constructor)
  Ref(Node* node);                 // NOLINT(google-explicit-constructor)
  Ref(Node& node) : Ref(&node) {}  // NOLINT(google-explicit-constructor)

  Node* Get() const { return (slot_ != nullptr && slot_->generation == generation_) ? slot_->node : nullptr; }
  Node* operator->() const { return Get(); }
  Node& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const Node* b) { return a.Get() == b; }

 private:
  NodeSlot* slot_ = nullptr;
  std::uint32_t generation_ = 0;
};

struct Transform {
  glm::vec3 position{0.0F};
  glm::vec3 euler{0.0F};  // degrees: pitch about x, yaw about y, roll about z
  glm::vec3 scale{1.0F};
};

// Parts are plain data inside their node.

// Renderable with a material swap.
struct Renderer {
  Asset mesh;
  Asset material;
  bool enabled = true;
  glm::vec2 textureOffset{0.0F};  // the main texture's offset (the fog drifts with it)
};

// Animation parameters: triggers fired and on/off flags, read by the renderer and tests.
struct Animator {
  bool enabled = true;
  std::vector<std::string> firedTriggers;
  std::vector<std::pair<std::string, bool>> flags;

  void SetTrigger(std::string_view name);
  void SetFlag(std::string_view name, bool value);
  bool GetFlag(std::string_view name) const;
  int TriggerCount(std::string_view name) const;
};

// A sound source: the window's audio output plays what it holds.
struct AudioSource {
  Asset clip;
  float volume = 1.0F;  // 0..1
  float pitch = 1.0F;   // playback rate: 0.5 plays an octave lower, taking twice as long
  bool loop = false;
  bool playing = false;
  int plays = 0;  // times started from the beginning
  void Play() {
    playing = true;
    ++plays;
  }
  void Stop() { playing = false; }
};

// A particle effect emitter.
struct Effect {
  Asset kind;
  bool playing = false;
  int plays = 0;
  void Play() {
    playing = true;
    ++plays;
  }
  void Stop() { playing = false; }
};

// Box for ray casts from the camera.
struct BoxCollider {
  glm::vec3 center{0.0F};
  glm::vec3 size{1.0F};
  bool enabled = true;      // switch through Engine::EnableCollider or TouchColliders so ray users notice
  bool registered = false;  // known to the engine's ray casts
};

// A controller: named fields filled by the scene layout and the entry points
// the engine drives. Awake when first active, OnEnable whenever it becomes
// active, Start on the first tick after,
// Update every tick while active and enabled (only after WantUpdates()).
class Behaviour : public Component {
 public:
  virtual void Awake() {}
  // Each time the object becomes active (the first time right after Awake).
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  // In a world nothing draws and as it is now, the scaled time before which Update changes nothing;
  // ticks before it may be skipped. By default none: Update may act on any tick.
  virtual double QuietUntil() const { return -std::numeric_limits<double>::infinity(); }
  virtual void OnDestroy() {}
  virtual void OnFocus(bool /*hasFocus*/) {}

  bool enabled = true;

  Engine& GetEngine() const;
  RoutineHandle StartRoutine(Routine routine);
  void StopAllRoutines();
  bool IsActiveAndEnabled() const;

 protected:
  // Opts in to the per-tick Update call; call from the constructor or Awake.
  void WantUpdates();
  // The same, for an Update that changes only looks: a world nothing draws never calls it.
  void WantUpdatesWhenDrawn();

 private:
  friend class Node;
  friend class Engine;
  std::size_t typeSlot_ = 0;
  bool hasAwake_ = true;
  bool hasStart_ = true;
  bool hasOnEnable_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool updateRegistered_ = false;
};

// Iterates a sibling list; the next sibling is read before the body runs, so
// the current node may be destroyed or moved inside the loop.
class NodeRange {
 public:
  class Iterator {
   public:
    explicit Iterator(Node* node);
    Node* operator*() const { return node_; }
    Iterator& operator++();
    bool operator!=(const Iterator& other) const { return node_ != other.node_; }

   private:
    Node* node_;
    Node* next_;
  };
  explicit NodeRange(Node* first) : first_(first) {}
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(nullptr); }
  bool empty() const { return first_ == nullptr; }

 private:
  Node* first_;
};

// Behaviours come from per-type pools of their engine.
struct BehaviourDeleter {
  void (*release)(void* pool, Behaviour* behaviour) = nullptr;
  void* pool = nullptr;
  void operator()(Behaviour* behaviour) const { release(pool, behaviour); }
};
using BehaviourPtr = std::unique_ptr<Behaviour, BehaviourDeleter>;

// UI elements come from their engine's pool too. UiElement is only declared
// here, so the deleter that returns one is defined where the type is complete.
struct UiDeleter {
  Pool<UiElement>* pool = nullptr;
  void operator()(UiElement* ui) const;
};
using UiPtr = std::unique_ptr<UiElement, UiDeleter>;

// A node of the scene tree: a name, an active flag, a transform and optional
// parts and behaviours. Created and destroyed through the Engine.
class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Engine& GetEngine() const { return *engine_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }
  bool IsAlive() const { return alive_; }
  int SceneId() const { return sceneId_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Node* Parent() const { return parent_; }
  NodeRange Children() const { return NodeRange(firstChild_); }
  std::size_t ChildCount() const { return childCount_; }
  void SetParent(Node* parent, bool keepWorldPosition = false);
  // Moves this node after its siblings: drawn over them, found after them.
  void SetAsLastSibling();
  Node* FindChild(std::string_view name) const;
  // Depth-first over the subtree, this node first, children in layout order.
  Node* FindInSubtree(std::string_view name);
  template <class F>
  void ForEachInSubtree(F&& fn);

  // Transform. Positions are local unless named world; rotations are local.
  const Transform& Local() const { return local_; }
  glm::vec3 LocalPosition() const { return local_.position; }
  void SetLocalPosition(glm::vec3 p) {
    local_.position = p;
    ++transformVersion_;
  }
  glm::vec3 LocalEuler() const { return local_.euler; }
  void SetLocalEuler(glm::vec3 e) {
    local_.euler = e;
    ++transformVersion_;
  }
  glm::vec3 LocalScale() const { return local_.scale; }
  void SetLocalScale(glm::vec3 s) {
    local_.scale = s;
    ++transformVersion_;
  }
  // Changes whenever this node's or an ancestor's transform does: a key for cached world data.
  std::uint64_t WorldVersion() const;
  // A root's position is its own, read and set here: walks move roots every frame.
  glm::vec3 Position() const { return parent_ == nullptr ? local_.position : PositionUnderParent(); }
  void SetPosition(glm::vec3 world) {
    ++transformVersion_;
    if (parent_ == nullptr) {
      local_.position = world;
      return;
    }
    SetPositionUnderParent(world);
  }
  glm::mat4 WorldMatrix() const;

  // Parts.
  Renderer* GetRenderer() { return renderer_ ? &*renderer_ : nullptr; }
  const Renderer* GetRenderer() const { return renderer_ ? &*renderer_ : nullptr; }
  Animator* GetAnimator() const { return animator_.get(); }
  Effect* GetEffect() const { return effect_.get(); }
  AudioSource* GetAudioSource() const { return audio_.get(); }
  AudioSource& AddAudioSource(Asset clip, bool loop = false);
  BoxCollider* GetCollider() { return collider_ ? &*collider_ : nullptr; }
  const BoxCollider* GetCollider() const { return collider_ ? &*collider_ : nullptr; }
  UiElement* GetUi() const { return ui_.get(); }
  Renderer& AddRenderer(Asset mesh, Asset material);
  Animator& AddAnimator();
  Effect& AddEffect(Asset kind);
  // A disabled collider costs nothing until Engine::EnableCollider switches it on.
  BoxCollider& AddCollider(glm::vec3 center, glm::vec3 size, bool enabled = true);
  UiElement& AddUi(UiKind kind);

  // Behaviours.
  template <class T, class... Args>
  T& Add(Args&&... args);
  template <class T>
  T* Get() const;
  template <class T>
  T* GetInChildren();

  RoutineHandle StartRoutine(Routine routine);
  void StopAllRoutines();

 private:
  glm::vec3 PositionUnderParent() const;
  void SetPositionUnderParent(glm::vec3 world);
  friend class Engine;
  friend class Scheduler;
  friend class NodeRange;
  template <class T>
  friend class Ref;
  friend class Ref<Node>;

  Node(Engine& engine, NodeSlot& slot, std::string_view name);
  ~Node();
  void AttachComponent(Component& c) { c.node_ = this; }
  void RefreshActive(bool parentActive);
  void AwakeBehaviours();

  Engine* engine_;
  NodeSlot* slot_;
  std::string name_;
  // Siblings form an intrusive list: removal is O(1) and keeps the layout order.
  Node* parent_ = nullptr;
  Node* firstChild_ = nullptr;
  Node* lastChild_ = nullptr;
  Node* prevSibling_ = nullptr;
  Node* nextSibling_ = nullptr;
  std::uint32_t childCount_ = 0;
  Transform local_;
  int sceneId_ = 0;
  std::uint32_t routineCount_ = 0;
  std::uint64_t transformVersion_ = 1;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool alive_ = true;
  // The small parts live inside the node; the large ones on the heap.
  std::optional<Renderer> renderer_;
  std::optional<BoxCollider> collider_;
  std::unique_ptr<Effect> effect_;
  std::unique_ptr<AudioSource> audio_;
  std::unique_ptr<Animator> animator_;
  UiPtr ui_;
  // Most nodes carry one behaviour or none: the first needs no list.
  BehaviourPtr behaviour_;
  std::vector<BehaviourPtr> moreBehaviours_;

  template <class F>
  void ForEachBehaviour(F&& fn) const {
    if (behaviour_) fn(*behaviour_);
    for (const auto& b : moreBehaviours_) fn(*b);
  }
};

// Inline: the engine asks it of every updating behaviour on every tick.
inline bool Behaviour::IsActiveAndEnabled() const { return enabled && GetNode().ActiveInHierarchy(); }

inline NodeRange::Iterator::Iterator(Node* node) : node_(node), next_(node != nullptr ? node->nextSibling_ : nullptr) {}

inline NodeRange::Iterator& NodeRange::Iterator::operator++() {
  node_ = next_;
  next_ = node_ != nullptr ? node_->nextSibling_ : nullptr;
  return *this;
}

inline Ref<Node>::Ref(Node* node) {
  if (node == nullptr) return;
  slot_ = node->slot_;
  generation_ = slot_->generation;
}

template <class T>
Ref<T>::Ref(T* object) {
  static_assert(std::is_base_of_v<Component, T>, "Ref<T> needs a Node or a Behaviour");
  if (object == nullptr) return;
  Node* node = &object->GetNode();
  slot_ = node->slot_;
  generation_ = slot_->generation;
  object_ = object;
}

template <class F>
void Node::ForEachInSubtree(F&& fn) {
  fn(*this);
  for (Node* child : Children()) child->ForEachInSubtree(fn);
}

namespace detail {
std::size_t NextTypeSlot();
template <class T>
std::size_t TypeSlot() {
  static const std::size_t slot = NextTypeSlot();
  return slot;
}
}  // namespace detail

template <class T>
T* Node::Get() const {
  // The exact type is the common case and needs no dynamic_cast.
  if (behaviour_ && behaviour_->typeSlot_ == detail::TypeSlot<T>()) return static_cast<T*>(behaviour_.get());
  if (auto* t = dynamic_cast<T*>(behaviour_.get())) return t;
  for (const auto& b : moreBehaviours_) {
    if (auto* t = dynamic_cast<T*>(b.get())) return t;
  }
  return nullptr;
}

template <class T>
T* Node::GetInChildren() {
  if (T* t = Get<T>()) return t;
  for (Node* child : Children()) {
    if (T* t = child->GetInChildren<T>()) return t;
  }
  return nullptr;
}

}  // namespace cw
