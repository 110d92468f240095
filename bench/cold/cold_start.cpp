// Cold start of the program, timed from outside: from just before the process is spawned to
// the end of its first frame, and to its exit (teardown included), over many runs.
//
//   cold_start [--runs N] [--warmup N] [--first-launch] [--vs OTHER_PROGRAM] PROGRAM
//
// Each run is `PROGRAM --headless --frames 1 --report --data DIR`. The report is the first
// line the program writes, right after its first frame has ended: its arrival on the pipe
// is "first frame". By default DIR is one data folder kept for every run, made by the
// warm-up runs (a player's second launch: the store exists); --first-launch gives each run
// a folder that does not exist yet. With --vs the two programs run in turn, A B A B ..., and
// the ratio A/B is taken pair by pair.
//
// Figures: wall time to the first frame and to exit, the page faults counted when the
// report arrived (read from /proc at once; the child runs on meanwhile, so a few of its
// teardown faults may be in it) and at exit, and user/system CPU of the whole process.
// Pin it with taskset; the children inherit the cores.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double firstFrameMs = 0, exitMs = 0, userMs = 0, systemMs = 0;
  long faultsAtFrame = 0, faults = 0;
};

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Minor + major faults of a live process (all its threads, finished ones too).
long FaultsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long minor = 0, major = 0;
  // After the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt.
  for (int i = 3; i <= 12 && fields >> f; ++i) {
    if (i == 10) minor = std::atol(f.c_str());
    if (i == 12) major = std::atol(f.c_str());
  }
  return minor + major;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "cold_start: %s\n", why.c_str());
  std::exit(1);
}

Run RunOnce(const std::string& program, const std::string& dataDir) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) Fail("pipe: " + std::string(std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {program, "--headless", "--frames", "1", "--report", "--data", dataDir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Run run;
  const double start = NowMs();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) Fail("cannot start " + program + ": " + std::strerror(spawned));

  std::string line;
  bool ended = false;
  char buffer[4096];
  while (!ended) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const char* newline = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<size_t>(n)));
    if (newline) {
      run.firstFrameMs = NowMs() - start;
      run.faultsAtFrame = FaultsOf(pid);
      ended = true;
    }
    line.append(buffer, newline ? static_cast<size_t>(newline - buffer) : static_cast<size_t>(n));
  }
  // The rest of the output is read so the child never blocks on a full pipe.
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Fail("wait4: " + std::string(std::strerror(errno)));
  run.exitMs = NowMs() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(program + " did not exit 0 (status " + std::to_string(status) + ")");
  if (!ended || line.find("\"frames\":1") == std::string::npos)
    Fail(program + ": the first line is not a report after one frame: " + line.substr(0, 80));
  run.faults = usage.ru_minflt + usage.ru_majflt;
  run.userMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
  run.systemMs = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
  return run;
}

struct Summary {
  double min, median, max;
};

Summary Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {v.front(), median, v.back()};
}

template <typename Get>
void Print(const char* label, const std::vector<Run>& runs, Get get) {
  std::vector<double> v;
  for (auto& r : runs) v.push_back(get(r));
  const Summary s = Summarise(v);
  std::printf("  %-22s median %8.2f   min %8.2f   max %8.2f\n", label, s.median, s.min, s.max);
}

void Report(const std::string& name, const std::vector<Run>& runs) {
  std::printf("%s (%zu runs)\n", name.c_str(), runs.size());
  Print("first frame ms", runs, [](const Run& r) { return r.firstFrameMs; });
  Print("exit ms", runs, [](const Run& r) { return r.exitMs; });
  Print("faults at first frame", runs, [](const Run& r) { return static_cast<double>(r.faultsAtFrame); });
  Print("faults at exit", runs, [](const Run& r) { return static_cast<double>(r.faults); });
  Print("user ms", runs, [](const Run& r) { return r.userMs; });
  Print("system ms", runs, [](const Run& r) { return r.systemMs; });
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 40, warmup = 3;
  bool firstLaunch = false;
  std::vector<std::string> programs, also;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--runs") runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--warmup") warmup = std::max(0, std::atoi(value().c_str()));
    else if (a == "--first-launch") firstLaunch = true;
    else if (a == "--vs") programs.push_back(value());
    else if (a == "--also") also.push_back(value());
    else if (!a.empty() && a[0] == '-') Fail("unknown option " + a);
    else programs.insert(programs.begin(), a);
  }
  if (programs.empty() || programs.size() > 2 || (!also.empty() && programs.size() < 2))
    Fail("usage: cold_start [--runs N] [--warmup N] [--first-launch] [--vs BASELINE [--also OTHER]...] PROGRAM");
  // Further programs are run in the same turn and compared with the baseline too.
  programs.insert(programs.end(), also.begin(), also.end());
  // A second launch needs the store a first one made.
  if (!firstLaunch) warmup = std::max(warmup, 1);

  char pattern[] = "/tmp/cold_start.XXXXXX";
  if (!mkdtemp(pattern)) Fail("mkdtemp: " + std::string(std::strerror(errno)));
  const std::filesystem::path root = pattern;
  std::vector<std::vector<Run>> results(programs.size());
  int fresh = 0;
  auto dataFor = [&](size_t which) {
    if (firstLaunch) return (root / ("fresh" + std::to_string(fresh++))).string();
    return (root / ("kept" + std::to_string(which))).string();
  };
  for (int i = -warmup; i < runs; ++i) {
    for (size_t p = 0; p < programs.size(); ++p) {
      const std::string dir = dataFor(p);
      Run r = RunOnce(programs[p], dir);
      if (firstLaunch) std::filesystem::remove_all(dir);
      if (i >= 0) results[p].push_back(r);
    }
  }
  std::filesystem::remove_all(root);

  std::printf("%s launch, `--headless --frames 1 --report`\n", firstLaunch ? "first" : "second");
  for (size_t p = 0; p < programs.size(); ++p) Report(programs[p], results[p]);
  // Ratios only when there is a baseline to divide by.
  for (size_t p = 0; programs.size() > 1 && p < programs.size(); ++p) {
    if (p == 1) continue;  // the baseline
    std::vector<double> frame, exit;
    for (size_t i = 0; i < results[p].size(); ++i) {
      frame.push_back(results[p][i].firstFrameMs / results[1][i].firstFrameMs);
      exit.push_back(results[p][i].exitMs / results[1][i].exitMs);
    }
    const Summary f = Summarise(frame), e = Summarise(exit);
    std::printf("%s / %s pair by pair: first frame median %.3f (min %.3f, max %.3f); exit median %.3f (min %.3f, max %.3f)\n",
                programs[p].c_str(), programs[1].c_str(), f.median, f.min, f.max, e.median, e.min, e.max);
  }
  return 0;
}
