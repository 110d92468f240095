// What the frame loop asks of a renderer; headless runs have none.
#pragma once

namespace platform {

class Engine;

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws the world and the UI, and takes the screenshots asked for this frame.
  virtual void RenderFrame(Engine& engine) = 0;
};

}  // namespace platform
