#pragma once
#include <cstdint>

#include "Code/peds/PedModelGroups.h"

// The streamed model groups' own state: gang masks, the car lists filled as vehicle models load, the town pair pick
// and the police alternate switch. The 8 streamed-ped slots are the streamer's.
class CModelGroups {
public:
    enum { kGangCount = 10, kFirstGangPedGroup = 42, kFirstGangCarGroup = 18, kSpecialCarGroup = 29 };

    static uint16_t gangMask;    // gangs whose peds are requested
    static uint16_t gangCarMask; // gangs whose cars are requested
    static bool alternateCopsDisabled;
    static int32_t townPairIndex; // index of the last town pair pick
    static int32_t lastTrafficPair; // 420 or 438, the last of the pair taken
    static int32_t lastZoneGroup;   // the population zone group last seen by the per-frame update
    static int32_t specialFlag;

    // Loaded car models: accepted by the current groups, the others, those of car group 29, and per gang.
    static CModelIdList classifiedCars;
    static CModelIdList otherCars;
    static CModelIdList specialCars;
    static CModelIdList gangCars[kGangCount];

    // Start-up set-up: empties the streamed-ped slots, the gang masks and the car lists.
    static void Init();
    static void SetSpecialFlag(int32_t value);

    // A vehicle model that finished loading goes to its car lists; one that is removed leaves them.
    static void AddLoadedCar(int32_t modelId);
    static void RemoveLoadedCar(int32_t modelId);

    // The car group a special mode restricts the traffic to, or -1 outside the special modes.
    static int32_t SpecialModeCarGroup();
    // A random model of the car group that is not loaded yet (16 tries), or -1.
    static int32_t PickUnloadedGroupModel(int32_t group);
    // A car group 0-17 drawn against the population-cycle shares; -1 without a known population zone.
    static int32_t PickGroupByShares();

    // Model id list helpers: add into the first empty entry (nothing when full or present), remove closing the gap.
    static void ListAdd(CModelIdList& list, int32_t id);
    static void ListRemove(CModelIdList& list, int32_t id);
    static bool ListHas(const CModelIdList& list, int32_t id);
};
