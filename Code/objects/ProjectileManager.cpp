/*
 * Launches, flies and ends thrown and fired projectiles. A projectile is a record and an object at
 * the same index of two arrays: LaunchProjectile fills a free pair, and Update then steers it,
 * tests it for contact and checks its fuse. Most endings go through Release, which deletes the
 * object and frees the slot but merely drops the effect pointer, so callers must end the effect
 * first. The shooter, target and object are tracked references that may turn null during flight,
 * and the code tests for that before using them.
 */
#include "Code/objects/ProjectileManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"

namespace {

constexpr int32_t kGrenade = 16;
constexpr int32_t kTearGas = 17;
constexpr int32_t kMolotov = 18;
constexpr int32_t kRocket = 19;
constexpr int32_t kHomingRocket = 20;
constexpr int32_t kBomb = 21;
constexpr int32_t kSatchel = 39;
constexpr int32_t kDetonator = 40;
constexpr int32_t kFlare = 58;
constexpr int32_t kThrownTuning = 4;
constexpr int32_t kSpeedyShooterModel = 405;
constexpr int32_t kRocketPassesModel = 345;
constexpr int32_t kLaunchSoundEvent = 148;
constexpr int32_t kWarningSound = 101;
constexpr uint8_t kThrownSphereSurface = 56;
// Applied in Home and again in Update, which adds thrust after the steering.
constexpr float kMaxRocketSpeed = 9.9f;
// Set by DetonateSatchels in place of deleting the object at once.
constexpr uint64_t kRemoveAtNextUpdate = 1ull << 11;
constexpr uint32_t kPhysProjectile = 0x10000000u;

bool IsVehicle(const CWorldEntity* e) { return e && e->GetType() == ENTITY_TYPE_VEHICLE; }

bool IsPlayerPed(const CWorldEntity* e) { return e && e == CPlayerRecord::GetPed(-1); }

bool IsPlayerPedOrVehicle(const CWorldEntity* e)
{
    return e && (IsPlayerPed(e) || e == CPlayerRecord::GetVehicle(-1, false));
}

CVec3 MoveSpeedOf(const CWorldEntity* e)
{
    // An entity that is not physical has no moveSpeed, so the cast below would be invalid for it;
    // zero leaves the callers' sums unchanged.
    if (!e || !e->IsPhysical())
        return CVec3(0.0f, 0.0f, 0.0f);
    return static_cast<const CPhysicalEntity*>(e)->moveSpeed;
}

// A thrown model's collision without spheres gets one, so that it rolls and bounces.
void GiveThrownSphere(CProjectileObject* object)
{
    // The sphere is added to the shape that the object hands out. Once it has one, a later call
    // finds it and changes nothing.
    CCollisionShape* shape = object->GetCollisionShape();
    if (!shape)
        return;
    if (!shape->data) {
        shape->AllocateData(1, 0, 0, 0, 0, false);
        if (!shape->data)
            return;
    } else if (shape->data->numSpheres == 0) {
        // The sphere array is freed and replaced below, so it must first be a block of its own and
        // not part of a larger one.
        shape->SeparateData();
        auto* sphere = static_cast<CCollisionSphere*>(std::calloc(1, sizeof(CCollisionSphere)));
        // Without memory the shape stays as it was, still with no spheres.
        if (!sphere)
            return;
        std::free(shape->data->spheres);
        shape->data->spheres = sphere;
        shape->data->numSpheres = 1;
    } else {
        return;
    }
    // Three quarters of the bounding radius, around the same centre: a bound of 0.2 gives a sphere
    // of 0.15.
    shape->data->spheres[0].Set(shape->sphere.centre, shape->sphere.radius * 0.75f, kThrownSphereSurface, 0, 255);
}

// The line from a to b meets a building, vehicle, ped or object other than the shooter and the projectile.
bool LineBlocked(const CVec3& a, const CVec3& b, CWorldEntity* shooter, CProjectileObject* object)
{
    // The line starts or ends at the projectile itself, so its collision is switched off for the
    // test. It is switched on again only if it was on before; an attached satchel has it off and
    // must keep it so.
    const bool collides = object->HasFlag(ENTITY_FLAG_USES_COLLISION);
    object->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    // The ignored entity is a single shared setting, so the earlier value is put back for whoever
    // set it.
    CWorldEntity* const previous = CWorldGrid::lineTestIgnoredEntity;
    CWorldGrid::lineTestIgnoredEntity = shooter;
    const bool clear = CWorldGrid::IsLineClear(a, b, true, true, true, true, false);
    CWorldGrid::lineTestIgnoredEntity = previous;
    if (collides)
        object->m_flags |= ENTITY_FLAG_USES_COLLISION;
    return !clear;
}

} // namespace

// Index i in both arrays belongs to one projectile. A record can be in use while its object is
// already null, which Update cleans up.
CProjectileManager::Record CProjectileManager::ms_records[CProjectileManager::kRecords];
CProjectileObject* CProjectileManager::ms_objects[CProjectileManager::kRecords];

void CProjectileManager::Init()
{
    // Forgets the pointers without destroying effects or objects, so it belongs where nothing is
    // in flight.
    for (int32_t i = 0; i < kRecords; ++i) {
        ms_records[i] = Record{};
        ms_objects[i] = nullptr;
    }
}

void CProjectileManager::Shutdown()
{
    // Ends the effects only. Records stay in use and objects stay in the world; RemoveAll is what
    // frees those.
    for (Record& r : ms_records) {
        if (r.effect)
            gFxCore.DestroyEffect(r.effect);
        r.effect = nullptr;
    }
}

bool CProjectileManager::LaunchProjectile(CWorldEntity* shooter, int32_t type, const CVec3* direction,
                                          CWorldEntity* target, const CVec3& start, float force)
{
    CPlacementMatrix matrix;
    matrix.MakeIdentity();
    CVec3 velocity(0.0f, 0.0f, 0.0f);
    // The fuse is an absolute game time in milliseconds; the cases below add the lifetime to it.
    uint32_t fuse = CFrameClock::gameTimeMs;
    float elasticity = 0.75f;
    bool gravity = true;
    bool thrownTuning = false;
    int32_t model = CWeaponData::Get(type, 1).modelId1;

    switch (type) {
    case kGrenade:
    case kSatchel:
    case kTearGas:
    case kMolotov: {
        float v = 0.0f;
        // Rise is the upward speed as a share of the forward speed. A grenade with force 0.5 gets
        // v 0.26 and rise 0.6, so it climbs at 0.156. Force 0 gives v 0 and it simply drops, while
        // a molotov keeps at least 0.2.
        float rise = 0.4f + 0.4f * force;
        if (type == kMolotov) {
            v = std::max(0.15f + 0.22f * force, 0.2f);
            rise = 0.4f + 0.2f * force;
        } else if (force != 0.0f) {
            v = 0.15f + 0.22f * force;
        }
        if (type == kSatchel)
            v *= 0.5f;
        float h = shooter ? shooter->GetHeading() : 0.0f;
        // Out of a vehicle these two go backwards: the heading is turned by half a circle and
        // wrapped into range again.
        if ((type == kGrenade || type == kSatchel) && IsVehicle(shooter))
            h = WrapAngleRadians(h + 3.14159265f);
        matrix.SetHeadingRotation(h);
        // Heading 0 throws along +y, and a growing heading turns towards -x.
        velocity = CVec3(-v * std::sin(h), v * std::cos(h), rise * v);
        // Thrown projectiles do not otherwise take over the shooter's speed; this one shooter
        // model is the exception.
        if ((type == kGrenade || type == kSatchel) && shooter && shooter->m_modelIndex == kSpeedyShooterModel)
            velocity += MoveSpeedOf(shooter);
        thrownTuning = type != kMolotov;
        // Update lowers a resting projectile to the same 0.03 that a satchel starts with.
        elasticity = type == kSatchel ? 0.03f : (type == kMolotov ? 0.75f : 0.5f);
        fuse += type == kTearGas ? 20000u : 2000u;
        break;
    }
    case kRocket:
    case kHomingRocket: {
        // The direction comes from the first source that applies: the vehicle's matrix, the camera
        // for the player's ped, the direction argument, then the shooter's matrix. With none of
        // them the matrix stays identity.
        float v = type == kRocket ? 0.4f : 0.2f;
        if (IsVehicle(shooter)) {
            matrix.CopyRows(shooter->GetFullMatrix());
            // The vehicle's speed is added so that the rocket leaves it behind: at 0.8, a plain
            // rocket starts with 1.2.
            v += MoveSpeedOf(shooter).Length();
        } else if (shooter && IsPlayerPed(shooter)) {
            // The player's rocket follows the view, so the direction argument has no effect here.
            const CCameraView& view = CGameCamera::ActiveView();
            matrix.forward = view.front;
            matrix.up = view.up;
            matrix.right = CVec3::Cross(view.front, view.up);
        } else if (direction) {
            CVec3 f = *direction;
            f.MakeUnit();
            CVec3 r = CVec3::Cross(f, CVec3(0.0f, 0.0f, 1.0f));
            // A direction straight up or down has no usable cross product with the z axis, and
            // normalising it would give a meaningless vector; the x axis stands in.
            if (r.LengthSquared() < 1e-6f)
                r = CVec3(1.0f, 0.0f, 0.0f);
            r.MakeUnit();
            matrix.forward = f;
            matrix.right = r;
            matrix.up = CVec3::Cross(r, f);
        } else if (shooter) {
            matrix.CopyRows(shooter->GetFullMatrix());
        }
        velocity = matrix.forward * v;
        gravity = false;
        fuse += type == kRocket ? 3000u : 10000u;
        break;
    }
    case kBomb:
    case kFlare:
        if (shooter)
            matrix.CopyRows(shooter->GetFullMatrix());
        // Bombs and flares are released, not thrown: they start with the carrier's orientation and
        // speed.
        if (shooter && (IsVehicle(shooter) || shooter->GetType() == ENTITY_TYPE_PED ||
                        shooter->GetType() == ENTITY_TYPE_OBJECT))
            velocity = MoveSpeedOf(shooter);
        if (type == kFlare) {
            model = CModelDefStore::FindId("flare");
            if (model >= 0)
                CResourceStreamer::RequestResource(model, 0);
            fuse += 10000u;
        } else {
            // Two million milliseconds is over half an hour, so a bomb is expected to end by
            // contact long before its fuse.
            fuse += 2000000u;
        }
        break;
    default:
        return false;
    }
    matrix.position = start;

    if (!CEntityPools::ms_objectPool)
        return false;
    // Takes the lowest free slot. When all are taken the launch is refused, and no object has been
    // made yet that would need undoing.
    int32_t slot = 0;
    while (slot < kRecords && ms_records[slot].inUse)
        ++slot;
    if (slot == kRecords)
        return false;

    auto* object = new CProjectileObject(model);
    if (!object)
        return false;
    if (type == kGrenade || type == kTearGas || type == kMolotov || type == kSatchel)
        GiveThrownSphere(object);
    if (type == kFlare)
        object->m_airResistance = 0.9f;

    Record& r = ms_records[slot];
    r.type = type;
    TrackRef(r.shooter, shooter);
    r.fuseTime = fuse;
    TrackRef(r.target, target);
    r.inUse = 1;

    // Placed before it enters the world grid, so that it is entered at its starting point.
    object->AdoptMatrix(matrix);
    object->moveSpeed = velocity;
    object->m_physicalFlags = gravity ? (object->m_physicalFlags | PHYS_AFFECTED_BY_GRAVITY)
                                      : (object->m_physicalFlags & ~PHYS_AFFECTED_BY_GRAVITY);
    object->m_elasticity = elasticity;
    if (thrownTuning) {
        if (const CObjectTuning* tuning = CObjectTuningStore::Get(kThrownTuning))
            object->tuning = tuning;
    }
    CWorldGrid::AddEntity(object);
    TrackRef(ms_objects[slot], object);
    // The contact tests in Update draw a line from here, so it must start at the object and not at
    // an old value.
    r.lastPosition = object->GetPosition();

    if (type == kTearGas) {
        // The effect is given the object's drawable frame, so it has to be ended before the object
        // is deleted. The paths to Release do this.
        r.effect = gFxCore.CreateEffectByName("teargasAD", CVec3(0.0f, 0.0f, 0.0f), object->DrawableFrameMatrix(),
                                              false);
        if (r.effect)
            r.effect->StartPlaying();
    }
    // Keeps the projectile from colliding with its shooter, around whom it starts.
    object->ignoredEntity = shooter;
    object->m_physicalFlags |= kPhysProjectile;

    // Of the projectiles, the homing rocket alone gets a radar blip, coloured by whether the
    // player fired it. Release removes it again.
    if (type == kHomingRocket) {
        const int32_t blip = CRadarMap::AddBlipForEntity(BLIP_OBJECT, CEntityPools::ObjectHandle(object), 0, 2,
                                                         nullptr);
        CRadarMap::SetBlipScale(blip, 1);
        CRadarMap::SetBlipColour(blip, IsPlayerPedOrVehicle(shooter) ? 0xffffffffu : 0xff0000ffu);
    }
    CAudioSystem::PlayWeaponSound(kLaunchSoundEvent, type, object);
    return true;
}

void CProjectileManager::Release(int32_t record)
{
    // Ends a projectile without an explosion. The effect must have been destroyed or marked by the
    // caller, because its pointer is dropped here.
    Record& r = ms_records[record];
    r.inUse = 0;
    r.type = kGrenade;
    r.fuseTime = 0;
    UntrackRef(r.shooter);
    UntrackRef(r.target);
    r.effect = nullptr;
    // Copied first, because UntrackRef clears the array entry. It is null when the object has
    // already gone, and then freeing the record is enough.
    CProjectileObject* object = ms_objects[record];
    UntrackRef(ms_objects[record]);
    if (!object)
        return;
    // The blip is found through the object's handle, so it has to go while the object still
    // exists.
    CRadarMap::RemoveBlipsForEntity(BLIP_OBJECT, CEntityPools::ObjectHandle(object));
    CWorldGrid::RemoveEntity(object);
    delete object;
}

void CProjectileManager::ExplodeRecord(int32_t record, CProjectileObject* object)
{
    Record& r = ms_records[record];
    CWorldEntity* creator = r.shooter;
    // Types without a case keep -1 and end without an explosion: tear gas, for example, just
    // disappears.
    int32_t kind = -1;
    switch (r.type) {
    case kGrenade:
    case kBomb:
        kind = 0;
        break;
    case kMolotov:
        kind = 1;
        CAudioSystem::ReportObjectDamaged(object);
        break;
    case kRocket:
        kind = 2;
        // The explosion is credited to the vehicle's driver, who may be null, and not to the
        // vehicle.
        if (const CVehicleEntity* vehicle = IsVehicle(creator) ? static_cast<CVehicleEntity*>(creator) : nullptr)
            creator = vehicle->driver;
        break;
    case kHomingRocket:
        // The test is for the player's ped itself, so a homing rocket fired by a vehicle gets 3
        // even when the player drives it.
        kind = IsPlayerPed(r.shooter) ? 2 : 3;
        break;
    default:
        break;
    }
    // Position and creator are used before Release deletes the object and clears the shooter.
    if (kind >= 0)
        CExplosionManager::StartExplosion(nullptr, creator, kind, object->GetPosition());
    if (r.effect)
        r.effect->MarkForDestruction();
    Release(record);
}

void CProjectileManager::ExplodeAt(CWorldEntity* creator, int32_t type, const CVec3& point)
{
    // Explodes at a point without any record. Unlike ExplodeRecord it accepts satchels, gives a
    // homing rocket 2 whoever fired it, and ignores bombs.
    int32_t kind;
    switch (type) {
    case kGrenade:
    case kSatchel: kind = 0; break;
    case kMolotov: kind = 1; break;
    case kRocket:
    case kHomingRocket: kind = 2; break;
    default: return;
    }
    CExplosionManager::StartExplosion(nullptr, creator, kind, point);
}

void CProjectileManager::DetonateSatchels()
{
    for (int32_t i = 0; i < kRecords; ++i) {
        Record& r = ms_records[i];
        CProjectileObject* object = ms_objects[i];
        // Sets off the satchels of every owner, not just those of one shooter.
        if (!r.inUse || r.type != kSatchel || !object)
            continue;
        CExplosionManager::StartExplosion(nullptr, r.shooter, 0, object->GetPosition());
        r.inUse = 0;
        r.type = kGrenade;
        r.fuseTime = 0;
        UntrackRef(r.shooter);
        UntrackRef(r.target);
        if (r.effect)
            r.effect->MarkForDestruction();
        r.effect = nullptr;
        // The record is freed by hand here because Release would delete the object at once; it is
        // marked for removal instead. Satchels have no blip to take off the radar.
        object->m_flags |= kRemoveAtNextUpdate;
        UntrackRef(ms_objects[i]);
    }
}

bool CProjectileManager::ClearInBox(bool remove, float minX, float maxX, float minY, float maxY, float minZ,
                                    float maxZ)
{
    bool found = false;
    for (int32_t i = 0; i < kRecords; ++i) {
        const Record& r = ms_records[i];
        const CProjectileObject* object = ms_objects[i];
        // The type range runs from 16 to 20, so bombs, satchels and flares are neither found nor
        // removed.
        if (!r.inUse || !object || r.type < kGrenade || r.type > kHomingRocket)
            continue;
        const CVec3& p = object->GetPosition();
        if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY || p.z < minZ || p.z > maxZ)
            continue;
        found = true;
        // With remove false this is a pure query. The box includes its borders, and nothing
        // explodes in either case.
        if (remove) {
            if (r.effect)
                gFxCore.DestroyEffect(r.effect);
            Release(i);
        }
    }
    return found;
}

void CProjectileManager::RemoveAll()
{
    for (int32_t i = 0; i < kRecords; ++i) {
        // Takes out projectiles of every type without exploding them.
        if (!ms_records[i].inUse)
            continue;
        if (ms_records[i].effect)
            gFxCore.DestroyEffect(ms_records[i].effect);
        Release(i);
    }
}

bool CProjectileManager::RemoveForObject(const CWorldEntity* object)
{
    for (int32_t i = 0; i < kRecords; ++i) {
        if (!ms_records[i].inUse || !object || ms_objects[i] != object)
            continue;
        if (ms_records[i].effect)
            ms_records[i].effect->MarkForDestruction();
        // Release deletes the object that was passed in, so after true the caller must not use or
        // delete it.
        Release(i);
        return true;
    }
    return false;
}

bool CProjectileManager::GetPosition(int32_t record, CVec3* out)
{
    // On false the output is left untouched.
    if (record < 0 || record >= kRecords || !ms_records[record].inUse || !ms_objects[record])
        return false;
    *out = ms_objects[record]->GetPosition();
    return true;
}

void CProjectileManager::SmokeTrail(const CProjectileObject* object)
{
    CFxEffectInstance* smoke = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_HUGE);
    if (!smoke)
        return;
    const float step = CFrameClock::timeStep;
    const CVec3 speed = object->moveSpeed;
    // One puff for each whole unit flown in this step, and at least one: speed 3.2 with step 1
    // gives 3.
    const int32_t n = std::max(static_cast<int32_t>(speed.Length() * step), 1);
    CVec3 along = speed;
    along.MakeUnit();
    for (int32_t k = 0; k < n; ++k) {
        // Spreads the puffs over the path just flown. With n 3 they lie 1, 2/3 and 1/3 of a step
        // behind the rocket, so fast rockets leave no gaps.
        const CVec3 at = object->GetPosition() - speed * (step * (1.0f - static_cast<float>(k) / n));
        CVec3 random(GameRandomUnit() * 2.0f - 1.0f, GameRandomUnit() * 2.0f - 1.0f, GameRandomUnit() * 2.0f - 1.0f);
        random.MakeUnit();
        // The cross product with the flight direction makes the smoke drift sideways, never along
        // the path.
        const CVec3 velocity = CVec3::Cross(along, random) * 1.5f;
        const float grey = 0.25f + 0.25f * GameRandomUnit();
        const float life = 0.08f + 0.04f * GameRandomUnit();
        smoke->EmitParticle(at, velocity, CFxParticleParams(grey, grey, grey, 0.3f, 0.5f, 1.0f, life), 0, 0.0f,
                            -1.0f, 1.2f, 0.6f);
    }
}

void CProjectileManager::Home(Record& r, CProjectileObject* object)
{
    // The caller must have checked that the record has a target. Decoys replace this local copy
    // for one step and leave the record's target alone.
    CWorldEntity* target = r.target;
    CVehicleEntity* const playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    if (target == playerVehicle)
        CAudioSystem::PlayFrontEndSound(kWarningSound, 0.0f, 1.0f);

    CPlacementMatrix& m = object->GetFullMatrix();
    const CVec3 rocket = m.position;
    // The real target's score is the one to beat: a flare draws the rocket away only when it
    // scores higher, and the best flare wins.
    float best = CWeaponInstance::HeatSeekScore(target, rocket, m.forward, false, nullptr, 1.2f);
    for (int32_t i = 0; i < kRecords; ++i) {
        if (!ms_records[i].inUse || ms_records[i].type != kFlare || !ms_objects[i])
            continue;
        const float score = CWeaponInstance::HeatSeekScore(ms_objects[i], rocket, m.forward, false, nullptr, 1.2f);
        if (score > best) {
            best = score;
            target = ms_objects[i];
        }
    }

    const CVec3 aimAt = target->GetPosition();
    const float d = (aimAt - rocket).Length();
    // Raised within 42 units, and only while the rocket still heads for the player's vehicle and
    // not for a flare.
    if (target == playerVehicle && d < 42.0f)
        playerVehicle->flareRequest = 1;
    const bool direct = IsPlayerPedOrVehicle(r.shooter) && IsVehicle(target) &&
                        static_cast<const CVehicleEntity*>(target)->vehicleKind == 4;

    const CVec3 targetSpeed = MoveSpeedOf(target);
    // Aims ahead of a moving target by its speed times the distance, up to a limit. At distance
    // 200 and speed 0.5 the aim point lies 25 units ahead; in the direct case it lies 0.75 ahead.
    const float lead = std::min(d, direct ? 1.5f : 50.0f);
    // Outside the direct case the rocket's own motion over 100 time units is subtracted too, so
    // the steering also works against sideways drift.
    CVec3 aim = aimAt + targetSpeed * lead - (direct ? rocket : rocket + object->moveSpeed * 100.0f);
    CVec3 u = object->moveSpeed;
    u.MakeUnit();
    const float along = CVec3::Dot(aim, u);
    // Removes the part that points against the flight, so the steering turns the rocket but does
    // not brake it.
    if (along < 0.0f)
        aim -= u * along;
    aim.MakeUnit();

    float gain = 0.15f;
    if (!direct) {
        // The player's rockets turn harder, and fast targets raise the gain by a fifth: 0.0117
        // becomes 0.01404.
        gain = IsPlayerPedOrVehicle(r.shooter) ? 0.0117f : 0.009f;
        if (targetSpeed.Length() > 0.8f)
            gain *= 1.2f;
    }
    const float step = CFrameClock::timeStep;
    // A power of the time step, so the loss does not depend on the frame rate: two steps of 1 and
    // one step of 2 both leave 0.9025.
    const float damping = direct ? std::pow(0.95f, step) : 1.0f;
    CVec3 speed = object->moveSpeed * damping + aim * (gain * step);
    if (speed.Length() > kMaxRocketSpeed)
        speed = speed * (kMaxRocketSpeed / speed.Length());
    object->moveSpeed = speed;

    CVec3 right = CVec3::Cross(aim, CVec3(0.0f, 0.0f, 1.0f));
    // For an almost vertical aim the right vector of the last step is kept. It must be read before
    // the matrix is overwritten below.
    if (right.LengthSquared() < 1e-6f)
        right = m.right;
    right.MakeUnit();
    // This is the object's own matrix; Update thrusts along the new forward right after this
    // returns.
    m.forward = aim;
    m.right = right;
    m.up = CVec3::Cross(right, aim);
}

void CProjectileManager::Update()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const float step = CFrameClock::timeStep;
    for (int32_t i = 0; i < kRecords; ++i) {
        Record& r = ms_records[i];
        CProjectileObject* object = ms_objects[i];
        if (!r.inUse)
            continue;
        if (!object) {
            // The object went without the record knowing: nothing is left to fly.
            if (r.effect)
                r.effect->MarkForDestruction();
            Release(i);
            continue;
        }
        // Water puts out the effect, but the projectile itself goes on.
        if ((object->m_physicalFlags & PHYS_IN_WATER) && r.effect) {
            r.effect->MarkForDestruction();
            r.effect = nullptr;
        }
        if (r.shooter && r.shooter->GetType() == ENTITY_TYPE_PED) {
            const CEntityPool* peds = CEntityPools::ms_pedPool;
            const int32_t index = peds ? peds->IndexOf(r.shooter) : -1;
            // A ped that no longer holds a place in the pool is dropped here, before the steps
            // below name it as creator or ignored entity.
            if (index < 0 || !peds->IsInUse(index))
                UntrackRef(r.shooter);
        }

        // A projectile almost at rest loses its bounce so that it settles. The test on elasticity
        // lets this happen once and passes over satchels, which start at 0.03.
        if ((r.type == kGrenade || r.type == kTearGas || r.type == kSatchel) && object->m_elasticity > 0.1f &&
            std::fabs(object->moveSpeed.x) < 0.05f && std::fabs(object->moveSpeed.y) < 0.05f &&
            std::fabs(object->moveSpeed.z) < 0.05f)
            object->m_elasticity = 0.03f;

        const CVec3 position = object->GetPosition();
        // Gas starts 2.5 seconds after launch, when less than 17.5 of the 20 seconds remain, and
        // then acts in about one update out of ten. Past the fuse the unsigned difference wraps to
        // a huge value, so the test fails.
        if (r.type == kTearGas && r.fuseTime - now < 17500u && GameRandomBelow(100) <= 9)
            CWorldGrid::TearGasInBox(r.shooter, position.x, position.y, position.z, 6.0f);

        if (r.type == kRocket || r.type == kHomingRocket)
            SmokeTrail(object);

        // A fuse of 0 means no timer at all.
        if (r.fuseTime != 0 && now > r.fuseTime) {
            if (r.type == kSatchel) {
                const CPedEntity* owner = AsPed(r.shooter);
                if (owner && CPlayerRecord::IndexOfPed(owner) >= 0) {
                    const int32_t slot = CWeaponData::Get(kDetonator, 1).slot;
                    const CWeaponInstance* detonator =
                        slot >= 0 && slot < CPedEntity::kWeaponSlots ? &owner->weapons[slot] : nullptr;
                    // A satchel does not explode by its fuse. Once a player owner has no detonator
                    // with ammunition, the fuse is cleared and this check ends; until then it
                    // repeats in each update.
                    if (!detonator || detonator->weaponType != kDetonator || detonator->ammoTotal == 0)
                        r.fuseTime = 0;
                }
            } else {
                ExplodeRecord(i, object);
                continue;
            }
        } else {
            bool explode = false;
            switch (r.type) {
            case kMolotov:
            case kBomb:
                // Holds fire within about 1.4 units of the shooter (2 is the squared distance), so
                // it does not burst in the hand or under the carrier.
                if (r.shooter && (r.lastPosition - r.shooter->GetPosition()).LengthSquared() < 2.0f)
                    break;
                // The collision flag covers a touch in this step; the line from the last position
                // catches what a fast projectile passed through in between.
                explode = (object->m_physicalFlags & PHYS_COLLIDED_THIS_STEP) ||
                          LineBlocked(r.lastPosition, position, r.shooter, object);
                break;
            case kHomingRocket:
            case kRocket: {
                // Steering comes first, because the thrust below follows the forward direction it
                // sets.
                if (r.type == kHomingRocket && r.target)
                    Home(r, object);
                // Steady acceleration: a rocket starting at 0.4 reaches 0.8 after 50 time units.
                object->moveSpeed += object->GetFullMatrix().forward * (step * 0.008f);
                const float speed = object->moveSpeed.Length();
                if (speed > kMaxRocketSpeed)
                    object->moveSpeed = object->moveSpeed * (kMaxRocketSpeed / speed);
                // Set anew because the shooter may have been dropped above; the object must not go
                // on ignoring an entity that is gone.
                object->ignoredEntity = r.shooter;
                const CWorldEntity* hit = object->m_damageEntity;
                // Contact with the shooter or this one model does not set the rocket off, and the
                // line test is skipped for that step as well.
                if (hit && (hit == r.shooter || hit->m_modelIndex == kRocketPassesModel))
                    break;
                explode = (object->m_physicalFlags & PHYS_COLLIDED_THIS_STEP) ||
                          LineBlocked(r.lastPosition, object->GetPosition(), r.shooter, object);
                break;
            }
            case kSatchel:
                // Sticks to the first thing it hits and stays there: once attached, the test
                // fails. Its collision goes off so that it does not push against its carrier.
                if (!object->attachedTo && object->m_damageEntity &&
                    (object->m_physicalFlags & PHYS_COLLIDED_THIS_STEP)) {
                    object->AttachKeepingPlacement(object->m_damageEntity, nullptr, nullptr);
                    object->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
                }
                break;
            case kFlare:
                // A flare stops at an obstacle: it goes back to its last free position and loses
                // its speed.
                if (LineBlocked(r.lastPosition, position, r.shooter, object)) {
                    object->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
                    object->SetPosition(r.lastPosition);
                }
                break;
            default:
                break;
            }
            if (explode) {
                ExplodeRecord(i, object);
                // ExplodeRecord has deleted the object, so the position update below must not be
                // reached.
                continue;
            }
        }
        // Read afresh, since a flare may have been set back. It comes after the contact tests,
        // which need the previous position.
        r.lastPosition = object->GetPosition();
    }
}
