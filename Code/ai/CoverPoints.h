#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CWorldEntity;
class CPlacementMatrix;
struct CEntityDListNode;

// One place of the cover table: kind 0 free, 1 an upright object, 2 a parked car, 3 a cover-point effect of a
// building. Its links are tracked and read null once their entity is gone.
struct CCoverPlace {
    enum : uint8_t { KIND_FREE = 0, KIND_OBJECT = 1, KIND_CAR = 2, KIND_EFFECT = 3 };

    uint8_t kind = KIND_FREE;
    uint8_t heading = 0;                   // kind 3: the way the cover faces in 256ths of a turn; else 255
    CVec3 position{0.0f, 0.0f, 0.0f};      // kind 3 only; the others stand where their entity is
    CWorldEntity* entity = nullptr;
    CPedEntity* user1 = nullptr;
    CPedEntity* user2 = nullptr;           // a car takes a second ped
};

// The table of up to 100 places near the player where a fighting ped can take cover from a threat, refreshed a few
// places at a time every frame.
class CCoverPoints {
public:
    static constexpr int32_t kMaxPlaces = 100;
    static constexpr float kScanRange = 25.0f;
    static constexpr float kBuildingRange = 30.0f;

    inline static CCoverPlace places[kMaxPlaces];
    inline static int32_t count = 0;
    inline static CEntityDListNode* buildingsInRange = nullptr;

    // Every place free and no building listed.
    static void Init();
    // Drops places that stopped being usable and adds new ones around the player.
    static void Update();
    // Adds a place unless the table is full or another place stands too near; the position is that of kind 3.
    static void Add(uint8_t kind, CWorldEntity* entity, const CVec3* position, uint8_t heading);
    // One kind-3 place per cover-point effect of the building's model.
    static void AddEffectsOfBuilding(CWorldEntity* building);
    // The nearest usable place for the ped against the threat, claimed for it, or null. With stayNear the place
    // must not lie much farther from the threat than the ped does.
    static CCoverPlace* FindForPed(CPedEntity* ped, const CVec3& threat, bool stayNear);
    // The spot the ped holding the place stands on against the threat.
    static bool GetCoverPosition(CCoverPlace* place, const CPedEntity* ped, const CVec3& threat, CVec3& out);
    // Whether the place still covers against a threat there.
    static bool IsValidAgainst(CCoverPlace* place, float x, float y, float z);
    // Clears whichever user slot holds the ped.
    static void ReleaseUser(CCoverPlace* place, const CPedEntity* ped);
    // The two spots beside a box (min, max in model space under the matrix) away from the threat: one unit along
    // each side next to the corner nearest the threat, then 0.75 out. Appends to spots (at most 24) and answers the
    // new count.
    static int32_t CoverSpotsBesideBox(CVec3* spots, int32_t spotCount, const CVec3& min, const CVec3& max,
                                       const CPlacementMatrix& m, const CVec3& threat, float limit);
    // Where the place stands: its entity's position for objects and cars, its own for effects.
    static CVec3 PlaceOf(const CCoverPlace& place);

private:
    static void Free(CCoverPlace& place);
    static bool Faces(const CCoverPlace& place, const CVec3& threat);
};
