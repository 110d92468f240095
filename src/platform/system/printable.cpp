/*
 * Turns arbitrary bytes into bounded, single-line text for messages, escaping control bytes and
 * marking a cut.
 */
#include "platform/system/printable.h"

namespace platform {

std::string Printable(std::string_view text, size_t maxBytes) {
  size_t shown = text.size();
  if (shown > maxBytes) {
    // The first byte dropped is text[shown], in range because shown is below text.size() here.
    shown = maxBytes;
    // Never half a UTF-8 character: back up over continuation bytes.
    while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xc0) == 0x80) --shown;
  }
  std::string out;
  out.reserve(shown + 8);
  for (size_t i = 0; i < shown; ++i) {
    // Unsigned, so UTF-8 bytes from 0x80 up don't compare as negative and get escaped; a newline
    // (0x0a) becomes \x0a.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (shown < text.size()) out += "...";
  return out;
}

std::string Quoted(std::string_view text, size_t maxBytes) { return "\"" + Printable(text, maxBytes) + "\""; }

}  // namespace platform
