// somersault render-pictures DIR: the chooser's pictures, drawn by the game's own renderer
// offscreen. One picture per character template of the scene's GameManager
// (character-N.png) and one per trick, the default character in the trick's air pose
// (trick-N.png). The pictures are the chooser's cells: a character stands on a light card
// with a soft shadow at its feet, a trick flies on a dark one.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.h"

namespace platform {
struct Image;
}

namespace app {

// Side of each picture, pixels: sharp in a cell on a high-density screen.
inline constexpr int kPictureSize = 512;

// Renders the pictures into options.picturesDir; returns the exit code (0 done, 1 a fault
// named on err). Each file written is named on out.
int RenderPictures(const Options& options, std::ostream& out, std::ostream& err);

// Halves a picture drawn at twice the size, averaging 2x2 pixels by their coverage, and
// turns colours blended over a see-through background back into plain colours.
platform::Image DownsampleSeeThrough(const platform::Image& doubled);

}  // namespace app
