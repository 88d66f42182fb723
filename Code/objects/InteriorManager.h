#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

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
    // INTERIM: the groups in play, made active and inactive by their builder (the group code does not exist yet).
    static bool ActivateGroup(CInteriorGroup* group);
    static void DeactivateGroup(CInteriorGroup* group);
    // INTERIM: the start of the procedural interiors at loading and restart; only the furniture definitions are read
    // until the rooms, groups and their memory exist. Answers 1.
    static int32_t Init();
    // Whether a room was furnished in this call.
    static bool Update();
    // INTERIM: the marker the player passed; kept as the current marker.
    static void SetEntryMarker(CInteriorLinkMarker* marker) { currentMarker = marker; }
    inline static CInteriorLinkMarker* currentMarker = nullptr;
    static void Shutdown();
    // The script's switch of the manager, on at start-up.
    inline static uint8_t scriptSwitch = 1;
    static void SetScriptSwitch(bool on) { scriptSwitch = on ? 1 : 0; }
    // INTERIM: whether an interior of this id is in the manager's list; no interior carries an id yet.
    static bool HasInterior(int32_t id)
    {
        (void)id;
        return false;
    }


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

private:
    static CInteriorGroup* ms_activeGroups[kMaxActiveGroups];
};
