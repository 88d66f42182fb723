#pragma once
#include <cstdint>

// INTERIM: model ids resolved by name at start-up; every id is -1 (model absent) until the loader fills the table.
struct CModelIdTable {
    enum Name {
        Package1, Money, Barrel1, Barrel2, Briefcase, Beachball, Flare, Jellyfish, Jellyfish01, BonyrdWindsock,
        Magnocrane5Sfs, DynWrekingBall, IndusMagnet, MiniMagnet, PlayerHarness, Trafficlight1, MTraffic1, MTraffic2,
        MTraffic4, Vgsstriptlights1, TrafficLightExtra1, TrafficLightExtra2, TrafficLightExtra3, TrafficLightExtra4,
        Lamppost1, Lamppost2, Lamppost3, Doublestreetlght1, Traincross2, Count
    };
    inline static int16_t ids[Count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
