#pragma once

#include <string>

#include "platform/Engine.h"

namespace cw {

// The loading screens: each waits and opens its successor, chosen by its own
// scene name.
class LoaderManager final : public Behaviour {
 public:
  static constexpr double kLoadingSeconds = 1.0;

  void Start() override;
  static std::string SuccessorOf(std::string_view sceneName);

  Ref<Node> backgroundImage;
  Asset ipadSizeSprite;
  Asset xsSizeSprite;
};

}  // namespace cw
