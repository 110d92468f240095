// Breaks: the engine includes a game folder added after the check was written.
#include "platform/audio/audio.h"
#include "weather/rain.h"
