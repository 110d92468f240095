// The coroutine types of the standard library, under one name on every toolchain: the
// browser build's libc++ 13 still keeps them in <experimental/coroutine>.
#pragma once

#include <version>  // defines _LIBCPP_VERSION under libc++

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <experimental/coroutine>
namespace platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace platform::coro
#else
#include <coroutine>
namespace platform::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace platform::coro
#endif
