#include "testkit/Headless.h"

#include <cstdlib>

namespace testkit {

void UseHeadlessDevices()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

} // namespace testkit
