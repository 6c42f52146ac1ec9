// Desktop back-end of the platform layer (SDL2). Being written.
#include "platform/platform.h"
