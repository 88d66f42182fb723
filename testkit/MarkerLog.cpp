/*
 * Logs the arguments of the game's world-marker calls and then lets the real operation run with
 * the same arguments. Each wrapper appends one entry to a list shared by the whole program, calls
 * its __real_ counterpart and hands back the result where there is one. Nothing here empties the
 * lists, so code that wants only the calls of one step has to clear them through the returned
 * references.
 */
#include "testkit/WorldEffectsLog.h"

#include "Code/worldfx/Markers.h"

// The list is built on first use, so a wrapper reached during another file's static initialisation
// still finds it ready.
std::vector<MarkerLog::Marker>& MarkerLog::Markers()
{
    static std::vector<Marker> calls;
    return calls;
}

std::vector<MarkerLog::Ring>& MarkerLog::Rings()
{
    static std::vector<Ring> calls;
    return calls;
}

// The linker sends the game's calls of CWorldMarkers::RequestSimpleMarker, RequestLinkMarker and RequestTripleRing
// here and the real operations' names to __real_.
#define SIMPLE _ZN13CWorldMarkers19RequestSimpleMarkerEmiRK5CVec3hhhhtff
#define LINK _ZN13CWorldMarkers17RequestLinkMarkerEmRK5CVec3hhhtffh
#define RING _ZN13CWorldMarkers17RequestTripleRingEmRK5CVec3ff
// The extra step lets SIMPLE, LINK or RING expand before the pasting; with ## directly in REAL,
// REAL(SIMPLE) would become __real_SIMPLE.
#define JOIN(a, b) a##b
#define REAL(name) JOIN(__real_, name)
#define WRAP(name) JOIN(__wrap_, name)

extern "C" CMarker3D* REAL(SIMPLE)(uint64_t ownerId, int32_t type, const CVec3& position, uint8_t r, uint8_t g,
                                   uint8_t b, uint8_t a, uint16_t pulsePeriod, float size, float pulseFraction);

extern "C" CMarker3D* WRAP(SIMPLE)(uint64_t ownerId, int32_t type, const CVec3& position, uint8_t r, uint8_t g,
                                   uint8_t b, uint8_t a, uint16_t pulsePeriod, float size, float pulseFraction)
{
    MarkerLog::Markers().push_back({ownerId, type, position, r, g, b, a, pulsePeriod, size, pulseFraction, 0});
    return REAL(SIMPLE)(ownerId, type, position, r, g, b, a, pulsePeriod, size, pulseFraction);
}

extern "C" CMarker3D* REAL(LINK)(uint64_t ownerId, const CVec3& position, uint8_t r, uint8_t g, uint8_t b,
                                 uint16_t pulsePeriod, float size, float pulseFraction, uint8_t kindFlag);

extern "C" CMarker3D* WRAP(LINK)(uint64_t ownerId, const CVec3& position, uint8_t r, uint8_t g, uint8_t b,
                                 uint16_t pulsePeriod, float size, float pulseFraction, uint8_t kindFlag)
{
    // A link call has no type or alpha of its own: the type is logged as 5 for a nonzero kindFlag
    // and 6 for zero, alpha as 0.
    MarkerLog::Markers().push_back(
        {ownerId, kindFlag ? 5 : 6, position, r, g, b, 0, pulsePeriod, size, pulseFraction, kindFlag});
    return REAL(LINK)(ownerId, position, r, g, b, pulsePeriod, size, pulseFraction, kindFlag);
}

extern "C" void REAL(RING)(uint64_t ownerId, const CVec3& position, float halfX, float halfY);

extern "C" void WRAP(RING)(uint64_t ownerId, const CVec3& position, float halfX, float halfY)
{
    MarkerLog::Rings().push_back({ownerId, position, halfX, halfY});
    REAL(RING)(ownerId, position, halfX, halfY);
}
