#pragma once
#include <cstdint>

#include "Code/worldfx/IntrusiveList.h"

class CBuildingEntity;
class CInterior;
class CPedEntity;
struct CInteriorInfoPoint;
struct CInteriorLinkMarker;

// The furnished rooms of one building that share an effect group: a house, a shop or an office, with the peds it
// created (in a shop the first is the shopkeeper).
class CInteriorGroup : public CIntrusiveListNode {
public:
    static constexpr int32_t kMaxInteriors = 8;
    static constexpr int32_t kMaxPeds = 16;
    enum EKind : int8_t { KIND_NONE = -1, KIND_HOUSE = 0, KIND_SHOP = 1, KIND_OFFICE = 2 };

    CBuildingEntity* building = nullptr;   // the building the rooms belong to
    uint8_t slot = 0;                      // fixed at start; also the index of the group's route area
    uint8_t effectGroup = 0;               // shared by the rooms' descriptions
    int8_t kind = KIND_NONE;
    CInterior* interiors[kMaxInteriors] = {};
    int32_t interiorCount = 0;
    CInteriorLinkMarker* marker = nullptr;   // current when the group was made
    uint8_t viewerInside = 0;
    uint8_t viewerInsideBefore = 0;
    CPedEntity* peds[kMaxPeds] = {};
    int32_t pedCount = 0;
    uint8_t routeBuilt = 0;
    uint8_t pedsCreated = 0;
    uint8_t animBlockHeld = 0;

    // Clears the rooms, peds and flags and takes the building and effect group.
    void Init(CBuildingEntity* owner, uint8_t group);
    // Puts the room into the first empty slot; a full group ignores it.
    void AddInterior(CInterior* room);
    // House with a lounge, else shop with a shop room, else office with an office room, else none; then the kind's
    // animation block is asked for.
    void SetupKind();
    bool HasRoomKind(uint8_t roomKind) const;
    CBuildingEntity* GetEntity() const { return building; }
    // Holds the kind's animation block once it is loaded, asking the streamer for it until then.
    void RequestAnimBlock();
    void Update();
    // Clears the rooms back to the manager, destroys the peds (remembering dead occupants), releases the route area
    // and the animation block.
    void Clear();
    // A random non-empty room slot, or null.
    CInterior* GetRandomInterior() const;

    // The nearest free point of the type (-1 any) within the radius among the interiors containing the position.
    bool FindNearestFreePoint(int32_t type, CInteriorInfoPoint** point, CInterior** interior, float* distanceSq,
                              float x, float y, float z, float radius);
    // A random free point of the type among the group's interiors; false (point null) when none.
    bool PickRandomFreePoint(int32_t type, CInteriorInfoPoint** point, CInterior** interior);
    CPedEntity* MemberPed(int32_t index) const
    {
        return index >= 0 && index < pedCount ? peds[index] : nullptr;
    }
};
