// Authored JSON text is read quickly when it is plainly well-formed and by nlohmann's parser
// otherwise: either way the document (value types included) and every message are
// nlohmann's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/json_scan.h"
#include "platform/scene/scene.h"

namespace {

using json = nlohmann::json;

// Equal values of equal types all the way down (json's == takes 1, 1u and 1.0 as equal).
::testing::AssertionResult Same(const json& a, const json& b, const std::string& at = "") {
  // type_name() says "number" for signed, unsigned and floating values alike, so a signed 1
  // against an unsigned 1 is shown as "number 1 vs number 1": the difference is then in the type
  // alone.
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " " << a.dump() << " vs " << b.type_name()
                                         << " " << b.dump();
  if (a.is_object()) {
    // With equal sizes, the paired iterators below reach their ends together, so `ib` needs no
    // check of its own.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": " << a.size() << " vs " << b.size() << " keys";
    // nlohmann::json keeps object keys sorted, so equal objects line up pair by pair whatever
    // order the text had.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key()) return ::testing::AssertionFailure() << at << ": key " << ia.key() << " vs " << ib.key();
      // The path grows on the way down: a difference in {"b": {"c": [3]}} is reported at "/b/c/0".
      if (auto r = Same(*ia, *ib, at + "/" + ia.key()); !r) return r;
    }
  } else if (a.is_array()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": " << a.size() << " vs " << b.size() << " items";
    for (size_t i = 0; i < a.size(); ++i)
      if (auto r = Same(a[i], b[i], at + "/" + std::to_string(i)); !r) return r;
  } else if (a.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    // Comparing the bytes tells -0.0 from 0.0, which == takes as equal, and allows no rounding
    // difference in the last bit.
    if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
  } else if (a != b) {
    // Strings, booleans, integers and null end here. Their types are already known to match, so ==
    // is strict enough.
    return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
  }
  return ::testing::AssertionSuccess();
}

// What nlohmann's parser alone makes of `text`: the document, or the message.
struct Reference {
  json doc;
  // Empty when the text was accepted; otherwise `doc` stays null.
  std::string error;
};
Reference ParsedByNlohmann(const std::string& text) {
  Reference r;
  try {
    r.doc = json::parse(text);
  } catch (const json::exception& e) {
    // The base class covers parse_error as well as out_of_range, which a number such as 1e999
    // raises. The prefix is the one ParseJsonText puts before the message, so the two can be
    // compared whole.
    r.error = std::string("invalid JSON: ") + e.what();
  }
  return r;
}

// Whether the quick reader took the text whole (else nlohmann's parser read it).
bool TakenQuickly(const std::string& text) {
  json out;
  // This handler is nlohmann's own builder of documents, fed here by ScanJson instead of its
  // parser. It lives in the library's `detail` namespace, so a library update may change it.
  nlohmann::detail::json_sax_dom_parser<json> dom(out, true);
  // What was built in `out` is dropped; only the answer counts.
  return platform::ScanJson(text, dom);
}

struct Text {
  const char* name;
  std::string text;
  // False does not mean the text is faulty. Integers past 18 digits and a leading byte order mark
  // are valid for nlohmann's parser, and must then give its document rather than an error.
  bool quick;  // the plain form: the quick reader takes it
};

// gtest finds this by argument type, so it has to stay in the namespace of Text. Without it a
// failure would print the raw value instead of the case's name.
void PrintTo(const Text& t, std::ostream* os) { *os << t.name; }

class JsonText : public testing::TestWithParam<Text> {};

TEST_P(JsonText, ReadsAsNlohmannReadsIt) {
  const Text& t = GetParam();
  const Reference want = ParsedByNlohmann(t.text);
  json got;
  std::string error;
  const bool ok = platform::ParseJsonText(t.text, got, &error);
  // The reference decides which branch applies, so a case never states whether its text is valid.
  if (want.error.empty()) {
    ASSERT_TRUE(ok) << error;
    EXPECT_TRUE(Same(got, want.doc));
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, want.error);
    EXPECT_TRUE(got.is_null()) << "nothing of a refused text is kept";
  }
  // Which reader took the text can be checked only where the quick one is in use; the checks above
  // hold either way.
  if (platform::kJsonScan) {
    EXPECT_EQ(TakenQuickly(t.text), t.quick);
  }
}

// Any number of 18 digits fits in 64 bits, so the quick reader can take it without an overflow
// check; 18446744073709551615 has 20 and goes to the other parser. The nul_byte case passes its
// length, 4, since a string built from the literal alone would stop at the zero and become the
// valid "[1]".
INSTANTIATE_TEST_SUITE_P(
    Forms, JsonText,
    testing::Values(
        Text{"objects_and_lists", R"( { "a": [1, 2, {"b": []}], "c": {}, "d": [[]] } )", true},
        Text{"empty_text", "", false}, Text{"only_space", " \n\t\r ", false},
        Text{"scalars", R"([true, false, null, "", "x"])", true},
        // Non-negative integers are unsigned, signed ones signed (-0 too), anything else a double.
        Text{"integers", "[0, -0, 7, -7, 123456789012345678, -123456789012345678]", true},
        Text{"doubles", "[0.5, -0.0, 1e5, 1E-5, 2.5e+3, 0.1, 3.14159265358979323846, 1e308, 2.2250738585072014e-308]", true},
        Text{"integers_past_18_digits", "[18446744073709551615, 18446744073709551616, -9223372036854775809]", false},
        Text{"double_too_large", "[1e999]", false}, Text{"double_too_small", "[1e-999]", false},
        Text{"escapes", R"(["a\"b\\c\/d\be\ff\ng\rh\ti"])", true},
        Text{"unicode_escapes", R"(["\u0041\u00e9\u041a\u20AC\ud83d\ude00\u0000\uFFFF"])", true},
        Text{"lone_high_surrogate", R"(["\ud83d x"])", false}, Text{"lone_low_surrogate", R"(["\ude00"])", false},
        Text{"high_surrogate_then_other", R"(["\ud83d\u0041"])", false}, Text{"short_escape", R"(["\u12"])", false},
        Text{"bad_hex", R"(["\u12g4"])", false},
        Text{"utf8", "[\"\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8 \xe2\x86\xbb \xf0\x9f\x98\x80 \x7f\"]", true},
        Text{"duplicate_keys", R"({"a": 1, "a": 2, "b": {"c": 1, "c": [3]}})", true},
        Text{"key_order", R"({"zeta": 1, "alpha": 2, "Mid": 3})", true},
        Text{"byte_order_mark", "\xef\xbb\xbf{\"a\": 1}", false},
        // Faults: nlohmann's reading gives the message, with its line and column.
        Text{"truncated", R"({"a": [1, 2)", false}, Text{"trailing_comma", R"({"a": 1,})", false},
        Text{"missing_colon", R"({"a" 1})", false}, Text{"unquoted_key", "{a: 1}", false},
        Text{"leading_zero", "[01]", false}, Text{"bare_minus", "[-]", false},
        Text{"dot_without_digits", "[1.]", false}, Text{"exponent_without_digits", "[1e]", false},
        Text{"plus_sign", "[+1]", false}, Text{"bad_literal", "[tru]", false},
        Text{"literal_run_on", "[truex]", false}, Text{"text_after_value", R"({"a": 1} x)", false},
        Text{"two_values", "1 2", false}, Text{"control_character", "[\"a\x01\"]", false},
        Text{"raw_newline_in_string", "[\"a\nb\"]", false}, Text{"bad_escape", R"(["\x"])", false},
        Text{"unterminated_string", R"(["abc)", false}, Text{"lone_continuation_byte", "[\"\x80\"]", false},
        Text{"overlong_utf8", "[\"\xc0\xaf\"]", false}, Text{"surrogate_in_utf8", "[\"\xed\xa0\x80\"]", false},
        Text{"past_u10ffff", "[\"\xf4\x90\x80\x80\"]", false}, Text{"cut_utf8", "[\"\xe2\x86\"]", false},
        Text{"comment", "[1] // no", false}, Text{"nul_byte", std::string("[1]\0", 4), false}));

TEST(JsonText, NestingPastTheLimitIsRefusedWithItsOwnMessage) {
  for (int levels : {128, 129, 1000}) {
    // For 2 levels this is "[[]]": valid JSON whose only trouble can be its depth.
    const std::string text = std::string(levels, '[') + std::string(levels, ']');
    json out;
    std::string error;
    // The limit is inclusive: 128 levels load and 129 do not. The message comes from
    // ParseJsonText, not from nlohmann, so this case cannot go through the comparison above.
    EXPECT_EQ(platform::ParseJsonText(text, out, &error), levels <= 128) << levels;
    if (levels > 128) {
      EXPECT_EQ(error, "invalid JSON: nested deeper than 128 levels");
    }
  }
}

// Every file the game ships reads to the very document nlohmann's parser makes, and in the
// quick way (the point of it: the start-up reads them all).
TEST(JsonText, EveryAssetFileReadsQuicklyToTheSameDocument) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SOMERSAULT_SOURCE_ASSETS)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    // Binary mode keeps line endings as they are on disk, so both readers get the file's exact
    // bytes.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const Reference want = ParsedByNlohmann(text.str());
    // An asset that nlohmann refuses ends the test here, since there is no document to compare
    // with.
    ASSERT_TRUE(want.error.empty()) << entry.path() << ": " << want.error;
    json got;
    std::string error;
    ASSERT_TRUE(platform::ParseJsonText(text.str(), got, &error)) << entry.path() << ": " << error;
    EXPECT_TRUE(Same(got, want.doc)) << entry.path();
    if (platform::kJsonScan) {
      EXPECT_TRUE(TakenQuickly(text.str())) << entry.path();
    }
    ++files;
  }
  // An empty folder would otherwise pass without a single comparison.
  EXPECT_GT(files, 20u) << "the assets folder was found";
}

}  // namespace
