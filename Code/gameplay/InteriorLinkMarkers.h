#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct C2dEffect;
struct CInteriorLinkMarker;

class CInteriorLinkMarkers {
public:
    // INTERIM: markers made from model effects; none can be made yet, so there is nothing to find or adjust.
    static int32_t Create(const C2dEffect*, const CVec3&, const CVec3&, float, float, uint32_t) { return -1; }
    static int32_t FindNearest(const CVec3&, int32_t, float) { return -1; }
    static void Delete(int32_t) {}
    static int32_t GetLinked(int32_t) { return -1; }
    static uint32_t GetFlags(int32_t index);
    static void SetFlags(int32_t index, uint32_t flags);
    // A marker of an "enex" line of a placement file, with the line's eleven position, size and exit values in
    // file order; the new marker's index, 0 when the pool is full.
    static int32_t AddMarker(int32_t area, uint32_t flags, int32_t extraColours, int32_t openHour, int32_t closeHour,
                             int32_t populationKind, const char* name, const float (&values)[11]);
    // INTERIM: what the marker pool will hold; the markers added are counted and the last one kept (its flag word
    // is the one GetFlags and SetFlags reach).
    struct CAddedMarker {
        int32_t area;
        uint32_t flags;
        int32_t extraColours, openHour, closeHour, populationKind;
        char name[9];
        float values[11];
    };
    inline static int32_t markersAdded = 0;
    inline static CAddedMarker lastAdded{};
    // INTERIM: the transition through a marker (1 and 2 while one runs) and the move of an interior point to the
    // marker's outside entrance; no marker records or transitions exist yet.
    inline static uint8_t transitionState = 0;
    static void MapToOutside(const CInteriorLinkMarker*, CVec3&) {}
    static bool IsTransitionRunning() { return transitionState == 1 || transitionState == 2; }
    static void Update();
    static void Reset();
    static void Shutdown();
    // INTERIM: the markers' effect set-up at game start; there are no markers to set up yet.
    static void SetUp() {}

    // INTERIM: the move of a position by one marker of the visited stack to the outside, and the emptying of that
    // stack; no markers are visited yet, so the position stays and the stack is empty.
    static void ToOutsidePositionFor(const CInteriorLinkMarker*, CVec3&) {}
    static void ClearVisited() {}
};
