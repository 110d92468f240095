// Keeps to its layer: the engine includes itself and its libraries.
#include <SDL.h>
#include <epoxy/gl.h>
#include "platform/input/input.h"
