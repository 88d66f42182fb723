#pragma once
#include <cstdint>

// Model ids other code refers to by name, looked up once the level's model definitions are read
// (CDataFileLoader::SetUpSpecialModels); -1 while unset, 0 when no model has the name. Model 0 is the player's,
// never one of these, so both mean "no such model" (IsSet).
struct CModelIdTable {
    enum Name {
        Package1, Money, Barrel1, Barrel2, Briefcase, Beachball, Flare, Jellyfish, Jellyfish01, BonyrdWindsock,
        Magnocrane5Sfs, DynWrekingBall, IndusMagnet, MiniMagnet, PlayerHarness, Trafficlight1, MTraffic1, MTraffic2,
        MTraffic4, Vgsstriptlights1, TrafficLightExtra1, TrafficLightExtra2, TrafficLightExtra3, TrafficLightExtra4,
        Lamppost1, Lamppost2, Lamppost3, Doublestreetlght1, Traincross2,
        DeadArm, DeadLeg, DeadHead, DeadTorso, GrassHouse, SwGas01, Hydralics, Stereo,
        DynRoadbarrier6, LaFuckcar1, LaFuckcar2, Beachtowel01, Beachtowel04, MilSamsite, SamsiteSfxrf, Bouy,
        EscStep, EscStep8, GrassPlant, Fish1single, Fish2single, Fish3single, Turtle, Dolphin, LoungeWoodUp,
        LoungeTowelUp, LoungeWoodDn, Lotion, Beachtowel02, Beachtowel03, ImyBbox, BballCol, Punchbagnu,
        KmbContainerRed, KmbContainerYel, KmbContainerBlue, Count
    };
    static const char* const kNames[Count];
    inline static int16_t ids[Count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    static bool IsSet(int32_t id) { return id > 0; }
    static void Reset()
    {
        for (int16_t& id : ids)
            id = -1;
    }
};
