// Breaks: SDL straight from game code.
#include "platform/ui/widgets.h"
#include <SDL.h>
