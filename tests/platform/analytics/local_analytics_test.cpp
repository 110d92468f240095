// The local analytics provider: nothing before its start, one flushed JSON line per event,
// a file that never grows past its cap, and a file it cannot write reported once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/analytics.h"
#include "platform/system/log.h"
#include "testing/engine_fixture.h"

namespace {

using platform::LocalAnalytics;

std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// 2024-05-01 10:00:00 local, in ticks of 100 ns since 0001-01-01.
constexpr int64_t kMay1st = 638501544000000000LL;

LocalAnalytics::Options InFolder(const testing_support::TempDir& dir, size_t maxBytes = 1 << 20) {
  LocalAnalytics::Options o;
  o.file = dir.path() / "analytics.jsonl";
  o.maxBytes = maxBytes;
  o.localTicks = [] { return kMay1st; };
  return o;
}

TEST(LocalAnalytics, RecordsNothingBeforeItStartsAndOneSessionHoweverOftenItIsStarted) {
  testing_support::TempDir dir;
  LocalAnalytics a(InFolder(dir));
  a.Record("round_end", {{"flips", 3}});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "analytics.jsonl")) << "no file before the start";
  a.Initialize();
  a.Initialize();
  a.Record("round_end", {{"flips", 3}});
  EXPECT_EQ(a.initializeCalls(), 2);
  auto lines = FileLines(dir.path() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["event"], "session_start");
  EXPECT_EQ(nlohmann::json::parse(lines[1])["event"], "round_end");
}

TEST(LocalAnalytics, EachEventIsOneJsonLineOnDiskAsSoonAsItIsRecorded) {
  testing_support::TempDir dir;
  LocalAnalytics a(InFolder(dir));
  a.Initialize();
  a.Record("round_end", {{"place", 1}, {"character", 2}, {"ending", "landing"}, {"won", true}, {"amount", 2.5},
                         {"note", "quote \" and\nnewline"}});
  // Read while the provider is still open: the line is already flushed.
  auto lines = FileLines(dir.path() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            R"({"time":"2024-05-01T10:00:00.000","session":63850154400000,"event":"round_end","place":1,)"
            R"("character":2,"ending":"landing","won":true,"amount":2.5,"note":"quote \" and\nnewline"})");
  EXPECT_EQ(a.lines(), lines);
}

TEST(LocalAnalytics, AFullFileMovesAsideSoTheNewestLinesAreKeptAndTheFileStaysUnderItsCap) {
  testing_support::TempDir dir;
  const size_t cap = 1000;
  {
    LocalAnalytics a(InFolder(dir, cap));
    a.Initialize();
    for (int i = 0; i < 40; ++i) a.Record("unlock", {{"index", i}});
  }
  // A later run appends to what is there and still keeps the cap.
  LocalAnalytics b(InFolder(dir, cap));
  b.Initialize();
  for (int i = 40; i < 60; ++i) b.Record("unlock", {{"index", i}});
  const auto file = dir.path() / "analytics.jsonl";
  auto previous = file;
  previous += ".1";
  EXPECT_LE(std::filesystem::file_size(file), cap);
  EXPECT_LE(std::filesystem::file_size(previous), cap);
  auto lines = FileLines(file);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(nlohmann::json::parse(lines.back())["index"], 59);
  // Nothing between the two files was lost: the older file ends where the newer one starts.
  auto older = FileLines(previous);
  ASSERT_FALSE(older.empty());
  auto indexOf = [](const std::string& line) {
    auto j = nlohmann::json::parse(line);
    return j.contains("index") ? j["index"].get<int>() : -1;
  };
  int last = indexOf(older.back());
  int first = -1;
  for (auto& l : lines)
    if ((first = indexOf(l)) >= 0) break;
  EXPECT_EQ(first, last + 1);
}

TEST(LocalAnalytics, AFileThatCannotBeWrittenIsReportedOnceAndTheEventsStayInMemory) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "analytics.jsonl");  // a folder where the file should be
  platform::Log log(false);
  auto o = InFolder(dir);
  o.log = &log;
  LocalAnalytics a(std::move(o));
  a.Initialize();
  a.Record("unlock", {{"index", 1}});
  a.Record("unlock", {{"index", 2}});
  EXPECT_EQ(a.lines().size(), 3u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0].text, testing::HasSubstr("analytics: cannot write"));
}

TEST(LocalAnalytics, TimesAreLocalDateAndTimeToTheMillisecond) {
  struct Case {
    int64_t ticks;
    const char* text;
  };
  const Case cases[] = {
      {0, "0001-01-01T00:00:00.000"},
      {kMay1st + 1234 * 10000LL, "2024-05-01T10:00:01.234"},
      {630822816000000000LL, "2000-01-01T00:00:00.000"},
      {630874656000000000LL - 10000, "2000-02-29T23:59:59.999"},  // the last millisecond of a leap day
  };
  for (const Case& c : cases) EXPECT_EQ(LocalAnalytics::TimeText(c.ticks), c.text) << c.ticks;
}

}  // namespace
