// A quick reader for well-formed JSON text, feeding the same SAX calls nlohmann's parser
// makes (start_object, key, string, number_unsigned...), in the same order with the same
// values, so the document built is the same. It takes only the plain form our files use and
// gives up, returning false, on anything else: a syntax error, a byte-order mark, an
// integer of more than 18 digits, a number a double cannot hold, a SAX call that
// refuses. The caller then reads the text again with nlohmann's parser, whose message (line,
// column, token) is the one the player sees. Every byte is looked at once and runs of plain
// characters are copied whole: the game's start-up files read in about half the
// instructions nlohmann's parser takes (building the document is most of what is left).
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Doubles are read with std::from_chars, which not every standard library has.
#if defined(__GLIBCXX__)
inline constexpr bool kJsonScan = true;

template <class Sax>
class JsonScan {
 public:
  JsonScan(std::string_view text, Sax& sax) : p_(text.data()), end_(text.data() + text.size()), sax_(sax) {}

  // True when the whole text was one well-formed value and every SAX call accepted.
  bool Run() {
    SkipSpace();
    if (!Value(0)) return false;
    SkipSpace();
    return p_ == end_;
  }

 private:
  // Deeper than this is the caller's own limit to report, through its parser.
  static constexpr int kDeepest = 512;
  static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool Value(int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(depth + 1);
      case '[': return Array(depth + 1);
      case '"':
        if (!String(text_)) return false;
        return sax_.string(text_);
      case 't': return Literal("true") && sax_.boolean(true);
      case 'f': return Literal("false") && sax_.boolean(false);
      case 'n': return Literal("null") && sax_.null();
      default: return Number();
    }
  }

  bool Object(int depth) {
    if (depth > kDeepest || !sax_.start_object(kUnknownSize)) return false;
    ++p_;
    SkipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return sax_.end_object();
    }
    for (;;) {
      if (p_ == end_ || *p_ != '"' || !String(key_) || !sax_.key(key_)) return false;
      SkipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      SkipSpace();
      if (!Value(depth)) return false;
      SkipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return sax_.end_object();
      }
      if (*p_ != ',') return false;
      ++p_;
      SkipSpace();
    }
  }

  bool Array(int depth) {
    if (depth > kDeepest || !sax_.start_array(kUnknownSize)) return false;
    ++p_;
    SkipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return sax_.end_array();
    }
    for (;;) {
      if (!Value(depth)) return false;
      SkipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return sax_.end_array();
      }
      if (*p_ != ',') return false;
      ++p_;
      SkipSpace();
    }
  }

  bool Literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  static bool Continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return c >= low && c <= high;
  }

  // A UTF-8 sequence after its lead byte, with the ranges nlohmann accepts (no overlong
  // forms, no surrogates, nothing past U+10FFFF); p_ is on the lead byte.
  bool Utf8() {
    const auto lead = static_cast<unsigned char>(*p_);
    const std::size_t left = static_cast<std::size_t>(end_ - p_) - 1;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(p_[i]); };
    std::size_t n = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      n = 1;
      if (left < 1 || !Continuation(at(1))) return false;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      n = 2;
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
      if (left < 2 || !Continuation(at(1), low, high) || !Continuation(at(2))) return false;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      n = 3;
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
      if (left < 3 || !Continuation(at(1), low, high) || !Continuation(at(2)) || !Continuation(at(3))) return false;
    } else {
      return false;
    }
    p_ += n + 1;
    return true;
  }

  // Four hex digits after "\u" (p_ on the u, left on the last digit), or -1.
  long Hex4() {
    if (end_ - p_ < 5) return -1;
    long v = 0;
    for (int i = 1; i <= 4; ++i) {
      const char c = p_[i];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return -1;
    }
    p_ += 4;
    return v;
  }

  // A \u escape, a surrogate pair taken together, written out as UTF-8.
  bool Escaped(std::string& out) {
    long code = Hex4();
    if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (end_ - p_ < 3 || p_[1] != '\\' || p_[2] != 'u') return false;
      p_ += 2;
      const long low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    auto put = [&](long byte) { out += static_cast<char>(byte); };
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6)), put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12)), put(0x80 | ((code >> 6) & 0x3F)), put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18)), put(0x80 | ((code >> 12) & 0x3F)), put(0x80 | ((code >> 6) & 0x3F)), put(0x80 | (code & 0x3F));
    }
    return true;
  }

  // p_ is on the opening quote; the characters go to `out`, escapes decoded.
  bool String(std::string& out) {
    out.clear();
    ++p_;
    const char* run = p_;
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (c == '\\') {
        out.append(run, p_);
        if (++p_ == end_) return false;
        switch (*p_) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u':
            if (!Escaped(out)) return false;
            break;
          default: return false;
        }
        run = ++p_;
      } else if (c < 0x20) {
        return false;
      } else if (c >= 0x80) {
        if (!Utf8()) return false;
      } else {
        ++p_;
      }
    }
    return false;
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  bool Number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (Digit(*p_)) {
      while (p_ != end_ && Digit(*p_)) ++p_;
    } else {
      return false;
    }
    const char* digitsEnd = p_;
    bool real = false;
    if (p_ != end_ && *p_ == '.') {
      real = true;
      ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      real = true;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (p_ != end_ && Digit(*p_)) return false;  // "01"
    if (!real) {
      const char* digits = start + (negative ? 1 : 0);
      if (digitsEnd - digits > 18) return false;  // near the integer limits: nlohmann's rules
      std::uint64_t v = 0;
      for (const char* d = digits; d != digitsEnd; ++d) v = v * 10 + static_cast<std::uint64_t>(*d - '0');
      // As nlohmann: a minus sign makes a signed integer (-0 too), none an unsigned one.
      if (negative) return sax_.number_integer(-static_cast<std::int64_t>(v));
      return sax_.number_unsigned(v);
    }
    // Correctly rounded, as strtod is, and deaf to the locale's decimal point.
    double value = 0;
    const auto [end, ec] = std::from_chars(start, p_, value);
    if (ec != std::errc() || end != p_ || !std::isfinite(value)) return false;
    number_.assign(start, p_);
    return sax_.number_float(value, number_);
  }

  const char* p_;
  const char* end_;
  Sax& sax_;
  std::string text_, key_, number_;
};

// Reads `text` into `sax`; false when it gives up (see above), with `sax` then in an
// unfinished state the caller throws away.
template <class Sax>
bool ScanJson(std::string_view text, Sax& sax) {
  return JsonScan<Sax>(text, sax).Run();
}
#else
inline constexpr bool kJsonScan = false;

template <class Sax>
bool ScanJson(std::string_view, Sax&) {
  return false;
}
#endif

}  // namespace platform
