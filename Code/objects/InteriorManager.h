#pragma once
#include <cstdint>

struct CVec3;
class CInterior;
class CInteriorGroup;
class CPedEntity;
class CWorldEntity;
struct CInteriorLinkMarker;

class CInteriorManager {
public:
    static constexpr int32_t kMaxActiveGroups = 8;

    // INTERIM: whether the entity carries the interior-furniture flag; no procedural interior places furniture yet.
    static bool IsFurniture(const CWorldEntity* entity)
    {
        (void)entity;
        return false;
    }
    // INTERIM: the footprint corners of the furniture group holding the entity; no group exists yet.
    static bool FurnitureFootprint(const CWorldEntity* entity, CVec3 corners[4])
    {
        (void)entity;
        (void)corners;
        return false;
    }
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

private:
    static CInteriorGroup* ms_activeGroups[kMaxActiveGroups];
};
