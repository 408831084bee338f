#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/Asset.h"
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

// Anything that lives on a node and dies with it: behaviours and parts.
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
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* object);         // NOLINT(google-explicit-constructor)
  Ref(T& object) : Ref(&object) {}  // NOLINT(google-explicit-constructor)

  T* Get() const { return (slot_ != nullptr && slot_->generation == generation_) ? object_ : nullptr; }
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

struct Transform {
  glm::vec3 position{0.0F};
  glm::vec3 euler{0.0F};  // degrees: pitch about x, yaw about y, roll about z
  glm::vec3 scale{1.0F};
};

// Renderable with a material swap.
struct Renderer : Component {
  Asset mesh;
  Asset material;
  bool enabled = true;
};

// Animation parameters: triggers fired and on/off flags, read by the renderer and tests.
struct Animator : Component {
  bool enabled = true;
  std::vector<std::string> firedTriggers;
  std::vector<std::pair<std::string, bool>> flags;

  void SetTrigger(std::string_view name);
  void SetFlag(std::string_view name, bool value);
  bool GetFlag(std::string_view name) const;
  int TriggerCount(std::string_view name) const;
};

// A particle effect emitter.
struct Effect : Component {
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
struct BoxCollider : Component {
  glm::vec3 center{0.0F};
  glm::vec3 size{1.0F};
  bool enabled = true;
};

// A controller: named fields filled by the scene layout and the entry points
// the engine drives. Awake when first active, Start on the first tick after,
// Update every tick while active and enabled (only after WantUpdates()).
class Behaviour : public Component {
 public:
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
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

 private:
  friend class Node;
  friend class Engine;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool updateRegistered_ = false;
};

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
  const std::vector<Node*>& Children() const { return children_; }
  void SetParent(Node* parent, bool keepWorldPosition = false);
  Node* FindChild(std::string_view name) const;
  // Depth-first over the subtree, this node first, children in layout order.
  Node* FindInSubtree(std::string_view name);
  template <class F>
  void ForEachInSubtree(F&& fn);

  // Transform. Positions are local unless named world; rotations are local.
  const Transform& Local() const { return local_; }
  glm::vec3 LocalPosition() const { return local_.position; }
  void SetLocalPosition(glm::vec3 p) { local_.position = p; }
  glm::vec3 LocalEuler() const { return local_.euler; }
  void SetLocalEuler(glm::vec3 e) { local_.euler = e; }
  glm::vec3 LocalScale() const { return local_.scale; }
  void SetLocalScale(glm::vec3 s) { local_.scale = s; }
  glm::vec3 Position() const;
  void SetPosition(glm::vec3 world);

  // Parts.
  Renderer* GetRenderer() const { return renderer_.get(); }
  Animator* GetAnimator() const { return animator_.get(); }
  Effect* GetEffect() const { return effect_.get(); }
  BoxCollider* GetCollider() const { return collider_.get(); }
  UiElement* GetUi() const { return ui_.get(); }
  Renderer& AddRenderer(Asset mesh, Asset material);
  Animator& AddAnimator();
  Effect& AddEffect(Asset kind);
  BoxCollider& AddCollider(glm::vec3 center, glm::vec3 size);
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
  friend class Engine;
  friend class Scheduler;
  template <class T>
  friend class Ref;

  Node(Engine& engine, NodeSlot& slot, std::string_view name);
  ~Node();
  void AttachComponent(Component& c) { c.node_ = this; }
  void RefreshActive(bool parentActive);
  void AwakeBehaviours();

  Engine* engine_;
  NodeSlot* slot_;
  std::string name_;
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  Transform local_;
  int sceneId_ = 0;
  std::uint32_t routineCount_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool alive_ = true;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Animator> animator_;
  std::unique_ptr<Effect> effect_;
  std::unique_ptr<BoxCollider> collider_;
  std::unique_ptr<UiElement> ui_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

template <class T>
Ref<T>::Ref(T* object) {
  if (object == nullptr) return;
  Node* node = nullptr;
  if constexpr (std::is_base_of_v<Node, T>) {
    node = object;
  } else {
    static_assert(std::is_base_of_v<Component, T>, "Ref<T> needs a Node or a Component");
    node = &object->GetNode();
  }
  slot_ = node->slot_;
  generation_ = slot_->generation;
  object_ = object;
}

template <class F>
void Node::ForEachInSubtree(F&& fn) {
  fn(*this);
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->ForEachInSubtree(fn);
}

template <class T>
T* Node::Get() const {
  for (const auto& b : behaviours_) {
    if (auto* t = dynamic_cast<T*>(b.get())) return t;
  }
  return nullptr;
}

template <class T>
T* Node::GetInChildren() {
  if (T* t = Get<T>()) return t;
  for (Node* child : children_) {
    if (T* t = child->GetInChildren<T>()) return t;
  }
  return nullptr;
}

}  // namespace cw
