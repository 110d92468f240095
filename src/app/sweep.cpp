/*
 * Plays a grid of rounds, one for each crouch hold, air hold and character, and reports which
 * holds win. Sweep checks the settings against the scene, lists the rounds as jobs, and plays them
 * in this process or shares them among forked workers that answer over pipes. Results are stored
 * by job index, so the order in which they arrive does not matter. The caller gets either a
 * complete map or a fault. RunSweep then prints the map through TextMap and saves it as a picture;
 * both read cells through Summarise.
 */
#include "app/sweep.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "app/bot.h"
#include "app/register_game.h"
#include "app/round_log.h"
#include "app/run.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/font.h"
#include "platform/system/host.h"
#include "platform/system/worker.h"

namespace app {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Builds new options on each call, because the engine takes ownership of the store, the ad network
// and the analytics. Each round therefore starts from its own in-memory store, and no round sees
// what another one saved.
platform::EngineOptions QuietEngine(const SweepSource& source) {
  platform::EngineOptions eo;
  eo.assetsDir = source.assetsDir;
  eo.extraSceneDirs = source.extraSceneDirs;
  eo.echoLog = false;
  eo.language = "en";
  eo.registerGame = game::RegisterGameComponents;
  // Rounds for a measurement: past the privacy prompt, no advert over them, nothing recorded.
  auto store = std::make_unique<platform::MemoryPrefStore>();
  store->SetInt("PrivacyPolicyOnStart", 1);
  eo.prefs = std::move(store);
  eo.adNetwork = std::make_unique<platform::NullAdNetwork>();
  eo.analytics = std::make_unique<platform::NullAnalytics>();
  return eo;
}

// What the scene offers, read once before the rounds.
struct SceneFacts {
  int places = 0;
  int characters = 0;
  std::string placeName;
};

// Returns nothing only when the scene does not load or has no manager. A place out of range is not
// refused here: its name stays empty, and Sweep refuses it using the count returned.
std::optional<SceneFacts> ReadScene(const SweepSource& source, int place, std::string* error) {
  platform::Engine engine(QuietEngine(source));
  if (!engine.LoadScene(source.scene, error)) return std::nullopt;
  auto* manager = engine.world().FindFirstActive<game::GameManager>();
  if (!manager) {
    if (error) *error = "the scene '" + source.scene + "' has no round to play";
    return std::nullopt;
  }
  SceneFacts facts;
  facts.places = manager->PlaceCount();
  facts.characters = static_cast<int>(manager->characterTemplates.size());
  if (place >= 0 && place < facts.places) {
    if (platform::Transform* spawn = manager->trickPlaces[static_cast<size_t>(place)].trickSpawn.get()) {
      // The place is named after the spawn point's parent, or after the spawn point itself when it
      // has none.
      platform::Transform* parent = spawn->parent();
      facts.placeName = (parent ? parent : spawn)->gameObject().name();
    }
  }
  return facts;
}

// One round, in an engine of its own: the character and trick chosen through the game's
// own calls, the round started as the retry button starts it, then played like the bot.
SweepRound PlayCell(const SweepSource& source, const SweepSettings& s, int character, double crouch, double air,
                    std::string* error) {
  platform::Engine engine(QuietEngine(source));
  SweepRound result;
  // On this and the other early failures the result goes back as it was made; the caller tells a
  // failure by the text in error, not by the result.
  if (!engine.LoadScene(source.scene, error)) return result;
  auto* manager = engine.world().FindFirstActive<game::GameManager>();
  if (!manager) {
    if (error) *error = "the scene '" + source.scene + "' has no round to play";
    return result;
  }
  // Both choices come before StartInRound, which loads the scene again to begin the round. The
  // manager pointer belongs to the scene loaded first and is not used after that call.
  manager->SetSkinIndex(character);
  manager->SetTrickIndex(s.trick);
  if (StartInRound(engine, s.place, error) != RoundStart::Started) return result;
  RoundPlan plan;
  // The plan holds moments, not durations, each built on the one before. A press at 0.5 with a
  // crouch of 1.0, a gap of 0.2 and an air hold of 0.4 gives a release at 1.5, an air press at 1.7
  // and an air release at 2.1.
  plan.press = s.pressAt;
  plan.release = plan.press + crouch;
  plan.airPress = plan.release + s.airGap;
  plan.airRelease = plan.airPress + air;
  // The round's log lines go into a local string and are dropped, so they don't mix with the map
  // or the progress lines.
  std::ostringstream lines;
  RoundLog log(lines);
  std::optional<RoundOutcome> outcome = PlayRound(engine, plan, log, s.roundLimit);
  // A round without an outcome is not an error: nothing is written to error here, so the sweep
  // goes on.
  if (!outcome) return result;
  result.flips = outcome->flips;
  // A landing counts as a win only if the round did not fail; an upright landing off the target
  // becomes Ground, and any other ending a Fall.
  if (outcome->ending == "landing") result.end = outcome->roundFailed ? RoundEnd::Ground : RoundEnd::Win;
  else result.end = RoundEnd::Fall;
  return result;
}

int Cores() { return platform::UsableCores(); }

// All three are indices, not values: k points into map.characters. When only character 3 is swept,
// k is 0 and characters[0] is 3.
struct Job {
  int crouch, air;
  size_t k;
};

// A pipe may take only part of the text, so the rest is offered again until all is written. An
// interrupted call is retried; any other failure gives false.
bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Folds the rounds of all characters in one cell together. Wins with 2 and 1 flips plus a fall
// give wins 2, fewest 1 and most 2. The flip counts mean something only when wins is above 0.
SweepCell Summarise(const SweepMap& map, int crouch, int air) {
  SweepCell cell;
  for (size_t k = 0; k < map.characters.size(); ++k) {
    const SweepRound& r = map.At(crouch, air, k);
    switch (r.end) {
      case RoundEnd::Win:
        // The first win sets the value outright: taking the minimum with a starting 0 would always
        // give 0.
        cell.fewestFlips = cell.wins == 0 ? r.flips : std::min(cell.fewestFlips, r.flips);
        cell.mostFlips = cell.wins == 0 ? r.flips : std::max(cell.mostFlips, r.flips);
        ++cell.wins;
        break;
      case RoundEnd::Ground: cell.ground = true; break;
      case RoundEnd::Fall: break;
      case RoundEnd::Unfinished: cell.unfinished = true; break;
    }
  }
  return cell;
}

// Fault code 2 means the command line asked for something the scene or grid does not have, 1 that
// the work itself failed. Both progress and fault may be left empty.
std::optional<SweepMap> Sweep(const SweepSource& source, const SweepSettings& settings,
                              const std::function<void(int, int)>& progress, SweepFault* fault) {
  auto fail = [&](int code, const std::string& message) -> std::optional<SweepMap> {
    if (fault) *fault = {code, message};
    return std::nullopt;
  };
  std::string error;
  std::optional<SceneFacts> facts = ReadScene(source, settings.place, &error);
  if (!facts) return fail(1, "--sweep: " + error);
  if (settings.place < 0 || settings.place >= facts->places) {
    return fail(2, "--sweep " + std::to_string(settings.place) + ": the scene '" + source.scene + "' has " +
                       (facts->places == 0   ? std::string("no places")
                        : facts->places == 1 ? std::string("only place 0")
                                             : "places 0 to " + std::to_string(facts->places - 1)));
  }
  SweepMap map;
  map.settings = settings;
  map.placeName = facts->placeName;
  if (settings.character) {
    if (*settings.character < 0 || *settings.character >= facts->characters)
      return fail(2, "--character " + std::to_string(*settings.character) + ": the scene '" + source.scene +
                         "' has characters 0 to " + std::to_string(facts->characters - 1));
    map.characters = {*settings.character};
  } else {
    for (int k = 0; k < facts->characters; ++k) map.characters.push_back(k);
  }
  if (map.characters.empty()) return fail(1, "--sweep: the scene '" + source.scene + "' has no characters");
  // This check and the one above guarantee at least one job, which the clamp of the worker count
  // to 1..total relies on.
  if (map.crouchCount() == 0 || map.airCount() == 0) return fail(2, "--sweep: the grid has no cells");

  // The position in this list is also the position in map.rounds, so the nesting must match how
  // SweepMap::At finds a round: crouch outermost, character innermost. With 3 air holds and 2
  // characters, crouch 1, air 2, k 1 is job (1 * 3 + 2) * 2 + 1 = 11.
  std::vector<Job> jobs;
  for (int c = 0; c < map.crouchCount(); ++c)
    for (int a = 0; a < map.airCount(); ++a)
      for (size_t k = 0; k < map.characters.size(); ++k) jobs.push_back({c, a, k});
  map.rounds.assign(jobs.size(), SweepRound{});
  const int total = static_cast<int>(jobs.size());
  auto play = [&](const Job& j, std::string* why) {
    return PlayCell(source, settings, map.characters[j.k], settings.crouch.At(j.crouch), settings.air.At(j.air), why);
  };

  int workers = settings.jobs > 0 ? settings.jobs : Cores();
  workers = std::clamp(workers, 1, total);
  if (platform::host::InBrowser()) workers = 1;  // a page starts no worker processes
  if (workers == 1) {
    for (int i = 0; i < total; ++i) {
      std::string why;
      map.rounds[static_cast<size_t>(i)] = play(jobs[static_cast<size_t>(i)], &why);
      // The first failure ends the whole sweep, as a map with holes is not returned.
      if (!why.empty()) return fail(1, "--sweep: " + why);
      if (progress) progress(i + 1, total);
    }
    return map;
  }

  // Worker w plays rounds w, w + workers, ...; each sends one line per round:
  // "INDEX END FLIPS", or "! MESSAGE" when it cannot go on.
  std::cout.flush();
  std::cerr.flush();
  // Text still in a buffer at the fork would be copied into each child and could be printed more
  // than once.
  std::fflush(nullptr);
  // An fd of -1 means the pipe is closed. pending keeps the start of a line whose end has not
  // arrived yet.
  struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string pending;
  };
  std::vector<Worker> pool(static_cast<size_t>(workers));
  for (int w = 0; w < workers; ++w) {
    int fds[2];
    if (::pipe(fds) != 0) return fail(1, std::string("--sweep: cannot start a worker: ") + std::strerror(errno));
    pid_t pid = ::fork();
    if (pid < 0) return fail(1, std::string("--sweep: cannot start a worker: ") + std::strerror(errno));
    if (pid == 0) {
      ::close(fds[0]);
      // The child inherits the read ends of the workers started before it. If it kept them, an
      // earlier worker writing to a full pipe would not notice that the parent had closed its end,
      // and the parent could wait for it forever.
      for (auto& other : pool)
        if (other.fd >= 0) ::close(other.fd);
      for (int i = w; i < total; i += workers) {
        std::string why;
        SweepRound r = play(jobs[static_cast<size_t>(i)], &why);
        std::string line = why.empty() ? std::to_string(i) + " " + std::to_string(static_cast<int>(r.end)) + " " +
                                             std::to_string(r.flips) + "\n"
                                       : "! " + why + "\n";
        // _exit leaves without running the parent's exit handlers or flushing its copied stdio
        // buffers. A worker that has sent an error line plays no further rounds.
        if (!WriteAll(fds[1], line) || !why.empty()) ::_exit(1);
      }
      ::close(fds[1]);
      ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has just closed its own write end. Without that, and before the next fork, the
    // pipe would never report its end and the loop below would not finish.
    pool[static_cast<size_t>(w)] = {pid, fds[0], {}};
  }

  std::vector<bool> seen(jobs.size(), false);
  int done = 0;
  std::string problem;
  std::vector<pollfd> polls;
  char buffer[4096];
  for (;;) {
    polls.clear();
    for (auto& w : pool)
      if (w.fd >= 0) polls.push_back({w.fd, POLLIN, 0});
    // The loop ends when every worker has closed its pipe, not when all results are in; missing
    // ones are noticed further down.
    if (polls.empty()) break;
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      problem = std::string("waiting for the workers: ") + std::strerror(errno);
      break;
    }
    for (auto& w : pool) {
      if (w.fd < 0) continue;
      auto it = std::find_if(polls.begin(), polls.end(), [&](const pollfd& p) { return p.fd == w.fd; });
      // A worker that exits with nothing left to read may show only a hang-up. It has to be read
      // as well, so that the 0 returned closes the pipe here; skipped, it would make poll return
      // at once again and again.
      if (it == polls.end() || !(it->revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(w.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(w.fd);
        w.fd = -1;
        continue;
      }
      w.pending.append(buffer, static_cast<size_t>(n));
      // One read can hold several lines or end inside one: "12 0" may come first and " 3" with its
      // newline later. Only whole lines are taken, and the rest waits in pending.
      for (size_t end; (end = w.pending.find('\n')) != std::string::npos;) {
        std::string line = w.pending.substr(0, end);
        w.pending.erase(0, end + 1);
        if (line.rfind("! ", 0) == 0) {
          // The first problem is kept, and the loop goes on emptying the pipes so that the other
          // workers can finish.
          if (problem.empty()) problem = line.substr(2);
          continue;
        }
        std::istringstream in(line);
        int index = -1, end_ = -1, flips = 0;
        in >> index >> end_ >> flips;
        // The numbers are checked before one becomes an index and the other a RoundEnd. The upper
        // bound relies on Unfinished being the last enumerator.
        if (!in || index < 0 || index >= total || end_ < 0 || end_ > static_cast<int>(RoundEnd::Unfinished)) {
          if (problem.empty()) problem = "a worker sent '" + line + "'";
          continue;
        }
        // A repeated index is ignored, so done counts distinct rounds and can be compared with
        // total.
        if (!seen[static_cast<size_t>(index)]) {
          seen[static_cast<size_t>(index)] = true;
          map.rounds[static_cast<size_t>(index)] = {static_cast<RoundEnd>(end_), flips};
          ++done;
          if (progress) progress(done, total);
        }
      }
    }
  }
  for (auto& w : pool) {
    int status = 0;
    // Pipes are still open here only if poll failed. Closing them before waiting lets a worker
    // stuck on a full pipe fail its write and exit.
    if (w.fd >= 0) ::close(w.fd);
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A worker that sent a message also exits with 1; its message is already in problem and says
    // more than the exit code.
    if (problem.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      problem = WIFSIGNALED(status) ? "a worker stopped on signal " + std::to_string(WTERMSIG(status))
                                    : "a worker stopped with exit code " + std::to_string(WEXITSTATUS(status));
    }
  }
  // Catches workers that all ended normally while some results never came.
  if (problem.empty() && done != total)
    problem = std::to_string(total - done) + " of " + std::to_string(total) + " rounds were not played";
  if (!problem.empty()) return fail(1, "--sweep: " + problem);
  return map;
}

namespace {

// Rounding to thousandths removes the noise of computed holds, and the default format drops
// trailing zeros: 0.30000000000000004 is shown as 0.3.
std::string Seconds(double s) {
  std::ostringstream o;
  o << std::setprecision(4) << std::round(s * 1000) / 1000;
  return o.str();
}

// Always two decimals, so the row labels line up: 0.5 becomes 0.50.
std::string Fixed2(double s) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(2) << s;
  return o.str();
}

// One character per cell keeps the columns aligned, which is why ten or more flips become a plus.
char CellMark(const SweepCell& cell, size_t characters) {
  if (cell.unfinished) return '?';
  if (cell.AllWin(characters)) return cell.fewestFlips >= 10 ? '+' : static_cast<char>('0' + cell.fewestFlips);
  if (cell.wins > 0) return '~';
  if (cell.ground) return '_';
  return '.';
}

// Every how many columns a tick label goes: a round number of seconds at least 6 columns apart.
int TickEvery(const HoldRange& range) {
  // With a step of 0.05, 0.25 s is 5 columns, too close, so 0.5 s is taken and the result is 10.
  // The 1e-6 allows for steps that have no exact binary form. If nothing fits, 6 columns still
  // keep short labels apart.
  for (double seconds : {0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0}) {
    double columns = seconds / range.step;
    if (columns >= 6 && std::fabs(columns - std::round(columns)) < 1e-6) return static_cast<int>(std::round(columns));
  }
  return 6;
}

std::string CharactersText(const SweepMap& map) {
  if (map.characters.size() == 1) return "character " + std::to_string(map.characters[0]);
  return "characters " + std::to_string(map.characters.front()) + " to " + std::to_string(map.characters.back());
}

}  // namespace

std::string TextMap(const SweepMap& map) {
  const SweepSettings& s = map.settings;
  const size_t n = map.characters.size();
  std::ostringstream o;
  o << "Success map of place " << s.place;
  if (!map.placeName.empty()) o << " (" << map.placeName << ")";
  o << ", " << CharactersText(map) << ", trick " << s.trick << "\n";
  // The upper ends are the last holds really played, read from the grid itself.
  o << "Rows: the crouch held " << Seconds(s.crouch.from) << " to " << Seconds(s.crouch.At(map.crouchCount() - 1))
    << " s by " << Seconds(s.crouch.step) << "; columns: held in the air " << Seconds(s.air.from) << " to "
    << Seconds(s.air.At(map.airCount() - 1)) << " s by " << Seconds(s.air.step) << " (pressed at " << Seconds(s.pressAt)
    << " s, again " << Seconds(s.airGap) << " s after the release).\n\n";

  const std::string margin(7, ' ');
  const int every = TickEvery(s.air);
  // The 8 extra columns give a label that starts at the last cell room to run on. Each label
  // replaces as many blanks as it has characters, so later positions do not shift.
  std::string labels(static_cast<size_t>(map.airCount()) + 8, ' ');
  std::string marks(static_cast<size_t>(map.airCount()), ' ');
  for (int a = 0; a < map.airCount(); a += every) {
    std::string label = Seconds(s.air.At(a));
    labels.replace(static_cast<size_t>(a), label.size(), label);
    marks[static_cast<size_t>(a)] = '|';
  }
  while (!labels.empty() && labels.back() == ' ') labels.pop_back();
  // Both headings are 7 characters wide, the same as margin, so the marks stand over their cells.
  o << "air s  " << labels << "\n";
  o << "crouch " << marks << "\n";
  for (int c = 0; c < map.crouchCount(); ++c) {
    std::string row = Fixed2(s.crouch.At(c));
    row.resize(margin.size(), ' ');
    for (int a = 0; a < map.airCount(); ++a) row += CellMark(Summarise(map, c, a), n);
    o << row << "\n";
  }
  const std::string who = n == 1 ? "the character lands" : "every character lands";
  o << "\nKey: a digit: " << who << " upright on the target, with that many flips"
    << (n == 1 ? "" : " (the fewest of them)") << ", + for ten or more;\n";
  if (n > 1) o << "     ~ some characters land on the target;";
  else o << "    ";
  o << " _ upright on the ground; . a fall; ? no end within " << Seconds(s.roundLimit) << " s.\n";

  int winning = 0;
  std::map<int, int> byFlips;
  // The limits start the wrong way round, so that the first winning cell sets both ends. They are
  // printed only when there is one.
  double crouchLo = 1e9, crouchHi = -1, airLo = 1e9, airHi = -1;
  bool middle = false;
  for (int c = 0; c < map.crouchCount(); ++c) {
    for (int a = 0; a < map.airCount(); ++a) {
      SweepCell cell = Summarise(map, c, a);
      if (!cell.AllWin(n)) continue;
      ++winning;
      ++byFlips[cell.fewestFlips];
      const double crouch = s.crouch.At(c), air = s.air.At(a);
      crouchLo = std::min(crouchLo, crouch);
      crouchHi = std::max(crouchHi, crouch);
      airLo = std::min(airLo, air);
      airHi = std::max(airHi, air);
      // The small tolerance keeps a hold meant as 0.5 or 1.5 inside the range when adding up steps
      // leaves it a hair outside.
      middle = middle || (crouch >= 0.5 - 1e-9 && crouch <= 1.5 + 1e-9);
    }
  }
  o << "Winning cells: " << winning << " of " << map.crouchCount() * map.airCount();
  if (winning > 0) {
    o << " (";
    bool first = true;
    for (auto [flips, cells] : byFlips) {
      o << (first ? "" : ", ") << cells << " with " << flips << (flips == 1 ? " flip" : " flips");
      first = false;
    }
    // These are the outermost winning holds on each axis; cells between them may still lose.
    o << "); crouch " << Fixed2(crouchLo) << " to " << Fixed2(crouchHi) << " s, air " << Fixed2(airLo) << " to "
      << Fixed2(airHi) << " s";
  }
  o << ".\nWinnable with a crouch hold between 0.5 and 1.5 s: " << (middle ? "yes" : "no") << ".\n";
  return o.str();
}

// Returns the fault's own code when the sweep fails, and 1 when the output folder or the picture
// cannot be made.
int RunSweep(const Options& options, std::ostream& out, std::ostream& err) {
  SweepSource source;
  source.assetsDir = FindAssets(options);
  source.scene = options.scene;
  SweepSettings settings;
  settings.place = options.sweepPlace;
  settings.character = options.sweepCharacter;
  settings.trick = options.sweepTrick;
  settings.crouch = options.sweepCrouch;
  settings.air = options.sweepAir;
  settings.jobs = options.sweepJobs;

  std::filesystem::path file = options.sweepOut;
  if (file.empty()) {
    // Done before the sweep, so a data folder that cannot be made ends the run before any round is
    // played.
    const auto dataDir = MakeDataDir(options, err);
    if (!dataDir) return 1;
    file = *dataDir / ("sweep-place-" + std::to_string(settings.place) + ".png");
  }

  const auto started = std::chrono::steady_clock::now();
  int lastTenth = -1;
  auto progress = [&](int done, int total) {
    // A line at every tenth of the way, and at the end.
    int tenth = done * 10 / total;
    // With 250 rounds, round 25 reaches tenth 1 and prints, while 26 to 49 stay silent. Starting
    // from -1 makes the first finished round print too.
    if (tenth == lastTenth && done != total) return;
    lastTenth = tenth;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    err << "sweep: " << done << "/" << total << " rounds (" << done * 100 / total << "%), " << std::fixed
        << std::setprecision(1) << elapsed << " s" << std::defaultfloat << std::endl;
  };
  SweepFault fault;
  std::optional<SweepMap> map = Sweep(source, settings, progress, &fault);
  if (!map) {
    err << fault.message << "\n";
    return fault.exitCode;
  }
  // Printed before the picture is tried, so the results are out even if the file cannot be saved.
  out << TextMap(*map) << std::flush;

  std::string why;
  std::vector<char32_t> ascii;
  for (char32_t c = 32; c <= 126; ++c) ascii.push_back(c);
  std::unique_ptr<platform::Font> font = platform::Font::Load(kFontFile, &why, ascii);
  // A missing font is not fatal: the canvas accepts null, and the coloured cells are still drawn.
  if (!font) err << "the map is drawn without lettering: " << why << "\n";
  platform::Image picture = DrawSuccessMap(*map, font.get());
  if (!platform::SavePng(file, picture, &why)) {
    err << why << "\n";
    return 1;
  }
  out << "Picture: " << file.string() << "\n";
  return 0;
}

}  // namespace app
