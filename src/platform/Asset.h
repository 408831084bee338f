#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// A named asset (sprite, mesh, material, sound, effect) by interned id:
// cheap to copy and compare; the renderer and tests look it up by name.
class Asset {
 public:
  Asset() = default;
  explicit Asset(std::string_view name);

  bool IsSet() const { return id_ != 0; }
  std::uint32_t Id() const { return id_; }
  const std::string& Name() const;

  friend bool operator==(Asset a, Asset b) { return a.id_ == b.id_; }

 private:
  std::uint32_t id_ = 0;
};

}  // namespace cw
