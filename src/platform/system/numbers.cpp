/*
 * Converts text to double and float to short text, with the charconv functions where the library
 * has them for floating point and with strtod and snprintf elsewhere. Both parsers write out only
 * on success.
 */
#include "platform/system/numbers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

#if defined(__cpp_lib_to_chars)

bool numbers_internal::ParseDouble(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  double value = 0;
  auto [p, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || p != end) return false;
  out = value;
  return true;
}

std::string FormatShortest(float value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminator, so the length comes from its end pointer.
  return std::string(buffer, result.ptr);
}

#else

bool numbers_internal::ParseDouble(std::string_view text, double& out) {
  // strtod reads more than from_chars does: leading spaces, '+', hexadecimal. Refuse those.
  if (text.empty() || text.front() == '+' || text.front() == ' ' || text.front() == '\t') return false;
  std::string_view digits = text.front() == '-' ? text.substr(1) : text;
  if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
  std::string copy(text);
  char* end = nullptr;
  // strtod does not clear errno, so an old ERANGE would refuse a good number.
  errno = 0;
  double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
  out = value;
  return true;
}

std::string FormatShortest(float value) {
  // The fewest significant digits that read back as the same float (at most 9).
  char buffer[64];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    // 0.25f gives "0.2" at one digit, which is another float, and stops at two; NaN equals nothing
    // and runs all nine.
    if (std::strtof(buffer, nullptr) == value) break;
  }
  return buffer;
}

#endif

}  // namespace platform
