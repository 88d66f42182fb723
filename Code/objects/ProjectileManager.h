#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// INTERIM: the projectiles of the weapons code; none exist yet.
class CProjectileManager {
public:
    static constexpr int32_t kRecords = 32;
    // INTERIM: the records in use and their projectiles' positions; nothing launches into them yet.
    inline static uint8_t recordInUse[kRecords] = {};
    inline static CVec3 recordPosition[kRecords] = {};
    // The position of the record's projectile; false for a record not in use.
    static bool GetPosition(int32_t record, CVec3* out)
    {
        if (record < 0 || record >= kRecords || !recordInUse[record])
            return false;
        *out = recordPosition[record];
        return true;
    }
    static void ClearAll() {}
    static void DetonateRemoteCharges(const CWorldEntity*) {}
    // INTERIM: true when the object is a live projectile's (which is then retired); none is.
    static bool RemoveForObject(const CWorldEntity*) { return false; }
    // INTERIM: whether a projectile of weapon types 16 to 20 lies in the box (min x, max x, min y, max y, min z,
    // max z), those inside removed when asked; none flies, so none does.
    static bool ClearInBox(bool, float, float, float, float, float, float) { return false; }
    // INTERIM: launches a projectile of the weapon type from the owner at a point (null: the owner's own), toward a
    // target entity or along a direction; none flies yet, the launches are counted with the last one's facts.
    struct Launch {
        const CWorldEntity* owner;
        int32_t weaponType;
        CVec3 point;
        const CWorldEntity* target;
        CVec3 direction;
    };
    inline static int32_t launchCount = 0;
    inline static Launch lastLaunch{};
    static bool LaunchProjectile(CWorldEntity* owner, int32_t weaponType, const CVec3* point, CWorldEntity* target,
                                 const CVec3& direction)
    {
        ++launchCount;
        lastLaunch = Launch{owner, weaponType, point ? *point : CVec3(0.0f, 0.0f, 0.0f), target, direction};
        return true;
    }
};
