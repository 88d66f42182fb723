// Movie files: the input is a movie container in the data folder, whose length the player reads from its boxes.
// A length read must be a number of seconds a timer can run.
#include <cmath>
#include <cstdint>

#include "OS/OsMoviePlayer.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteDataFile("movies/fuzz.m4v", data, size);
    double seconds = -1.0;
    if (OsMovieReadDuration("MOVIES\\FUZZ.M4V", &seconds) && !(std::isfinite(seconds) && seconds >= 0.0))
        __builtin_trap();
    return 0;
}
