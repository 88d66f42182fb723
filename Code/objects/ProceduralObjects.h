#pragma once
#include <cstdint>

struct CProcSurfaceTriangle;

// INTERIM: the procedural-object system's intake of surface triangles; it accepts every offer and places nothing.
// The calls are counted.
class CProceduralObjects {
public:
    inline static bool acceptOffers = true;
    inline static int32_t offers = 0;
    inline static int32_t withdrawals = 0;
    inline static int32_t inits = 0;

    static void Init() { ++inits; }

    static bool OfferTriangle(CProcSurfaceTriangle*)
    {
        ++offers;
        return acceptOffers;
    }
    static void WithdrawTriangle(CProcSurfaceTriangle*) { ++withdrawals; }
};
