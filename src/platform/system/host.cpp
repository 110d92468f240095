#include "platform/system/host.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <memory>
#include <utility>

namespace platform::host {

#ifndef __EMSCRIPTEN__

bool InBrowser() { return false; }

int RunFrameLoop(FramePass pass, std::function<int()> finish) {
  while (pass(false)) {
  }
  return finish ? finish() : 0;
}

void FilesChanged() {}

void OfferFile(const std::filesystem::path&) {}

void SetReportSource(std::function<std::string()>) {}

#else

namespace {

struct Loop {
  FramePass pass;
  std::function<int()> finish;
  bool ended = false;
};

// The loop outlives the call that started it: the page's frames drive it.
std::unique_ptr<Loop> g_loop;
std::function<std::string()> g_report;
std::string g_reportText;

void EndLoop() {
  if (!g_loop || g_loop->ended) return;
  g_loop->ended = true;
  emscripten_cancel_main_loop();
  const int code = g_loop->finish ? g_loop->finish() : 0;
  EM_ASM({ if (Module.onGameExit) Module.onGameExit($0); }, code);
}

void OnPageFrame() {
  if (!g_loop || g_loop->ended) return;
  const double start = emscripten_get_now();
  const bool more = g_loop->pass(false);
  // The page keeps the time each frame took (its figures, and the first drawn frame).
  EM_ASM({ if (Module.frameDone) Module.frameDone($0, $1); }, start, emscripten_get_now());
  if (!more) EndLoop();
}

}  // namespace

bool InBrowser() { return true; }

int RunFrameLoop(FramePass pass, std::function<int()> finish) {
  g_loop = std::make_unique<Loop>();
  g_loop->pass = std::move(pass);
  g_loop->finish = std::move(finish);
  // 0 frames a second: the browser's animation frames. No simulated endless loop: the
  // caller returns, and its state lives on in the heap.
  emscripten_set_main_loop(OnPageFrame, 0, 0);
  if (EM_ASM_INT({ return Module.startPaused ? 1 : 0; })) emscripten_pause_main_loop();
  return kStillRunning;
}

void FilesChanged() {
  EM_ASM({ if (Module.persistFiles) Module.persistFiles(); });
}

void OfferFile(const std::filesystem::path& file) {
  const std::string path = file.string();
  const std::string name = file.filename().string();
  EM_ASM(
      {
        // No commas outside parentheses here: the macro would split its argument on them.
        if (Module.offerFile) Module.offerFile(UTF8ToString($0), UTF8ToString($1));
      },
      path.c_str(), name.c_str());
}

void SetReportSource(std::function<std::string()> report) { g_report = std::move(report); }

#endif

}  // namespace platform::host

#ifdef __EMSCRIPTEN__

// The page's hooks (index.html's window.somersault calls these).
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* somersault_report() {
  using namespace platform::host;
  g_reportText = g_report ? g_report() : std::string("null");
  return g_reportText.c_str();
}

// Runs `frames` fixed frames now, each drawn; returns how many ran before the loop ended.
EMSCRIPTEN_KEEPALIVE int somersault_step(int frames) {
  using namespace platform::host;
  int ran = 0;
  while (ran < frames && g_loop && !g_loop->ended) {
    ++ran;
    if (!g_loop->pass(true)) EndLoop();
  }
  return ran;
}

EMSCRIPTEN_KEEPALIVE void somersault_pause() { emscripten_pause_main_loop(); }

EMSCRIPTEN_KEEPALIVE void somersault_resume() { emscripten_resume_main_loop(); }

}  // extern "C"

#endif
