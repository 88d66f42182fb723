/*
 * Records calls that the game code makes to a set of engine functions, and can replace some of
 * their answers with fixed ones. The accessors at the top hand out references to function-local
 * statics, which are the only state. The __wrap_ functions below write to them or read them, and a
 * test uses the same accessors to inspect the lists and set the switches. Blast, shake, rumble,
 * light, fire, quad and triangle calls are logged and then passed on. Ground height, random
 * numbers, spray tags and projection go to the real function until their switch is on. Lists and
 * switches last as long as the program, so a test must reset what it does not want to inherit.
 */
#include "testkit/ExplosionLog.h"

class CFireInstance;

// The list is built on the first call, so it can be used even while other static objects are being
// constructed. The reference to the list stays valid, but a reference to an element may not
// survive a later logged call, because the vector can move its elements as it grows.
std::vector<BlastLog::Blast>& BlastLog::Blasts()
{
    static std::vector<Blast> calls;
    return calls;
}
std::vector<BlastLog::Shake>& BlastLog::Shakes()
{
    static std::vector<Shake> calls;
    return calls;
}
std::vector<BlastLog::Rumble>& BlastLog::Rumbles()
{
    static std::vector<Rumble> calls;
    return calls;
}
std::vector<BlastLog::Light>& BlastLog::Lights()
{
    static std::vector<Light> calls;
    return calls;
}
std::vector<BlastLog::Fire>& BlastLog::Fires()
{
    static std::vector<Fire> calls;
    return calls;
}
// Kept apart from the height so that 0.0 can be a forced ground height too; the height has no
// effect while this is false.
bool& BlastLog::groundSet()
{
    static bool set = false;
    return set;
}
float& BlastLog::groundHeight()
{
    static float height = 0.0f;
    return height;
}

// While true, each wrapped GameRandom call returns the same randomValue(), so code that loops
// until it draws a different number would not end.
bool& BlastLog::randomSet()
{
    static bool set = false;
    return set;
}
int32_t& BlastLog::randomValue()
{
    static int32_t value = 0;
    return value;
}

// Gets the radius of each wrapped spray query, whether the answer is forced or real.
std::vector<float>& BlastLog::SprayRadii()
{
    static std::vector<float> calls;
    return calls;
}
// A separate switch is needed because a forced result of 0 is a meaningful answer and could not
// double as "not set".
bool& BlastLog::spraySet()
{
    static bool set = false;
    return set;
}
int32_t& BlastLog::sprayResult()
{
    static int32_t result = 0;
    return result;
}
// Reaches the caller only when the forced result is not 0, so set it together with sprayResult().
CVec3& BlastLog::sprayNormal()
{
    static CVec3 normal(0.0f, 0.0f, 0.0f);
    return normal;
}

std::vector<ReticleSpriteLog::Quad>& ReticleSpriteLog::Quads()
{
    static std::vector<Quad> calls;
    return calls;
}
std::vector<ReticleSpriteLog::Triangle>& ReticleSpriteLog::Triangles()
{
    static std::vector<Triangle> calls;
    return calls;
}

// Swaps the camera projection for simple arithmetic on the point itself, so expected screen
// positions can be worked out by hand.
bool& ReticleSpriteLog::flatProjection()
{
    static bool set = false;
    return set;
}

// The linker sends the game's calls of these operations here and the real operations' names to __real_.
extern "C" {

// C linkage keeps the compiler from mangling this already mangled name again, and also from
// checking it against the parameters. The list must therefore agree by hand with the encoded
// types: here a vector reference, two entity pointers, a bool and three floats. A mismatch would
// still link but pass wrong arguments.
void __real__ZN10CWorldGrid9BlastAreaERK5CVec3P12CWorldEntityS4_bfff(const CVec3& centre, CWorldEntity* source,
                                                                      CWorldEntity* creator, bool flag, float radius,
                                                                      float force, float scale);
void __wrap__ZN10CWorldGrid9BlastAreaERK5CVec3P12CWorldEntityS4_bfff(const CVec3& centre, CWorldEntity* source,
                                                                      CWorldEntity* creator, bool flag, float radius,
                                                                      float force, float scale)
{
    // Logged before the real call, so if that call leads to further wrapped calls, their entries
    // come after this one.
    BlastLog::Blasts().push_back({centre, source, creator, flag, radius, force, scale});
    __real__ZN10CWorldGrid9BlastAreaERK5CVec3P12CWorldEntityS4_bfff(centre, source, creator, flag, radius, force,
                                                                     scale);
}

void __real__ZN11CGameCamera14ShakeFromPointEffff(float strength, float x, float y, float z);
void __wrap__ZN11CGameCamera14ShakeFromPointEffff(float strength, float x, float y, float z)
{
    // The three loose coordinates are joined into one vector for the log, while the real function
    // still gets them separately.
    BlastLog::Shakes().push_back({strength, CVec3(x, y, z)});
    __real__ZN11CGameCamera14ShakeFromPointEffff(strength, x, y, z);
}

// The encoded name lists only duration, strength and point. The pad in front is the object the
// member function is called on, which the ABI passes as a hidden first argument, so it has to be
// declared here and handed on.
void __real__ZN11CControlPad15StartRumbleNearEshRK5CVec3(void* pad, int16_t duration, uint8_t strength,
                                                         const CVec3& point);
void __wrap__ZN11CControlPad15StartRumbleNearEshRK5CVec3(void* pad, int16_t duration, uint8_t strength,
                                                         const CVec3& point)
{
    BlastLog::Rumbles().push_back({pad, duration, strength, point});
    __real__ZN11CControlPad15StartRumbleNearEshRK5CVec3(pad, duration, strength, point);
}

void __real__ZN14CDynamicLights10QueueLightEhhhP12CWorldEntityRK5CVec3S4_ffff(
    uint8_t kind, uint8_t groundSpotMode, uint8_t castsVehicleShadow, CWorldEntity* entity, const CVec3& position,
    const CVec3& direction, float radius, float red, float green, float blue);
void __wrap__ZN14CDynamicLights10QueueLightEhhhP12CWorldEntityRK5CVec3S4_ffff(
    uint8_t kind, uint8_t groundSpotMode, uint8_t castsVehicleShadow, CWorldEntity* entity, const CVec3& position,
    const CVec3& direction, float radius, float red, float green, float blue)
{
    // Keeps only position, radius and colour. The kind, the two mode bytes, the entity and the
    // direction are passed on but cannot be checked from the log.
    BlastLog::Lights().push_back({position, radius, red, green, blue});
    __real__ZN14CDynamicLights10QueueLightEhhhP12CWorldEntityRK5CVec3S4_ffff(
        kind, groundSpotMode, castsVehicleShadow, entity, position, direction, radius, red, green, blue);
}

CFireInstance* __real__ZN13CFireRegistry11StartFireAtEP12CWorldEntityjifff(CWorldEntity* creator,
                                                                           uint32_t lifetimeMs, int32_t spread,
                                                                           float x, float y, float z);
CFireInstance* __wrap__ZN13CFireRegistry11StartFireAtEP12CWorldEntityjifff(CWorldEntity* creator,
                                                                           uint32_t lifetimeMs, int32_t spread,
                                                                           float x, float y, float z)
{
    BlastLog::Fires().push_back({creator, lifetimeMs, spread, CVec3(x, y, z)});
    // The caller gets the real fire instance back, so logging does not change what it can do with
    // the result.
    return __real__ZN13CFireRegistry11StartFireAtEP12CWorldEntityjifff(creator, lifetimeMs, spread, x, y, z);
}

float __real__ZN10CWorldGrid17GroundHeightBelowEPhPP12CWorldEntityfff(uint8_t* found, CWorldEntity** entity,
                                                                      float x, float y, float z);
float __wrap__ZN10CWorldGrid17GroundHeightBelowEPhPP12CWorldEntityfff(uint8_t* found, CWorldEntity** entity,
                                                                      float x, float y, float z)
{
    // The switch is read on each call, so a test can turn the forced ground on and off between
    // calls.
    if (!BlastLog::groundSet())
        return __real__ZN10CWorldGrid17GroundHeightBelowEPhPP12CWorldEntityfff(found, entity, x, y, z);
    // Forced ground counts as found at any x, y and z, even when the forced height lies above the
    // z asked for. Both out pointers may be null.
    if (found)
        *found = 1;
    // The forced ground belongs to no entity; clearing the pointer keeps the caller from reading a
    // stale one.
    if (entity)
        *entity = nullptr;
    return BlastLog::groundHeight();
}

int32_t __real__Z10GameRandomv();
int32_t __wrap__Z10GameRandomv()
{
    // The real generator is not called while a value is forced, so its sequence does not advance.
    return BlastLog::randomSet() ? BlastLog::randomValue() : __real__Z10GameRandomv();
}

int32_t __real__ZN10CWorldGrid17SprayTagsInRadiusERK5CVec3PS0_bf(const CVec3& centre, CVec3* outFacing,
                                                                  bool spraying, float radius);
int32_t __wrap__ZN10CWorldGrid17SprayTagsInRadiusERK5CVec3PS0_bf(const CVec3& centre, CVec3* outFacing,
                                                                  bool spraying, float radius)
{
    // Logged ahead of the switch test so that both paths leave an entry.
    BlastLog::SprayRadii().push_back(radius);
    if (!BlastLog::spraySet())
        return __real__ZN10CWorldGrid17SprayTagsInRadiusERK5CVec3PS0_bf(centre, outFacing, spraying, radius);
    // With a forced result of 0 the caller's vector stays as it was, so code that reads it without
    // checking the result sees its own old value.
    if (outFacing && BlastLog::sprayResult() != 0)
        *outFacing = BlastLog::sprayNormal();
    return BlastLog::sprayResult();
}

void __real__ZN13CScreenSprite16QueueRotatedQuadEhhhhhfffffff(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity,
                                                              uint8_t alpha, float x, float y, float z,
                                                              float halfWidth, float halfHeight, float recipW,
                                                              float angle);
void __wrap__ZN13CScreenSprite16QueueRotatedQuadEhhhhhfffffff(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity,
                                                              uint8_t alpha, float x, float y, float z,
                                                              float halfWidth, float halfHeight, float recipW,
                                                              float angle)
{
    // recipW is left out of the entry, though the real call still receives it.
    ReticleSpriteLog::Quads().push_back({r, g, b, intensity, alpha, x, y, z, halfWidth, halfHeight, angle});
    __real__ZN13CScreenSprite16QueueRotatedQuadEhhhhhfffffff(r, g, b, intensity, alpha, x, y, z, halfWidth,
                                                             halfHeight, recipW, angle);
}

void __real__ZN13CScreenSprite15DrawTriangleNowEhhhhh5CVec2S0_S0_ff(uint8_t r, uint8_t g, uint8_t b,
                                                                    uint8_t intensity, uint8_t alpha, CVec2 p1,
                                                                    CVec2 p2, CVec2 p3, float z, float recipW);
void __wrap__ZN13CScreenSprite15DrawTriangleNowEhhhhh5CVec2S0_S0_ff(uint8_t r, uint8_t g, uint8_t b,
                                                                    uint8_t intensity, uint8_t alpha, CVec2 p1,
                                                                    CVec2 p2, CVec2 p3, float z, float recipW)
{
    // The entry holds neither intensity nor recipW, so the colour bytes are r, g, b and alpha in
    // that order.
    ReticleSpriteLog::Triangles().push_back({r, g, b, alpha, p1, p2, p3, z});
    __real__ZN13CScreenSprite15DrawTriangleNowEhhhhh5CVec2S0_S0_ff(r, g, b, intensity, alpha, p1, p2, p3, z,
                                                                   recipW);
}

bool __real__Z20ProjectWorldToScreenRK5CVec3PS_PfS3_ii(const CVec3& point, CVec3* out, float* widthScale,
                                                       float* heightScale, int32_t checkFar, int32_t checkNear);
bool __wrap__Z20ProjectWorldToScreenRK5CVec3PS_PfS3_ii(const CVec3& point, CVec3* out, float* widthScale,
                                                       float* heightScale, int32_t checkFar, int32_t checkNear)
{
    if (!ReticleSpriteLog::flatProjection())
        return __real__Z20ProjectWorldToScreenRK5CVec3PS_PfS3_ii(point, out, widthScale, heightScale, checkFar,
                                                                 checkNear);
    *out = point;
    // Size falls off with depth as in a perspective view: z = 50 gives 2.0 and z = 200 gives 0.5.
    // A depth of 0 gives 0 instead of a division by zero.
    const float scale = point.z != 0.0f ? 100.0f / point.z : 0.0f;
    if (widthScale)
        *widthScale = scale;
    if (heightScale)
        *heightScale = scale;
    // With checkNear set, a point passes only beyond depth 1, so z = 0.5 fails. With checkNear 0
    // any depth but 0 passes, even a negative one. checkFar plays no part here, and the outputs
    // are filled in even when the answer is false.
    return point.z > 1.0f || (!checkNear && point.z != 0.0f);
}

} // extern "C"
