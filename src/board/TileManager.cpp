#include "board/TileManager.h"

namespace cw {

Node* TileManager::TapImage() {
  if (!tapImage && tapImageTemplate != nullptr && canvas) tapImage = GetEngine().Instantiate(*tapImageTemplate, *canvas);
  return tapImage.Get();
}

void TileGrid::Allocate(int size) {
  size_ = size < 0 ? 0 : size;
  cells_.assign(static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_), Ref<TileManager>());
}

}  // namespace cw
