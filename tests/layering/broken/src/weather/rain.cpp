// Breaks: a game folder nobody listed is game code too, and reaches SDL straight.
#include "weather/rain.h"
#include <SDL_audio.h>
