// Keeps to its layer: "platform/ui/" is the engine's.
#include "platform/object/object.h"
#include "platform/ui/layout.h"
