#include "testkit/WorldEffectsLog.h"

std::vector<SignalSpriteLog::Sprite>& SignalSpriteLog::Sprites()
{
    static std::vector<Sprite> calls;
    return calls;
}

// The linker sends the game's calls of CSignalSprites::Queue here and the real operation's name to __real_.
extern "C" void __real__ZN14CSignalSprites5QueueEihhhPK5CVec3PA2_Kff(int32_t kind, uint8_t red, uint8_t green,
                                                                     uint8_t blue, const CVec3 corners[4],
                                                                     const float uv[4][2], float maxDistance);

extern "C" void __wrap__ZN14CSignalSprites5QueueEihhhPK5CVec3PA2_Kff(int32_t kind, uint8_t red, uint8_t green,
                                                                     uint8_t blue, const CVec3 corners[4],
                                                                     const float uv[4][2], float maxDistance)
{
    SignalSpriteLog::Sprite s{kind, red, green, blue, {}, {}, maxDistance};
    for (int32_t i = 0; i < 4; ++i) {
        s.corners[i] = corners[i];
        s.uv[i][0] = uv[i][0];
        s.uv[i][1] = uv[i][1];
    }
    SignalSpriteLog::Sprites().push_back(s);
    __real__ZN14CSignalSprites5QueueEihhhPK5CVec3PA2_Kff(kind, red, green, blue, corners, uv, maxDistance);
}
