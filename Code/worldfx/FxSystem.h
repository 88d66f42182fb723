#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/worldfx/IntrusiveList.h"

struct SgMatrix;
struct C2dEffect;
class CFxEffectInstance;
class CWorldEntity;
class CVehicleEntity;

class CFxSystem {
public:
    // Starts the effects core, loads "models\\effects.fxp" (a missing file is logged and the game runs on without
    // effects), hands over the weather's wind and makes the seventeen pre-created effects.
    static int32_t Init();
    // Creates the named effect (forced) where a model carries it and starts it; it is listed with its entity.
    static void AttachEffectToEntity(CWorldEntity* entity, const char* name, const CVec3& position, SgMatrix* parent);
    // Marks every effect of the entity for destruction and drops their entries.
    static void DetachEffectsOfEntity(CWorldEntity* entity);
    // One frame of the core at the frame clock's step, seen from the scene camera.
    static void Update();
    static void Render();
    // Destroys every effect and makes the pre-created ones again.
    static void Reset();
    static void Shutdown();
    // An effect placement at a point facing along a direction: up is the unit direction, right the cross product of
    // (0, 0, -1) (or (0, 1, 0) when the direction is vertical) with up, left unnormalised; at = right x up.
    static void BuildEffectMatrix(SgMatrix* out, const CVec3& position, const CVec3& direction);
    // The effects quality option (0, 1 or 2), read and set by the options and the settings file.
    inline static int32_t effectsQuality = 0;
    static int32_t GetEffectsQuality() { return effectsQuality; }
    static void SetEffectsQuality(int32_t quality) { effectsQuality = quality; }
    // Blood within 25 units of the camera: count particles of the pre-created blood effect, then a large blood pool
    // when the call counter modulo 8 is 2 and a small one when it is 5.
    inline static int32_t bloodCounter = 0;
    static void EmitBlood(const CVec3& position, const CVec3& direction, int32_t count, float light);
    // Mud through the blood effect (within 25 units).
    static void EmitMud(const CVec3& position, const CVec3& direction, int32_t count, float light);
    // Puffs of the expanding smoke (within 25 units): four for a tyre burst, two small ones.
    static void AddTyreBurstSmoke(const CVec3& position, const CVec3& velocity);
    static void EmitSmallSmokePuff(const CVec3& position, const CVec3& velocity);
    // A bullet's impact within 150 units, by the surface's bullet-effect class: 1 sparks and smoke, 2 and 4 sand,
    // 3 mud, others nothing; with a count of 8 or more half the puffs at double alpha.
    static void AddBulletImpact(const CVec3& position, const CVec3& direction, int32_t surface, int32_t count,
                                float light);
    // Tumbling bits (within 25 units) in the given colour bytes (red, green, blue, alpha); car debris turns through its
    // four emitters with a counter kept between calls.
    static void EmitCarDebris(const CVec3& position, const uint8_t colour[4], int32_t count, float size);
    static void EmitGlassShards(const CVec3& position, const uint8_t colour[4], int32_t count, float size);
    inline static int32_t debrisEmitter = 0;
    // One-shot named effects within 25 units of the camera, started to destroy themselves when done: the fire
    // hydrant's water, the big water splash and the small one at a foot.
    static void CreateWaterHydrant(const CVec3& position);
    static void CreateBigWaterSplash(const CVec3& position);
    static void CreateSmallWaterSplash(const CVec3& position);
    // Sparks of "prt_spark" (first kind) or "prt_spark_2" within 150 units (beyond 15 only on even frames): count
    // particles strung back along the motion over one time step, flying along the direction spread by up to the spread
    // per axis at the speed, living life x 0.8.
    static void EmitSparks(const CVec3& position, const CVec3& direction, int32_t count, int32_t firstKind, float speed,
                           const CVec3& motion, float spread, float life);

    // The seventeen effects made at start-up that single particles are sprayed through, by index.
    enum {
        FX_BLOOD, FX_BOATSPLASH, FX_BUBBLE, FX_CARDEBRIS, FX_COLLISIONSMOKE, FX_GUNSHELL, FX_SAND, FX_SAND2,
        FX_SMOKE_HUGE, FX_SMOKE_EXPAND, FX_SPARK, FX_SPARK_2, FX_SPLASH, FX_WAKE, FX_WATERSPLASH, FX_WHEELDIRT, FX_GLASS,
        FX_PRECREATED_COUNT
    };
    // The pre-created effects of the core, in that order; null until made.
    inline static CFxEffectInstance* preCreatedEffects[FX_PRECREATED_COUNT] = {};
    static const char* const kPreCreatedNames[FX_PRECREATED_COUNT];
    // Effects that models carry, with their entities.
    struct CFxAttachedEffect {
        CIntrusiveListNode links;
        CFxEffectInstance* effect;
        CWorldEntity* entity;
    };
    inline static CIntrusiveList attachedEffects;
    // The pre-created effect of the index; null for an index out of range or an effect not made.
    static CFxEffectInstance* PreCreated(int32_t index)
    {
        return index >= 0 && index < FX_PRECREATED_COUNT ? preCreatedEffects[index] : nullptr;
    }

    // Named effects within 25 units: the "water_splash" one-shot; the turret's "tank_fire" and a shot's "gunflash"
    // (with the flash flag) and "gunsmoke" placed along a direction. A muzzle effect of an entity follows the frame of
    // its scene object (nothing without one), at the point's offset in the entity's axes.
    static void AddWaterSplash(const CVec3& position);
    static void CreateTankFire(const CVec3& position, const CVec3& direction);
    static void AddMuzzleEffect(CWorldEntity* entity, const CVec3& position, const CVec3& direction, bool withFlash);

    // The vehicles' surface particles at a wheel or hull point (x, y, z) within 25 units, thinned by distance and by
    // the frame counter plus the vehicle's random value: wheel dirt (only for the players' own cars), sand and dust
    // by the effects quality, and the splash of a moving hull or wheel in water (big: stronger spray).
    static void EmitWheelGrass(const CVehicleEntity* vehicle, float x, float y, float z, float light);
    static void EmitWheelGravel(const CVehicleEntity* vehicle, float x, float y, float z, float light);
    static void EmitWheelMud(const CVehicleEntity* vehicle, float x, float y, float z, float light);
    static void EmitWheelSand(const CVehicleEntity* vehicle, int32_t wheel, bool moving, float x, float y, float z,
                              float light);
    static void EmitWheelDust(const CVehicleEntity* vehicle, int32_t wheel, bool moving, float x, float y, float z,
                              float light);
    static void EmitBoatSplash(const CVehicleEntity* vehicle, bool moving, bool big, float x, float y, float z,
                               float light);
};
