// Numbers from and to text, the same on every toolchain and in every locale. The browser
// build's libc++ 13 has no floating-point std::from_chars / std::to_chars.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace platform {

namespace numbers_internal {
bool ParseDouble(std::string_view text, double& out);
}

// The whole of `text` as a number: no spaces, no '+', no hexadecimal; false leaves `out` alone.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    double d = 0;
    if (!numbers_internal::ParseDouble(text, d)) return false;
    out = static_cast<T>(d);
    return true;
  } else {
    const char* end = text.data() + text.size();
    T value{};
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end) return false;
    out = value;
    return true;
  }
}

// The shortest text that reads back as the same float.
std::string FormatShortest(float value);

}  // namespace platform
