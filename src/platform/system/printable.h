// Outside text (keys, script lines, option values) shown inside one-line messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The text with control characters and DEL written as \xNN (so a message stays one line
// and cannot move the terminal's cursor), cut after `maxBytes` bytes of input (at a
// character boundary) with "..." added.
std::string Printable(std::string_view text, size_t maxBytes = 80);

// Printable(text) in double quotes: "key".
std::string Quoted(std::string_view text, size_t maxBytes = 80);

}  // namespace platform
