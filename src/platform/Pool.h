#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/Sanitizer.h"

namespace cw {

// Fixed-size objects from chunks, reused through a free list: building and
// tearing down a board then costs almost no calls to malloc.
class PoolBase {
 public:
  virtual ~PoolBase() = default;
};

template <class T>
class Pool final : public PoolBase {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  struct Deleter {
    Pool* pool = nullptr;
    void operator()(T* object) const {
      object->~T();
#if CW_ASAN
      ::operator delete(object, std::align_val_t(alignof(T)));
#else
      pool->free_.push_back(object);
#endif
    }
  };
  using Ptr = std::unique_ptr<T, Deleter>;

  void Release(T* object) { Deleter{this}(object); }

  template <class... Args>
  Ptr Make(Args&&... args) {
#if CW_ASAN
    void* memory = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
#else
    if (free_.empty()) Grow();
    void* memory = free_.back();
    free_.pop_back();
#endif
    // Default-initialised, not value-initialised: our types initialise every
    // member themselves, and zeroing the whole object first doubles the cost.
    if constexpr (sizeof...(Args) == 0) {
      return Ptr(new (memory) T, Deleter{this});
    } else {
      return Ptr(new (memory) T(std::forward<Args>(args)...), Deleter{this});
    }
  }

 private:
  static constexpr std::size_t kChunk = 128;
  struct alignas(T) Cell {
    unsigned char bytes[sizeof(T)];
  };

  // Chunks double up to kChunk, so a type with one object per engine (a controller) takes one cell,
  // not a chunk of them; they are left uninitialised (make_unique would zero them).
  void Grow() {
    const std::size_t count = std::min(kChunk, std::max<std::size_t>(1, capacity_));
    // new without () default-initialises, as make_unique_for_overwrite does (which older libc++ lacks).
    auto& chunk = chunks_.emplace_back(std::unique_ptr<Cell[]>(new Cell[count]));
    capacity_ += count;
    for (std::size_t i = count; i > 0; --i) free_.push_back(&chunk[i - 1]);
  }

  std::vector<std::unique_ptr<Cell[]>> chunks_;
  std::vector<void*> free_;
  std::size_t capacity_ = 0;
};

}  // namespace cw
