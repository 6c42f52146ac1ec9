// Headless back-end of the platform layer (EGL, surfaceless Mesa). Being written.
#include "platform/platform.h"
