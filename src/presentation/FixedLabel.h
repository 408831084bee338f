#pragma once

#include <string>

#include "platform/Engine.h"

namespace cw {

// A label whose translation key is fixed in the layout: the localization
// service keeps it in the current language by itself.
class FixedLabel final : public Behaviour {
 public:
  explicit FixedLabel(std::string key) : key_(std::move(key)) {}
  void Awake() override;
  void OnDestroy() override;

 private:
  std::string key_;
  bool registered_ = false;
};

}  // namespace cw
