// The sound card through SDL2's audio: float stereo, pulled by SDL's own thread.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace platform {

// Opens the system's default output (SDL_AUDIODRIVER picks the driver). nullptr and one
// line saying why when there is none (no sound hardware, no server).
std::unique_ptr<AudioDevice> OpenSdlAudioDevice(std::string* why);

}  // namespace platform
