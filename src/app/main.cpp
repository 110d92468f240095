// somersault: the game, its headless runner and its store tool.
#include <iostream>

#include "app/options.h"
#include "app/run.h"
#include "app/stats.h"
#include "app/sweep.h"
#include "app/window_host.h"
#include "platform/system/heap.h"

int main(int argc, char** argv) {
  platform::PrepareHeap();
  std::string error;
  auto options = app::ParseOptions(argc, argv, &error);
  // No command has run yet at this point. A refused command line ends with status 2, apart from
  // the 1 given below when the window library does not load.
  if (!options) {
    std::cerr << "somersault: " << error << "\n";
    return 2;
  }
  switch (options->command) {
    case app::Options::Command::Help: std::cout << app::UsageText(); return 0;
    case app::Options::Command::Prefs: return app::RunPrefs(*options, std::cout, std::cerr);
    case app::Options::Command::Stats: return app::RunStats(*options, std::cout, std::cerr);
    case app::Options::Command::RenderPictures: {
      // `error` serves a second time here: on a null library it is printed after the prefix as the
      // reason.
      const app::WindowLibrary* library = app::LoadWindowLibrary(&error);
      if (!library) {
        std::cerr << "render-pictures needs OpenGL: " << error << "\n";
        return 1;
      }
      return library->renderPictures(*options, std::cout, std::cerr);
    }
    case app::Options::Command::Play: return app::RunGame(*options, std::cout, std::cerr);
    case app::Options::Command::Sweep: return app::RunSweep(*options, std::cout, std::cerr);
  }
  // Each case above returns, so this is reached only by a command value that has no case.
  return 0;
}
