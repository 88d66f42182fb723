#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/worldfx/IntrusiveList.h"

struct C2dEffect;
class CInterior;
class CInteriorGroup;
class CObjectEntity;
class CPedEntity;
class CWorldEntity;
struct CInteriorLinkMarker;

// A furniture object a room placed with the remember flag: which room, which model, where in the room, and whether
// the player carried it away.
struct CRememberedObject {
    CObjectEntity* object = nullptr;
    int32_t modelId = 0;
    int32_t roomId = 0;
    CVec3 position{0.0f, 0.0f, 0.0f};   // room-local
    uint8_t taken = 0;
};

class CInteriorManager {
public:
    static constexpr int32_t kMaxActiveGroups = 8;
    static constexpr int32_t kMaxFurnishedRooms = 64;
    static constexpr int32_t kMaxRemembered = 32;
    // Game time between furnishings before a house gets a pickup again.
    static constexpr uint32_t kHousePickupDelayMs = 180000;

    // Whether the entity is a building-class piece of interior furniture.
    static bool IsFurniture(const CWorldEntity* entity);
    // The corners around the furniture block of the active room that placed the entity; false when none.
    static bool GetFurnitureBlockCorners(const CWorldEntity* entity, CVec3 corners[4]);
    // The active interior group whose peds include the ped.
    static CInteriorGroup* FindGroupOfPed(const CPedEntity* ped);
    // The same, as the interior tasks ask it.
    static CInteriorGroup* IsPedInInterior(const CPedEntity* ped) { return FindGroupOfPed(ped); }
    // The room of the ped's group that holds the ped.
    static CInterior* FindInteriorOfPed(const CPedEntity* ped);
    // The first room of the active groups that holds the point.
    static CInterior* FindInteriorAt(const CVec3& point);
    // Whether an interior anim block is in memory: 0 "int_house", 1 "int_shop", 2 "int_office".
    static bool IsAnimBlockLoaded(int32_t index);
    // Puts the group on the active list (once); false when it was there already.
    static bool ActivateGroup(CInteriorGroup* group);
    static void DeactivateGroup(CInteriorGroup* group);
    // The start of the procedural interiors at loading and restart: interior peds on, every room and group free, the
    // furniture definitions read, no marker, the memory empty. Answers 1.
    static int32_t Init();
    // Furnishes the rooms of the buildings the viewer stands in (at most 8 rooms within 20 units), clears the groups
    // no longer wanted and updates the rest; whether a room was furnished in this call.
    static bool Update();
    // The marker the player passed: one leading into an interior becomes the current marker, and one whose entrance
    // differs from the last one's empties the furnishing memory.
    static void SetEntryMarker(CInteriorLinkMarker* marker);
    inline static CInteriorLinkMarker* currentMarker = nullptr;
    static void Shutdown();
    // The interior peds switch (script), on at start-up.
    inline static uint8_t pedsEnabled = 1;
    static void SetPedsEnabled(bool on) { pedsEnabled = on ? 1 : 0; }
    // Whether an active group has the kind (0 house, 1 shop, 2 office).
    static bool IsKindActive(int32_t kind);
    // Puts a room back on the free list.
    static void ReleaseInterior(CInterior* room);
    // Whether the camera or a player stands in the box of the building's collision model.
    static bool IsViewerInBuilding(CWorldEntity* building);

    // The furnishing memory of the current marker: the rooms furnished and the objects remembered.
    static bool WasFurnished(int32_t roomId);
    // Lists the room as furnished (while fewer than 64 are).
    static void AddFurnishedRoom(int32_t roomId);
    // The index of the record of the room, model and room-local position (exact), -1 when none.
    static int32_t FindRememberedObject(int32_t roomId, int32_t modelId, float x, float y, float z);
    // The index of the record holding the object, -1 when none.
    static int32_t FindRememberedObjectOf(const CWorldEntity* object);
    // Sets the taken flag of the first record holding the object.
    static void SetFurnitureTaken(const CWorldEntity* object, bool taken);
    // Appends a record (not taken) while fewer than 32 exist.
    static void RememberObject(CObjectEntity* object, int32_t modelId, int32_t roomId, const CVec3& position);

    inline static int32_t ms_furnishedCount = 0;
    inline static int32_t ms_furnishedRooms[kMaxFurnishedRooms] = {};
    inline static int32_t ms_rememberedCount = 0;
    inline static CRememberedObject ms_remembered[kMaxRemembered];
    // Game time of the last furnishing of a group.
    inline static uint32_t ms_lastFurnishTime = static_cast<uint32_t>(-static_cast<int32_t>(kHousePickupDelayMs));

    // Cleared for an occupant slot whose house ped died on an earlier visit through the current marker.
    inline static uint8_t ms_occupantAlive[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The entrance rectangle of the last marker passed (x1, y1, x2, y2).
    inline static float ms_markerRect[4] = {1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};

    static CInterior ms_rooms[kMaxActiveGroups];
    inline static CIntrusiveList ms_freeRooms;
    static CInteriorGroup ms_groups[kMaxActiveGroups];
    inline static CIntrusiveList ms_activeList;
    inline static CIntrusiveList ms_freeGroups;

    // A building near the camera with interior effects of one effect group: up to 8 rooms.
    struct Candidate {
        CWorldEntity* building = nullptr;
        int32_t roomCount = 0;
        const C2dEffect* effects[8] = {};
        int32_t effectIndices[8] = {};
        float distanceSq = 0.0f;
        bool skip = false;
    };
    static constexpr int32_t kMaxCandidates = 32;
    // Up to `maximum` candidates among the buildings within 100 units that the viewer stands in.
    static int32_t FindNearbyInteriors(Candidate* candidates, int32_t maximum);
    // Skips the candidates beyond the nearest that hold `maxRooms` rooms together, and any farther than the radius.
    static void LimitCandidates(Candidate* candidates, int32_t count, int32_t maxRooms, float radius);
};
