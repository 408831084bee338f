#include "board/TileManager.h"

namespace cw {

void TileGrid::Allocate(int size) {
  size_ = size < 0 ? 0 : size;
  cells_.assign(static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_), Ref<TileManager>());
}

}  // namespace cw
