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

    // A random free spot of the kind over the rooms; false (outputs null) when there is none.
    bool GetRandomSpot(int32_t spotKind, CInteriorInfoPoint** spot, CInterior** room) const;
    // The free spot of the kind (-1 any) nearest the point within the radius, over the rooms that contain the point.
    bool FindNearestSpot(int32_t spotKind, CInteriorInfoPoint** spot, CInterior** room, float* distanceSq, float x,
                         float y, float z, float radius) const;
    CPedEntity* GetPed(int32_t index) const { return index >= 0 && index < kMaxPeds ? peds[index] : nullptr; }
    // Destroys the ped when it is one of the group's and empties its slot.
    void RemovePed(CPedEntity* ped);
    // Whether the road areas under the building's collision box are loaded.
    bool AreRoadAreasLoaded() const;
    // Joins the rooms' route points and doors into the group's route area, linked to the footpaths outside; waits
    // for the road areas.
    void BuildRouteNetwork();
    // Residents or a gang at home; occupants killed on an earlier visit are removed again at once.
    void AddHousePeds();
    // The shopkeeper and shoppers on walkway tiles.
    void AddShopPeds();
    // Workers by the hour when the viewer comes in, gone when the viewer leaves.
    void UpdateOfficePeds();
};
