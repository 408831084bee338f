#pragma once

// The coroutine library under one name: GCC and newer libc++ have <coroutine>; the libc++ the browser
// build's clang comes with still keeps it as <experimental/coroutine>, where clang's C++20 coroutines look too.
#if __has_include(<coroutine>)
#include <coroutine>
namespace cw::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace cw::coro
#else
#include <experimental/coroutine>
namespace cw::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace cw::coro
#endif
