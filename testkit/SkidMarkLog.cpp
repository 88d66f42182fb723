#include "testkit/WorldEffectsLog.h"

std::vector<SkidMarkLog::Point>& SkidMarkLog::Points()
{
    static std::vector<Point> calls;
    return calls;
}

// The linker sends the game's calls of CSkidMarks::AddPoint here and the real operation's name to __real_.
extern "C" void __real__ZN10CSkidMarks8AddPointEjRK5CVec3jRhfff(uint32_t ownerId, const CVec3& position,
                                                                 uint32_t surfaceKind, uint8_t& bloodFlag,
                                                                 float directionX, float directionY, float width);

extern "C" void __wrap__ZN10CSkidMarks8AddPointEjRK5CVec3jRhfff(uint32_t ownerId, const CVec3& position,
                                                                 uint32_t surfaceKind, uint8_t& bloodFlag,
                                                                 float directionX, float directionY, float width)
{
    SkidMarkLog::Points().push_back({ownerId, position, surfaceKind, bloodFlag, directionX, directionY, width});
    __real__ZN10CSkidMarks8AddPointEjRK5CVec3jRhfff(ownerId, position, surfaceKind, bloodFlag, directionX, directionY,
                                                     width);
}
