// What the program's host gives it: a desktop process, or a page in a browser. The game and
// the app use these the same way on both; only this service knows which one it runs in.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace platform::host {

// True in a browser page (the WebAssembly build).
bool InBrowser();

// One pass of a window's frame loop; `stepped` is true when a test steps the loop by hand
// (the frame is then one fixed frame long). False ends the loop.
using FramePass = std::function<bool(bool stepped)>;

// Returned by RunFrameLoop when the loop goes on after the call (in a browser page).
inline constexpr int kStillRunning = -1;

// Runs `pass` once per display frame until it returns false, then `finish`, whose result is
// the program's exit code. On a desktop this returns that code when the loop ends. A
// browser gives the page's frames to the loop: the call returns kStillRunning at once, so
// everything the two functions use must outlive it; the code goes to the page at the end.
// The page can pause the loop, resume it and run fixed frames by hand (its test hooks).
int RunFrameLoop(FramePass pass, std::function<int()> finish);

// After a write to a file in the data folder. A browser keeps that folder in memory and
// copies it to the page's lasting storage (IndexedDB) in the background; on a desktop
// files last by themselves and nothing happens.
void FilesChanged();

// A file for the player to keep (a screenshot). A browser downloads it as `file`'s name
// and the page's copy is removed; on a desktop it stays where it was written.
void OfferFile(const std::filesystem::path& file);

// What the page's report hook returns while the program runs (a JSON text); no hook on a
// desktop, where --report prints it at the end.
void SetReportSource(std::function<std::string()> report);

}  // namespace platform::host
