// The quick JSON reader against nlohmann's parser: whatever text the quick reader takes must
// be valid JSON and give exactly the document nlohmann's parser gives (same kinds of value,
// same numbers to the bit, same strings, same key order). Giving up is always allowed: the
// loader then reads the text with nlohmann's parser.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/scene/json_scan.h"

namespace {

using json = nlohmann::json;

bool Same(const json& a, const json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::object: {
      if (a.size() != b.size()) return false;
      for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i.key() != j.key() || !Same(*i, *j)) return false;
      }
      return true;
    }
    case json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!Same(a[i], b[i])) return false;
      }
      return true;
    }
    case json::value_t::number_float: {
      // Bit for bit: -0.0 is not 0.0 here.
      const double x = a.get<double>(), y = b.get<double>();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return a == b;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  json quick;
  nlohmann::detail::json_sax_dom_parser<json> sax(quick, false);
  if (!platform::ScanJson(text, sax)) return 0;
  const json full = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (full.is_discarded()) {
    std::fprintf(stderr, "the quick reader took text nlohmann's parser refuses\n");
    std::abort();
  }
  if (!Same(quick, full)) {
    std::fprintf(stderr, "the quick reader built another document:\n%s\n%s\n", quick.dump().c_str(), full.dump().c_str());
    std::abort();
  }
  return 0;
}
