#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CFxEffectInstance;
class CProjectileObject;

// Thrown and fired projectiles in flight: grenades, gas canisters, fire bombs, rockets, homing rockets, dropped
// bombs, satchel charges and flares. Each is a projectile object moved by the object physics plus a record that
// decides when it explodes.
class CProjectileManager {
public:
    static constexpr int32_t kRecords = 32;

    struct Record {
        int32_t type = 16;                   // weapon type; 16 in a free record
        CWorldEntity* shooter = nullptr;     // tracked
        CWorldEntity* target = nullptr;      // tracked: the homing target
        uint32_t fuseTime = 0;               // game ms at which the fuse runs out; 0 none
        uint8_t inUse = 0;
        CVec3 lastPosition{0.0f, 0.0f, 0.0f};
        CFxEffectInstance* effect = nullptr;
    };
    static Record ms_records[kRecords];
    static CProjectileObject* ms_objects[kRecords];   // tracked

    static void Init();
    // Destroys the effects of all records.
    static void Shutdown();
    // A projectile of the weapon type from the start point, along the direction (null: the type's own), homing on
    // the target (type 20) and thrown with the force (0..1). False when every record is in use, the type launches
    // nothing or no object could be made.
    static bool LaunchProjectile(CWorldEntity* shooter, int32_t type, const CVec3* direction, CWorldEntity* target,
                                 const CVec3& start, float force);
    static void Update();
    // Ends the record with its type's explosion at its object.
    static void ExplodeRecord(int32_t record, CProjectileObject* object);
    // The explosion of a projectile type at a point where none could be launched.
    static void ExplodeAt(CWorldEntity* creator, int32_t type, const CVec3& point);
    // Every satchel charge in flight explodes.
    static void DetonateSatchels();
    // Whether a projectile of types 16 to 20 lies in the box (bounds included); with remove, those inside are
    // removed without exploding.
    static bool ClearInBox(bool remove, float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
    // Ends every record without explosion.
    static void RemoveAll();
    // Ends the record that owns the object without explosion; true when one did.
    static bool RemoveForObject(const CWorldEntity* object);
    // The position of the record's projectile; false for a record not in use.
    static bool GetPosition(int32_t record, CVec3* out);

private:
    static void Release(int32_t record);
    static void Home(Record& r, CProjectileObject* object);
    static void SmokeTrail(const CProjectileObject* object);
};
