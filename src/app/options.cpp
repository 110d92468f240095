/*
 * Turns the command line into an Options value, or into one line of text saying why it was
 * refused, and works out the data folder. ParseOptions takes a leading command word first, then
 * walks the remaining words, and last checks the combinations that can be judged only once every
 * word is read. Hold ranges go through ParseHoldRange, and the HoldRange it fills then yields its
 * values through Count and At. Reasons for a refusal travel through a string pointer that may be
 * null. Only MakeDataDir creates anything on disk; the other folder functions just form a path.
 */
#include "app/options.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "platform/system/numbers.h"
#include "platform/system/printable.h"

namespace app {

namespace {

using platform::ParseNumber;

// A value from the command line inside a message: escaped and cut short.
std::string Shown(const std::string& value) { return platform::Printable(value, 40); }

}  // namespace

// Both ends count: 0.2:1.8:0.05 gives 1.6 / 0.05 = 32 steps and so 33 values, and FROM equal to TO
// gives one. A TO that is off the grid is not reached: 0:1:0.3 has 4 values and ends on 0.9. A
// step of zero or less, or a reversed range, is empty.
int HoldRange::Count() const {
  if (step <= 0 || to < from) return 0;
  // A hair of slack so 0.2:1.8:0.05 ends on 1.8 despite the binary fractions.
  return static_cast<int>(std::floor((to - from) / step + 1e-6)) + 1;
}

// Each value is worked out from its index instead of by adding steps up, so rounding errors do not
// pile up along the range. The index is not checked: callers keep it from 0 to Count() - 1.
double HoldRange::At(int index) const {
  // Rounded to the microsecond, so 0.2 + 3 x 0.05 prints and plays as 0.35.
  return std::round((from + index * step) * 1e6) / 1e6;
}

// Fills `out` only after every check has passed, so a refused text leaves the caller's range as it
// was. For "0.2:1.8:0.05" the colons are at a = 3 and b = 7, and the pieces are the 3 characters
// from 0, the 3 characters from 4 and the rest from 8.
bool ParseHoldRange(const std::string& text, HoldRange& out, std::string* error) {
  HoldRange r;
  const size_t a = text.find(':');
  // With no colon at all, b takes over a's npos, so the single test of b below covers a text with
  // no separator as well as one with a single separator.
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Exactly two colons are wanted: "1:2" fails on the first half of the test, "0:1:0.1:5" on the
  // second.
  if (b == std::string::npos || text.find(':', b + 1) != std::string::npos)
    return fail("'" + Shown(text) + "' is not FROM:TO:STEP");
  // Infinity and NaN have to be turned away before the range checks: those are plain comparisons,
  // and a NaN compares false in each of them and would pass.
  if (!ParseNumber(text.substr(0, a), r.from) || !ParseNumber(text.substr(a + 1, b - a - 1), r.to) ||
      !ParseNumber(text.substr(b + 1), r.step) || !std::isfinite(r.from) || !std::isfinite(r.to) ||
      !std::isfinite(r.step))
    return fail("'" + Shown(text) + "' is not FROM:TO:STEP in seconds");
  if (r.from < 0 || r.to < r.from) return fail("'" + Shown(text) + "' needs 0 <= FROM <= TO");
  if (r.step <= 0) return fail("'" + Shown(text) + "' needs a STEP above 0");
  if (r.Count() > 1000) return fail("'" + Shown(text) + "' has more than 1000 values");
  out = r;
  return true;
}

// A raw string, printed as it stands, so its line breaks and indentation are what the user sees.
// Nothing ties it to the parser: an option or a default changed in the code has to be changed here
// by hand as well.
std::string UsageText() {
  return R"(Usage: somersault [options]
       somersault prefs list|get KEY|set KEY INT|delete KEY [--data DIR]
       somersault render-pictures DIR
       somersault --sweep PLACE [--out FILE] [--data DIR] [--character N] [--trick N]
                  [--crouch FROM:TO:STEP] [--air FROM:TO:STEP] [--jobs N]
       somersault stats [--data DIR]

Play:
  --headless          run without a window (deterministic, 60 frames a second)
  --scene NAME        scene to load from assets/scenes (default: main)
  --data DIR          data folder (default: $XDG_DATA_HOME/somersault)
  --assets DIR        assets folder (default: the game's own)
  --lang ru|en        language of the texts (default: the system's)
  --frames N          headless: run N frames
  --seconds S         headless: run S seconds of game time
  --script FILE       input timeline: 'at SECONDS down [X Y]|up|hold S [X Y]|move X Y|
                      key NAME [S]|click PATH|drag PATH DX DY S|quit', '#' comments
  --report            print one JSON object on standard output when the run ends
  --debug-draw        draw the scene's markers (spawn points, targets, anchors) as spheres
  --round PLACE       start straight in a round at this place
  --trace FILE        write one CSV row per frame
                      (time,state,pitch,flips,spin,trickMeter,height,turns)
  --bot N             play N rounds with random timings (with --seed S)
  --seed S            seed of the bot (default 1)
  --log-level L       debug, info or error: the least a log line must be to be
                      printed (default info; debug adds the contact diagnostics)
  --ads off|SETTINGS  the built-in ad network: off, or any of fill=F (share of requests
                      filled, 0..1), latency=S, watch=S (rewarded video), fail=MESSAGE
                      (what unfilled requests report); default fill=1,latency=0.25,watch=5

Stats:
  stats               a summary of the analytics log in the data folder: rounds and win
                      rate per place, best flips, unlocks, adverts shown
  --help              this text

Success map (--sweep PLACE): plays a round for every crouch hold x air hold of a grid,
headless, with a fresh in-memory store, and prints the map; the picture goes to FILE
(default: sweep-place-PLACE.png in the data folder).
  --character N       only this character (default: every one; a cell wins when all do)
  --trick N           the trick flown (default 0)
  --crouch F:T:S      crouch holds in seconds (default 0.2:1.8:0.05)
  --air F:T:S         holds in the air in seconds (default 0:2.5:0.05)
  --jobs N            worker processes (default: one per core)
  --help              this text

Keys in a window: touch or left mouse button to play, space takes a screenshot,
R reloads the scene (back to the menu).
)";
}

// A variable that is set but empty counts as unset. Without the test of its first character, an
// empty XDG_DATA_HOME would give the relative path "somersault" and put the data wherever the
// program was started.
std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "somersault";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "somersault";
  // With neither variable to go by, the data depends on the current folder: a run started
  // elsewhere gets a different data folder.
  return std::filesystem::current_path() / "somersault-data";
}

std::filesystem::path DataDir(const Options& options) {
  return options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
}

std::optional<std::filesystem::path> MakeDataDir(const Options& options, std::ostream& err) {
  std::filesystem::path dataDir = DataDir(options);
  std::error_code ec;
  // The error_code form reports failure through `ec` instead of throwing. Its return value is no
  // sign of failure, since it is also false when the folder already exists; that is why `ec` is
  // tested.
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    err << "cannot create the data folder " << dataDir << ": " << ec.message() << "\n";
    return std::nullopt;
  }
  return dataDir;
}

// Stops at the first mistake and returns nothing, with the reason in `error` when that is not
// null; on success `error` is left alone. argc must be at least 1, because the program's name is
// skipped unseen. A plain value option given twice keeps the later value.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  // The spelled-out return type lets a caller refuse in one expression, `return fail(...)`,
  // although the body returns a bare nullopt.
  auto fail = [&](const std::string& why) -> std::optional<Options> {
    if (error) *error = why;
    return std::nullopt;
  };
  size_t i = 0;
  // Gathered during the walk and judged after it, because --sweep may come later: "--jobs 4
  // --sweep 0" is valid.
  std::vector<std::string> sweepOnly;  // options that mean something only with --sweep
  // A command word counts only in first place. In "--data D stats" the last word reaches the loop
  // below and is refused as an unknown option.
  if (!args.empty() && args[0] == "prefs") {
    o.command = Options::Command::Prefs;
    ++i;
  } else if (!args.empty() && args[0] == "stats") {
    o.command = Options::Command::Stats;
    ++i;
  } else if (!args.empty() && args[0] == "render-pictures") {
    o.command = Options::Command::RenderPictures;
    if (args.size() < 2) return fail("render-pictures needs a folder");
    o.picturesDir = args[1];
    i = 2;
  }
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) -> const std::string* {
      // "--data --report" lacks its folder: an option is never taken as a value.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return nullptr;
      (void)what;
      // Moves `i` onto the value, so the loop's own step then goes past it; `a` still refers to
      // the option. The pointer stays valid because `args` is not changed during the walk. Only a
      // double dash stops a word from being a value, so "--frames -5" gets here and is refused by
      // the range check with its own message.
      return &args[++i];
    };
    // Writes the message itself, for example "option --data needs a folder", so callers then
    // return nullopt directly; going through fail would overwrite it.
    auto need = [&](const std::string* v, const std::string& what) {
      if (!v) {
        if (error) *error = "option " + a + " needs " + what;
        return false;
      }
      return true;
    };
    // An empty folder or file name would quietly mean "here" or "the default" (with --data,
    // the player's own data folder): refused.
    auto needPath = [&](const std::string* v, const std::string& what) {
      if (!need(v, what)) return false;
      // An empty word gets through the two lambdas above, as it exists and does not begin with two
      // dashes.
      if (v->empty()) {
        if (error) *error = a + " takes " + what + ", not an empty path";
        return false;
      }
      return true;
    };
    // Negative values ("prefs set K -1") are words, not options.
    if (o.command == Options::Command::Prefs && a.rfind("--", 0) != 0 && a != "-h") {
      // Words and options may be mixed: "prefs --data D get K" leaves "get" and "K" here, since D
      // was already taken as the value of --data. How many words there are is checked after the
      // loop.
      o.prefsArgs.push_back(a);
      continue;
    }
    if (a == "--help" || a == "-h") {
      // Returns at once, past the later words and the combination checks, so "--out F --help"
      // shows the help. A mistake before --help is still reported.
      o.command = Options::Command::Help;
      return o;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--report") {
      o.report = true;
    } else if (a == "--debug-draw") {
      o.debugDraw = true;
    } else if (a == "--scene") {
      auto v = value("a name");
      if (!needPath(v, "a scene name")) return std::nullopt;
      o.scene = *v;
    } else if (a == "--data") {
      auto v = value("a folder");
      if (!needPath(v, "a folder")) return std::nullopt;
      o.dataDir = *v;
    } else if (a == "--assets") {
      auto v = value("a folder");
      if (!needPath(v, "a folder")) return std::nullopt;
      o.assetsDir = *v;
    } else if (a == "--lang") {
      auto v = value("ru or en");
      if (!need(v, "ru or en")) return std::nullopt;
      if (*v != "ru" && *v != "en") return fail("--lang takes ru or en, not '" + Shown(*v) + "'");
      o.language = *v;
    } else if (a == "--frames") {
      auto v = value("a count");
      long long n = 0;
      if (!need(v, "a number of frames")) return std::nullopt;
      // `n` is wider than an int, so the upper limit needs a test of its own.
      if (!ParseNumber(*v, n) || n < 0 || n > INT_MAX)
        return fail("--frames takes a whole number from 0 to 2147483647, not '" + Shown(*v) + "'");
      o.frames = n;
    } else if (a == "--seconds") {
      auto v = value("seconds");
      double s = 0;
      if (!need(v, "a number of seconds")) return std::nullopt;
      // Infinity and NaN both get past s < 0, hence the separate finite test.
      if (!ParseNumber(*v, s) || !std::isfinite(s) || s < 0)
        return fail("--seconds takes a number of seconds, 0 or more, not '" + Shown(*v) + "'");
      o.seconds = s;
    } else if (a == "--script") {
      auto v = value("a file");
      if (!needPath(v, "a file")) return std::nullopt;
      o.script = *v;
    } else if (a == "--round") {
      auto v = value("a place");
      int n = 0;
      if (!need(v, "a place index")) return std::nullopt;
      if (!ParseNumber(*v, n) || n < 0)
        return fail("--round takes a place index from 0 to 2147483647, not '" + Shown(*v) + "'");
      o.round = n;
    } else if (a == "--trace") {
      auto v = value("a file");
      if (!needPath(v, "a file")) return std::nullopt;
      o.trace = *v;
    } else if (a == "--bot") {
      auto v = value("rounds");
      int n = 0;
      if (!need(v, "a number of rounds")) return std::nullopt;
      if (!ParseNumber(*v, n) || n < 1)
        return fail("--bot takes a number of rounds from 1 to 2147483647, not '" + Shown(*v) + "'");
      o.botRounds = n;
    } else if (a == "--seed") {
      auto v = value("a seed");
      unsigned long long s = 0;
      if (!need(v, "a seed")) return std::nullopt;
      if (!ParseNumber(*v, s))
        return fail("--seed takes a whole number from 0 to 18446744073709551615, not '" + Shown(*v) + "'");
      o.seed = s;
    } else if (a == "--sweep") {
      auto v = value("a place");
      int n = 0;
      if (!need(v, "a place index")) return std::nullopt;
      if (!ParseNumber(*v, n) || n < 0)
        return fail("--sweep takes a place index from 0 to 2147483647, not '" + Shown(*v) + "'");
      // Only a command that is still the default Play can become a sweep. This refuses "stats
      // --sweep 0", and also a second --sweep.
      if (o.command != Options::Command::Play) return fail("--sweep is a command of its own");
      o.command = Options::Command::Sweep;
      o.sweepPlace = n;
    } else if (a == "--out") {
      auto v = value("a file");
      if (!needPath(v, "a file")) return std::nullopt;
      o.sweepOut = *v;
      sweepOnly.push_back(a);
    } else if (a == "--character" || a == "--trick" || a == "--jobs") {
      auto v = value("a number");
      int n = 0;
      if (!need(v, "a number")) return std::nullopt;
      // One branch serves three options, and `a` tells them apart: --jobs starts at 1, while 0 is
      // a valid character or trick.
      if (!ParseNumber(*v, n) || n < (a == "--jobs" ? 1 : 0))
        return fail(a + " takes a whole number from " + (a == "--jobs" ? "1" : "0") + " to 2147483647, not '" + Shown(*v) +
                    "'");
      if (a == "--character") o.sweepCharacter = n;
      else if (a == "--trick") o.sweepTrick = n;
      else o.sweepJobs = n;
      sweepOnly.push_back(a);
    } else if (a == "--crouch" || a == "--air") {
      auto v = value("a range");
      if (!need(v, "FROM:TO:STEP")) return std::nullopt;
      std::string why;
      // Parses straight into the chosen axis of the grid. To hold an axis at one value, give equal
      // ends and any step above 0: "0.5:0.5:1" has the single value 0.5.
      if (!ParseHoldRange(*v, a == "--crouch" ? o.sweepCrouch : o.sweepAir, &why)) return fail(a + ": " + why);
      sweepOnly.push_back(a);
    } else if (a == "--log-level") {
      auto v = value("a level");
      if (!need(v, "debug, info or error")) return std::nullopt;
      if (*v == "debug") o.logLevel = platform::LogLevel::Debug;
      else if (*v == "info") o.logLevel = platform::LogLevel::Info;
      else if (*v == "error") o.logLevel = platform::LogLevel::Error;
      else return fail("--log-level takes debug, info or error, not '" + Shown(*v) + "'");
    } else if (a == "--ads") {
      auto v = value("settings");
      if (!need(v, "off or fill=F,latency=S,watch=S,fail=MESSAGE")) return std::nullopt;
      std::string why;
      // "off" is caught before the settings parser and leaves the settings untouched. The parser's
      // reason is shown with a limit of 160, since Shown's 40 is meant for a single value.
      if (*v == "off") o.adsOff = true;
      else if (!platform::SimulatedAdSettings::Parse(*v, o.adSettings, &why)) return fail("--ads: " + platform::Printable(why, 160));
    } else {
      return fail("unknown option '" + Shown(a) + "' (see --help)");
    }
  }
  if (o.command == Options::Command::Prefs) {
    auto& p = o.prefsArgs;
    // Each size test stands before the look at p[0], so a bare "prefs" with no words is refused
    // without reading an empty list.
    bool ok = (p.size() == 1 && p[0] == "list") || (p.size() == 2 && (p[0] == "get" || p[0] == "delete")) ||
              (p.size() == 3 && p[0] == "set");
    if (!ok) return fail("prefs takes: list | get KEY | set KEY INT | delete KEY");
    // The number is parsed only to refuse a bad one early; `v` is dropped and prefsArgs keeps the
    // text.
    if (p[0] == "set") {
      int v = 0;
      if (!ParseNumber(p[2], v))
        return fail("prefs set takes a whole number from -2147483648 to 2147483647, not '" + Shown(p[2]) + "'");
    }
  }
  if (o.frames && o.seconds) return fail("give --frames or --seconds, not both");
  // These clashes are looked for after the walk, so they are found in either order: "--bot 5
  // --sweep 0" is refused just like "--sweep 0 --bot 5".
  if (o.command == Options::Command::Sweep) {
    // The sweep plays its own rounds, headless.
    if (o.round) return fail("--sweep plays its own rounds: leave out --round");
    if (o.botRounds) return fail("--sweep plays its own rounds: leave out --bot");
    if (!o.script.empty()) return fail("--sweep plays its own rounds: leave out --script");
    if (!o.trace.empty()) return fail("--sweep writes no trace: leave out --trace");
    if (o.frames || o.seconds) return fail("--sweep plays each round to its end: leave out --frames and --seconds");
  } else if (!sweepOnly.empty() && o.command != Options::Command::Help) {
    // Names the first such option as typed: "--jobs 2 --trick 1" complains of --jobs. It holds for
    // prefs, stats and render-pictures as well as for play.
    return fail(sweepOnly.front() + " goes with --sweep PLACE");
  }
  return o;
}

}  // namespace app
