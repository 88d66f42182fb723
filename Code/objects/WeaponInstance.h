#pragma once
#include <cstdint>

#include "Code/Core/FrameClock.h"
#include "Code/Core/Vec3.h"

class CWorldEntity;
class CPedEntity;
class CCollisionShape;
class CPlacementMatrix;
struct CCollisionContact;
class CFxEffectInstance;
class CVehicleEntity;
struct CWeaponData;

// One ped weapon slot: the weapon type with its ammunition, its state and its timer.
class CWeaponInstance {
public:
    enum : uint32_t {
        STATE_READY = 0,
        STATE_FIRING = 1,
        STATE_RELOADING = 2,
        STATE_OUT_OF_AMMO = 3,
        STATE_BACK_TO_READY = 4,
    };
    static constexpr int32_t kMaxAmmo = 99999;

    uint32_t weaponType = 0;
    uint32_t state = STATE_READY;
    int32_t ammoInClip = 0;
    int32_t ammoTotal = 0;
    uint32_t nextShotTime = 0;
    uint8_t shiftMuzzle = 0;
    uint8_t reserved8 = 0;            // the ped code keeps its goggles-worn mark here
    CFxEffectInstance* effect = nullptr;    // owned

    CWeaponInstance() = default;
    // Takes no model references.
    CWeaponInstance(int32_t type, int32_t ammo);

    // As the constructor with the clip of the ped's skill (skill 1 without a ped); references the weapon's models.
    void Initialise(int32_t type, int32_t ammo, const CPedEntity* ped);
    // Releases the model references and zeroes type, state, clip, total and timer.
    void Shutdown();
    // Clip = min(total, clip size at the ped's skill) while there is ammunition.
    void RefillClip(const CPedEntity* ped);
    // Stops and clears the attached effect; a molotov keeps its effect.
    void StopEffect();
    bool IsMelee() const;
    bool IsUsable() const;

    // The heat-seeking search: of every live vehicle other than the shooter that can be locked and has health
    // above 0, the lowest score along the line from position + direction x 5 (ties to the higher pool slot).
    static CVehicleEntity* FindHeatSeekTarget(const CWorldEntity* shooter, bool preferFlying,
                                              const CVehicleEntity* preferred, const CVec3& position,
                                              const CVec3& direction, float coneFactor);
    // The heat score of a vehicle (or a flare) along the 250-unit line from the start; -1 outside the cone.
    static float HeatSeekScore(const CWorldEntity* vehicle, const CVec3& start, const CVec3& direction,
                               bool preferFlying, const CVehicleEntity* preferred, float coneFactor);
    // The per-step state machine (ped or null): firing and reloading end at nextShotTime, the reload sounds play
    // on the ped's weapon sound emitter, and every state but firing stops the attached effect.
    void Update(CPedEntity* ped);
    // The slot's weapon is offered in two-player games.
    bool IsTwoPlayerWeapon() const;
    // Applies a hit to the victim and posts its hurt event (side: 0 front, 1 left, 2 back, 3 right). True when the
    // hit counted (a dead victim counts, a dying one only twitches), false when the victim's filter refused it or
    // the running task refused the melee reaction.
    static bool RaiseDamageEvent(CPedEntity* victim, CWorldEntity* attacker, int32_t weaponType, float damage,
                                 int32_t bodyPart, int32_t direction);
    // The shotgun's pellet bundle: the shared shape of 15 segments and its placement for a pass of count pellets
    // from the start at the hit. The shape is made by CreatePelletShape (kept when it exists) and its data freed by
    // FreePelletShape.
    static void BuildPelletSpread(int32_t count, const CWorldEntity* shooter, const CWorldEntity* hitEntity,
                                  const CVec3& start, const CCollisionContact& hit, CPlacementMatrix& out);
    static CCollisionShape& PelletShape();
    static void CreatePelletShape();
    static void FreePelletShape();
    static constexpr int32_t kMaxPellets = 15;
    static constexpr float kPelletBundleWidth = 1.3f;
    // What a shot of the weapon type from the source does to what it hit (null: nothing before the end point):
    // tracer, hit statistics and weapon skill, damage and its effects, and the shooter's pad rumble. Pellet code: 0
    // a single bullet, 1 a pellet that is not the last, minus the number of pellets that hit for the last one.
    static void ApplyHit(int32_t type, CWorldEntity* shooter, CWorldEntity* hitEntity, const CVec3& source,
                         const CVec3& end, const CCollisionContact& hit, int32_t pelletCode);
    // A hit on a vehicle moves to the occupant whose bone spheres the line from start to end meets first; without
    // one, the windscreen of a car shot from the front and level or downward takes its damage step.
    static void RefineVehicleHit(CWorldEntity*& hitEntity, CCollisionContact& hit, const CVec3& start,
                                 const CVec3& end);
    // The shotgun's pellet pass over at most two entities along the shot from start to end (source: the muzzle for
    // the tracers), from the first hit found by the shot's line test.
    static void ShootPellets(int32_t type, CWorldEntity* shooter, CWorldEntity* hitEntity, const CVec3& source,
                             CVec3 start, const CVec3& end, CCollisionContact hit);
    // The twitch of a dead ped hit again: the lying or plain twitch of group 0, restarted and played once.
    static void TwitchDeadPed(CPedEntity* ped);
    // One shot of the slot's weapon from its owner, a ped or a vehicle: the fire point (null: 0.6 above the owner)
    // starts the shot line, the source point (null: the fire point) is the muzzle for effects and projectiles, the
    // alternative start replaces the fire point as the start of an instant-hit line. Spends the ammunition and sets
    // the state and timer; false when the weapon could not fire.
    bool Fire(CWorldEntity* owner, const CVec3* firePoint, const CVec3* sourcePoint, CWorldEntity* target,
              const CVec3* targetPoint, const CVec3* alternativeStart);
    // An instant-hit shot: aim, spread and sway, the line test, the shot events, muzzle effects, a water splash and
    // the hit. Always true.
    bool ShootInstantHit(CWorldEntity* owner, const CVec3& firePoint, const CVec3& sourcePoint, CWorldEntity* target,
                         const CVec3* targetPoint, const CVec3* alternativeStart, bool fireAtTarget,
                         bool withEffects);
    // The scoped rifle's bullet from the camera; false outside the scope views.
    bool FireSniperFromCamera(CWorldEntity* owner);
    // A first-person gun shot along the camera; false outside the first-person views.
    bool FireFirstPerson(CWorldEntity* owner);
    // The reach multiplier of instant-hit shots at an entity: 3 for a vehicle that is not a two-wheeler (or a ped
    // in or on one); else for a player-type shooter 2 in camera view 49 and 3 in view 45; otherwise 1.
    static float GetRangeFactor(const CWorldEntity* entity, const CWorldEntity* shooter);
    // Raises or lowers the end of a forward shot onto the nearest vehicle or ped ahead of the shooter.
    static void PedAutoAimHeight(CPedEntity* shooter, const CVec3& start, CVec3& end);
    // One spent shell thrown out to the owner's right at the point, when the owner is in view and near the camera.
    void EjectShell(CWorldEntity* owner, const CVec3& point, const CVec3& right, float size) const;
    // The counter that lets fast-firing guns show muzzle effects on every second shot only.
    inline static uint8_t fastShotCounter = 0;

    // Thrown and launched weapons: the release from the source point (moved at least 0.3 ahead of the owner, or
    // one unit along the aim for rocket launchers) with the heat-seeking lock, a throw blocked at release dropped
    // behind the owner or exploded, then the crime, sighting and shot event. False when the release is refused.
    bool FireProjectile(CWorldEntity* owner, const CVec3& source, CWorldEntity* target, const CVec3* targetPoint,
                        float strength);
    // Sprayed weapons: a spray particle from the source toward the target (entity, point, or the owner's aim), the
    // nozzle effect, now and then a fire ahead of a flamethrower, and the crime. Always true.
    bool FireAreaEffect(CWorldEntity* owner, const CVec3& source, CWorldEntity* target, const CVec3* targetPoint);
    // The photo camera: the flash effect at the source (null: none); in the photo view the pickups, peds and
    // objects in the picture are marked and the flash shows. False outside the photo view.
    bool TakePhoto(const CVec3* source);
    // One frame of the camera flash: its frames run down and at 0 the flash ends.
    static void CountDownCameraFlash();
    // The spraying weapons' effect on the slot follows the nozzle; any other weapon stops an attached effect (a
    // molotov's stays).
    static void UpdateSprayEffect(CWeaponInstance& weapon, const CVec3& position, const CVec3& direction);
    // A vehicle gun's aim assist: the end moves onto the best ped (or vehicle) ahead whose score is under the
    // threshold of the vehicle's model angle. Nothing happens without a shooter.
    static void VehicleAimAssist(CPedEntity* shooter, CVehicleEntity* vehicle, const CVec3& start, CVec3& end,
                                 bool includeVehicles);

    // The player driver's drive-by with the slot-4 gun, once per vehicle step: the side animation blends in while
    // looking left or right (two-wheelers: while firing, also ahead) and a fully blended one fires every 70 ms.
    static void ProcessDriveBy(CVehicleEntity* vehicle);
    // One drive-by shot of the slot to the left, the right or ahead; spends the round. False in a state above
    // firing or with an empty clip.
    static bool FireDriveBy(CWeaponInstance& weapon, CVehicleEntity* vehicle, bool left, bool right);
    // The drive-by shot's line from the driver's gun hand, scattered and helped by the aim assist.
    static void AimDriveBy(CWeaponInstance& weapon, CVehicleEntity* vehicle, bool left, bool right);
    // The drive-by shot along its line: crime, shot event, sighting, muzzle light, the line test and the hit.
    static void ShootDriveBy(CWeaponInstance& weapon, CVehicleEntity* vehicle, CPedEntity* driver, const CVec3& start,
                             const CVec3& end);
    // The twin forward gun under its driver's fire control: bursts while fire is held in the ahead view, a full
    // burst again after 1400 ms without a shot.
    static void ProcessVehicleGunControl(CVehicleEntity* vehicle);
    // One double shot of the twin forward gun, at most every 150 ms; 20 shots make a burst, then a 1400 ms pause.
    static void FireVehicleGunBurst(CVehicleEntity* vehicle);
    // Raises or lowers the end of a vehicle gun's shot onto the nearest vehicle near its line.
    static void VehicleGunAimHeight(CVehicleEntity* vehicle, const CWorldEntity* excluded, const CVec3& start,
                                    CVec3& end);
    // A vehicle gun's (or the script's) bullet from the start to the end: tracer, damage to a hit vehicle or ped,
    // the impact sound, or a water impact under the end.
    static void FireVehicleGunShot(const CVec3& start, const CVec3& end, int32_t damage);

    // A gun-smoke puff at the point, drifting with the velocity (x, y) and as dense as the strength (its alpha);
    // only while the shooter is in view within 10 units of the camera.
    void EmitGunSmoke(CWorldEntity* shooter, const CVec3& point, float velocityX, float velocityY,
                      float strength) const;

private:
    static int32_t ClipSizeFor(int32_t type, const CPedEntity* ped);
    void UpdateReload(CPedEntity* ped, const CWeaponData& record, uint32_t previous, uint32_t now);
};

// A turret shell's line from the muzzle: every vehicle, ped and object whose bounding sphere the line crosses,
// other than the firing vehicle, whoever rides in or on it and the shooter, takes 1000 of explosion damage (weapon
// type 51) at the point of the line nearest its centre.
void FireTankShellAlongLine(CVehicleEntity* vehicle, CPedEntity* shooter, const CVec3& from, const CVec3& to);

