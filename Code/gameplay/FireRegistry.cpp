/*
 * Runs a fixed array of fire records, from ignition through growth, spreading and merging to
 * burning out. StartFireAt, SetEntityOnFire and StartScriptFire each take a record from
 * FindFreeSlot, fill it and create its effect; CFireRegistry::Update then steps the active records
 * and places the ground glows. A record is free only when it is neither active nor scripted, so a
 * script fire that went out keeps its record until the scripted flag is cleared. An entity's fire
 * pointer and the record's entity refer to each other, and PutOut undoes both sides. Spreading is
 * held back by a grid of cells that AgeSpreadCells reopens over time.
 */
#include "Code/gameplay/FireRegistry.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

constexpr int32_t kFireHandleKind = 5;
// Growth stops here. TryMerge runs only up to strength 2 and adds 1, so merging does not pass this
// value either.
constexpr float kMaxStrength = 3.0f;
constexpr float kGrowthRate = 0.002f;
// The time a fire gains when it merges, and the time it has left after falling by one whole
// strength.
constexpr uint32_t kBandMs = 7000;
constexpr int32_t kFireTruckModel = 407;
constexpr int32_t kFireWeapon = 37;
constexpr int32_t kBicycleKind = 10;
constexpr int32_t kEngineDummy = 7;
constexpr int32_t kCopPedType = 6;
constexpr int32_t kCrimePedOnFire = 13;
constexpr int32_t kCrimeCopOnFire = 14;
constexpr int32_t kCrimeVehicleOnFire = 15;
// Engine damage above this means the car already burns: SetEntityOnFire then refuses it, and
// StartScriptFire resets the damage to the lower value below.
constexpr int32_t kBurningEngineDamage = 224;
constexpr int32_t kScriptFireEngineDamage = 215;
// Bit 29 of the second entity flag word: a burned body that ropes let go of.
constexpr uint64_t kBurnedBody = 1ull << 61;
// Riot fires start only on ground of entities with this flag.
constexpr uint64_t kRiotGroundFlag = 1ull << 16;
constexpr uint32_t kRiotBeatMs = 500;
constexpr int32_t kGlowTexture = CShadowStore::TEX_EXP;

float Dist2DSq(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Applies the registry's limit first and then the range of the 8-bit field: with the start-up
// limit of 999999 a request of 500 becomes 127, while 100 stays 100.
int8_t LimitedSpread(int32_t requested)
{
    return static_cast<int8_t>(std::clamp(std::min(requested, CFireRegistry::spreadLimit), -128, 127));
}

// Checks only the entity's type, not whether it burns; null in gives null out. The vehicle and
// object versions below work the same way.
CPedEntity* PedOnFire(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(e) : nullptr;
}

CVehicleEntity* VehicleOnFire(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
}

// The vehicle as a car (physics class 0), whose engine damage tells whether it burns.
CCarEntity* BurningCar(CVehicleEntity* v)
{
    return v && v->physicsClass == 0 ? dynamic_cast<CCarEntity*>(v) : nullptr;
}

CObjectEntity* ObjectOnFire(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_OBJECT ? static_cast<CObjectEntity*>(e) : nullptr;
}

// The fire pointer the entity keeps of the fire burning on it.
CFireInstance** FirePointerOf(CWorldEntity* e)
{
    if (CPedEntity* ped = PedOnFire(e))
        return &ped->fire;
    if (CVehicleEntity* v = VehicleOnFire(e))
        return &v->fire;
    if (CObjectEntity* o = ObjectOnFire(e))
        return &o->fire;
    return nullptr;
}

// True on average once in n calls. The mask works only for powers of two: n = 32 tests the low
// five bits against zero.
bool OneIn(int32_t n) { return (GameRandom() & (n - 1)) == 0; }

// The local point of the model's engine, raised by 0.15.
bool EnginePoint(const CVehicleEntity* v, CVec3* out)
{
    if (v->m_modelIndex < 0)
        return false;
    const CModelDef* def = CModelDefStore::ms_models[v->m_modelIndex];
    if (!def || def->GetModelType() != MODEL_TYPE_VEHICLE)
        return false;
    const CVehicleStructure* structure = static_cast<const CVehicleModelDef*>(def)->structure;
    if (!structure)
        return false;
    *out = structure->dummies[kEngineDummy] + CVec3(0.0f, 0.0f, 0.15f);
    return true;
}

// Water from the fire truck: its source is of the model named "firetru".
bool DousedByFireTruck(const CWorldEntity* source)
{
    if (!source || source->m_modelIndex < 0)
        return false;
    const CModelDef* def = CModelDefStore::ms_models[source->m_modelIndex];
    return def && def->nameKey == NameKeyUpperCase("firetru");
}

} // namespace

// Puts the record in its free state: neither active nor scripted. The handle generation is set
// here and is not changed by PutOut.
void CFireInstance::Reset()
{
    fireFlags = FIRE_STARTED | FIRE_UNSPREAD;
    handleGeneration = 1;
    position = CVec3(0.0f, 0.0f, 0.0f);
    entity = nullptr;
    creator = nullptr;
    endTime = 0;
    strength = 1.0f;
    spreadCount = 100;
    visibleDistance = 60;
    effect = nullptr;
}

// Ends the fire but leaves FIRE_SCRIPTED as it is, so a script's record stays reserved and its
// index still reads as out. Callers that want the record free clear that flag as well. Does
// nothing on an inactive record.
void CFireInstance::PutOut()
{
    if (!IsActive())
        return;
    endTime = 0;
    // Setting FIRE_UNSPREAD again matters for the next user of the record: SetEntityOnFire only
    // adds flags and relies on finding it set.
    fireFlags = static_cast<uint8_t>((fireFlags & ~(FIRE_ACTIVE | FIRE_DOUSED)) | FIRE_UNSPREAD);
    if (effect) {
        effect->MarkForDestruction();
        effect = nullptr;
    }
    if (entity) {
        if (CPedEntity* ped = PedOnFire(entity)) {
            // The entity may already point at another fire, which must keep its pointer; so the
            // pointer is cleared only if it names this record.
            if (ped->fire == this)
                ped->fire = nullptr;
        } else if (CVehicleEntity* v = VehicleOnFire(entity)) {
            if (v->fire == this)
                v->fire = nullptr;
        } else if (CObjectEntity* o = ObjectOnFire(entity)) {
            // An object whose fire went out may burn again.
            if (o->fire == this)
                o->fire = nullptr;
        }
        UntrackRef(entity);
    }
}

void CFireInstance::CreateEffect()
{
    if (effect)
        effect->MarkForDestruction();
    const char* name = strength <= 1.0f ? "fire" : strength <= 2.0f ? "fire_med" : "fire_large";
    effect = gFxCore.CreateEffectByName(name, position, nullptr, false);
    if (effect)
        effect->StartPlaying();
}

void CFireInstance::SetEffectPosition(const CVec3& at)
{
    if (effect)
        effect->SetLocalPosition(at);
}

// Moves the fire with its entity and applies what burning does to it. It may put the fire out, so
// the caller has to test IsActive afterwards.
void CFireInstance::FollowEntity(float step)
{
    position = entity->GetPosition();
    if (CVehicleEntity* v = VehicleOnFire(entity)) {
        // The vehicle no longer names this record as its fire, so the record has nothing left to
        // burn on.
        if (v->fire != this) {
            PutOut();
            return;
        }
        // Script fires burn on a vehicle without damaging it. The damage is reported at the
        // vehicle's own position, before the fire is moved to the engine.
        if (!IsScripted())
            v->TakeWeaponDamage(creator, kFireWeapon, step * 1.2f, position);
        CVec3 engine;
        if (v->physicsClass == 0 && v->m_matrix && EnginePoint(v, &engine))
            position = MultiplyPoint(*v->m_matrix, engine);
    } else if (CPedEntity* ped = PedOnFire(entity)) {
        if (ped->fire != this) {
            PutOut();
            return;
        }
        // The fire of a dead ped sits one unit lower than that of a living one.
        if (!ped->IsLiving())
            position.z -= 1.0f;
        if (ped->IsInVehicle()) {
            CVehicleEntity* v = ped->vehicle;
            // A burning ped sets the health of the car it sits in to 75 on every update; fire
            // trucks are left out.
            if (v && v->physicsClass == 0 && v->m_modelIndex != kFireTruckModel)
                v->health = 75.0f;
        } else if (!ped->IsPlayerType() && !ped->IsLiving()) {
            ped->m_flags |= kBurnedBody;
        }
    }
    // Only the effect is led ahead by two steps of the entity's movement; the position used for
    // distances stays on the entity.
    CVec3 at = position;
    if (entity && entity->IsPhysical())
        at = at + static_cast<CPhysicalEntity*>(entity)->moveSpeed * (2.0f * step);
    SetEffectPosition(at);
}

// Passes the fire on to the player, vehicles and plants close by. The random tests spread the pool
// scans over frames: vehicles about every 32nd update, objects about every 4th.
void CFireInstance::IgniteSurroundings(float step)
{
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    // The player must be on foot, not burning, not immune and not attached to anything. The limit
    // is a squared distance, so 1.2 means about 1.1 units. A fire on a vehicle does not reach the
    // player this way.
    if (!VehicleOnFire(entity) && player && !player->IsInVehicle() && !player->fire &&
        !player->HasPhys(PHYS_IMMUNE_TO_FIRE) && !player->attachedTo &&
        (player->GetPosition() - position).LengthSquared() < 1.2f)
        CFireRegistry::SetEntityOnFire(player, creator, 7000, 100);

    if (OneIn(32) && CEntityPools::ms_vehiclePool) {
        for (int32_t i = CEntityPools::ms_vehiclePool->m_count - 1; i >= 0; --i) {
            CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            // Squared distance again: 4.0 is a reach of 2 units. Vehicles that already burn and
            // fire trucks are passed over.
            if (!v || v->fire || v->m_modelIndex == kFireTruckModel ||
                (v->GetPosition() - position).LengthSquared() >= 4.0f)
                continue;
            if (v->vehicleKind == kBicycleKind) {
                if (player)
                    CFireRegistry::SetEntityOnFire(player, creator, 7000, 100);
                v->PunctureTyre(13 + v->WheelNearestPoint(position.x, position.y), false);
            } else {
                CFireRegistry::SetEntityOnFire(v, creator, 7000, 0);
            }
        }
    }

    if (OneIn(4) && CEntityPools::ms_objectPool) {
        for (int32_t i = CEntityPools::ms_objectPool->m_count - 1; i >= 0; --i) {
            CObjectEntity* o = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
            // Reaches objects within 3 units. The damage scales with the time step, though it
            // falls only on about one update in four.
            if (o && (o->GetPosition() - position).LengthSquared() < 9.0f)
                o->TakePlantDamage(creator, step * 24.0f);
        }
    }
}

// Tries one random record per call and swallows it if it is active, not scripted, no stronger than
// 1 and within 3.5 units. Most calls may find no partner, which is a normal result.
void CFireInstance::TryMerge(uint32_t now)
{
    CFireInstance& other = CFireRegistry::fires[GameRandomBelow(CFireRegistry::kFires)];
    if (&other == this || !other.IsActive() || other.IsScripted() || other.strength > 1.0f ||
        (other.position - position).LengthSquared() > 3.5f * 3.5f)
        return;
    // This fire weighs 70 percent and the other 30: fires at x = 0 and x = 3 merge at x = 0.9.
    position = position * 0.7f + other.position * 0.3f;
    strength += 1.0f;
    // The later of both times is kept, so merging cannot shorten the fire's life.
    endTime = std::max(endTime, now + kBandMs);
    CreateEffect();
    // The smaller count wins, so a merge does not give the fire more generations to spread.
    spreadCount = std::min(spreadCount, other.spreadCount);
    other.PutOut();
}

// Ends or weakens a fire whose time is up, and lights one that still burns. Being farther from the
// camera than visibleDistance, measured horizontally, counts as time being up; script fires are
// exempt from both.
void CFireInstance::Burn(uint32_t now)
{
    const bool visible = Dist2DSq(position, CGameCamera::GetPosition()) <
                         static_cast<float>(visibleDistance) * static_cast<float>(visibleDistance);
    if (!(now < endTime && visible) && !IsScripted()) {
        if (strength <= 1.0f) {
            PutOut();
            return;
        }
        // A fire of 2.4 drops to 1.4, then to 0.4, and then goes out, with 7 seconds for each
        // stage. Out of sight the new time does not help, so the same fire is gone after three
        // updates.
        strength -= 1.0f;
        endTime = now + kBandMs;
        CreateEffect();
        return;
    }
    // A new value on every update, from 0.125 to about 0.154, makes the light flicker.
    const float c = static_cast<float>(64 + GameRandomBelow(16)) / 512.0f;
    CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, position, CVec3(0.0f, 0.0f, 0.0f), 8.0f, c, c, 0.0f);
}

// One step of an active fire: grow, follow the entity, ignite, spread, merge, show, burn.
// Following and igniting can end the fire, so each is followed by a test of IsActive.
void CFireInstance::Update()
{
    const float step = CFrameClock::timeStep;
    const uint32_t now = CFrameClock::gameTimeMs;

    if (strength < kMaxStrength) {
        const float grown = strength + step * kGrowthRate;
        // Growth stays within the present whole number: a fire at 1.0 creeps towards 2.0 but does
        // not reach it. Only a merge lifts it to the next band, where CreateEffect picks another
        // effect.
        if (std::floor(grown) == std::floor(strength))
            strength = grown;
    }

    if (entity) {
        FollowEntity(step);
        if (!IsActive())
            return;
    }

    IgniteSurroundings(step);
    if (!IsActive())
        return;

    // The new fire gets one spread less while this one keeps its count. From a count of 2, the
    // child gets 1 and the grandchild 0, which spreads no further.
    if (spreadCount > 0 && OneIn(128) && CFireRegistry::CountActiveFires() < CFireRegistry::kSpreadActiveLimit) {
        const float angle = GameRandomUnit() * kTwoPi;
        const float distance = 2.0f + GameRandomUnit();
        // Starts 2 to 3 units away and searches the ground from 2 units above the fire to 8 below
        // it.
        CFireRegistry::SpreadFireNear(spreadCount - 1, IsScripted(), position.x + std::cos(angle) * distance,
                                      position.y + std::sin(angle) * distance, position.z + 2.0f, 10.0f);
    }

    if (strength <= 2.0f && spreadCount != 0 && OneIn(16))
        TryMerge(now);

    if (effect) {
        // Both times become floats before the subtraction, because an end time already past would
        // wrap as unsigned. The quotient falls below 1 in the last 3.5 seconds: at strength 1.6
        // with 1750 ms left the effect is held at 0.5, not 0.6.
        const float remaining = (static_cast<float>(endTime) - static_cast<float>(now)) / 3500.0f;
        effect->FreezeAtTime(1, std::min(strength - std::floor(strength), remaining));
    }

    Burn(now);
}

void CFireRegistry::Init()
{
    for (CFireInstance& f : fires)
        f.Reset();
    spreadLimit = 999999;
    lastUpdateTime = CFrameClock::gameTimeMs;
}

// A fire that spreads into a later record during this loop is updated in the same pass. Glows come
// last so that they use the strengths and positions of this update.
void CFireRegistry::Update()
{
    for (CFireInstance& f : fires)
        if (f.IsActive())
            f.Update();

    const uint32_t now = CFrameClock::gameTimeMs;
    // True when a 500 ms boundary was crossed since the last update: from 990 to 1010 the quotient
    // goes from 1 to 2. A long frame across several boundaries still starts only one fire.
    if (IsPlayerInRiotArea() && now / kRiotBeatMs != lastUpdateTime / kRiotBeatMs)
        StartRiotFire(now);
    lastUpdateTime = now;

    PlaceGlows();
}

// Picks a random point 35 to 60 units from the camera and starts a fire or mere smoke there.
// Nothing happens without flagged ground or when the ground is at height 0.5 or lower.
void CFireRegistry::StartRiotFire(uint32_t)
{
    const CVec3& camera = CGameCamera::GetPosition();
    const float angle = GameRandomUnit() * kTwoPi;
    const float distance = 35.0f + GameRandomUnit() * 25.0f;
    const CVec3 offset(std::cos(angle) * distance, std::sin(angle) * distance, 0.0f);
    CVec3 point = camera + offset;
    uint8_t found = 0;
    CWorldEntity* ground = nullptr;
    point.z = CWorldGrid::GroundHeightBelow(&found, &ground, point.x, point.y, camera.z + 10.0f);
    if (!found || !ground || !(ground->m_flags & kRiotGroundFlag) || point.z <= 0.5f)
        return;
    const CVec3 forward = CGameCamera::GetViewDirection();
    const CVec3 direction = offset * (1.0f / distance);
    // The dot product exceeds 0.2 for points roughly ahead of the camera, and those get smoke
    // only. Elsewhere the chance is even, so real fires start to the side or behind.
    if (CVec3::Dot(direction, forward) > 0.2f || OneIn(2)) {
        if (CFxEffectInstance* smoke = gFxCore.CreateEffectByName("riot_smoke", point, nullptr, false))
            smoke->StartAndAutoDestroy();
        return;
    }
    StartFireAt(nullptr, 30000, 5, point.x, point.y, point.z);
}

// Groups fires and gives each strong group one shared glow. The strongest ungrouped fire leads and
// takes in the ungrouped ones within 6 units horizontally, itself included, so every round leaves
// fewer candidates.
void CFireRegistry::PlaceGlows()
{
    bool grouped[kFires] = {};
    for (;;) {
        int32_t leader = -1;
        for (int32_t i = 0; i < kFires; ++i)
            if (fires[i].IsActive() && !grouped[i] && (leader < 0 || fires[i].strength > fires[leader].strength))
                leader = i;
        if (leader < 0)
            return;
        float sum = 0.0f;
        for (int32_t i = 0; i < kFires; ++i) {
            if (!fires[i].IsActive() || grouped[i] || Dist2DSq(fires[i].position, fires[leader].position) > 36.0f)
                continue;
            grouped[i] = true;
            sum += fires[i].strength;
        }
        if (sum <= 4.0f)
            continue;
        const float shade = 0.6f + GameRandomUnit() * 0.4f;
        // A sum of 5 gives (5 - 3) * 1.2 = 2.4; from a sum of 10 on the size stays at 8.4.
        const float size = std::min(sum - 3.0f, 7.0f) * 1.2f;
        const CFireInstance& f = fires[leader];
        // The key comes from the leader's record, so a group keeps the same shadow as long as the
        // same fire leads it.
        CShadowStore::UpdateStaticShadow(CShadowStore::KeyOf(&f), 2, CShadowStore::textures[kGlowTexture],
                                         f.position + CVec3(0.0f, 0.0f, 5.0f), 0,
                                         static_cast<uint8_t>(64.0f * shade), static_cast<uint8_t>(50.0f * shade),
                                         static_cast<uint8_t>(32.0f * shade), size, 0.0f, 0.0f, -size, 10.0f, 1.0f,
                                         40.0f, 0.0f, false);
    }
}

// Ages one cell per call, chosen by the frame counter. A cell closed with 6 goes to 5, then 4,
// then 0, so it takes three visits before fire may spread there again.
void CFireRegistry::AgeSpreadCells()
{
    const uint32_t frame = CFrameClock::frameCounter;
    uint8_t& cell = spreadCells[(frame >> 5) % kCellSide + (frame % kCellSide) * kCellSide];
    if (cell == 6)
        cell = 5;
    else if (cell == 5)
        cell = 4;
    else if (cell == 4)
        cell = 0;
}

int32_t CFireRegistry::SpreadCellOf(float x, float y)
{
    // The remainder is taken in floats: any coordinate (a script's fire far out) wraps, one that is not a number
    // takes the first cell.
    const auto wrap = [](float v) {
        // Cells are one unit wide and the grid repeats every kCellSide units, so distant places
        // can share a cell. Truncation puts -0.5 and 0.5 both in cell 0, and -3.5 lands in
        // kCellSide - 3.
        const float r = std::trunc(std::fmod(v, static_cast<float>(kCellSide)));
        const int32_t i = r == r ? static_cast<int32_t>(r) : 0;
        return i < 0 ? i + kCellSide : i;
    };
    return wrap(x) * kCellSide + wrap(y);
}

// Starts a fire that stands free at a point. Returns null when the point is under water or no
// record is free; it does not take over a burning one.
CFireInstance* CFireRegistry::StartFireAt(CWorldEntity* creator, uint32_t lifetimeMs, int32_t spreadCount, float x,
                                          float y, float z)
{
    float water = 0.0f;
    if (CWaterSurface::SampleBaseHeight(x, y, z, &water) && water > z)
        return nullptr;
    CFireInstance* f = FindFreeSlot(false);
    if (!f)
        return nullptr;
    f->fireFlags = static_cast<uint8_t>(
        (f->fireFlags & ~(CFireInstance::FIRE_SCRIPTED | CFireInstance::FIRE_DOUSED)) | CFireInstance::FIRE_ACTIVE |
        CFireInstance::FIRE_STARTED | CFireInstance::FIRE_UNSPREAD);
    f->position = CVec3(x, y, z);
    const uint32_t now = CFrameClock::gameTimeMs;
    // Adds up to 30 percent at random: 7000 ms becomes 7000 to 9100, so fires lit together do not
    // end together.
    f->endTime = now + static_cast<uint32_t>(static_cast<float>(lifetimeMs) * (1.0f + GameRandomUnit() * 0.3f));
    UntrackRef(f->entity);
    RetargetRef(f->creator, creator);
    f->spreadCount = LimitedSpread(spreadCount);
    f->strength = 1.0f;
    f->CreateEffect();
    return f;
}

// The strength argument is used as the spread count, cut to a whole number; the fire itself starts
// at strength 1 like others from StartFireAt.
bool CFireRegistry::StartFireNear(const CVec3& point, float strength)
{
    return StartFireAt(nullptr, 7000, static_cast<int32_t>(strength), point.x, point.y, point.z) != nullptr;
}

// Sets a ped, vehicle or object alight. Returns null for other entities, for one that already
// burns, for immune ones, for a car whose engine damage shows it burning, and when no record is
// free.
CFireInstance* CFireRegistry::SetEntityOnFire(CWorldEntity* entity, CWorldEntity* creator, uint32_t lifetimeMs,
                                              int32_t spreadCount)
{
    CFireInstance** pointer = FirePointerOf(entity);
    if (!pointer || *pointer)
        return nullptr;
    CPedEntity* ped = PedOnFire(entity);
    CVehicleEntity* vehicle = VehicleOnFire(entity);
    const CCarEntity* car = BurningCar(vehicle);
    if (vehicle && ((car && car->damageState.EngineDamage() > kBurningEngineDamage) ||
                    vehicle->HasPhys(PHYS_IMMUNE_TO_FIRE)))
        return nullptr;
    if (ped && (!ped->CanCatchFire() || ped->HasPhys(PHYS_IMMUNE_TO_FIRE)))
        return nullptr;
    CFireInstance* f = FindFreeSlot(false);
    if (!f)
        return nullptr;
    *pointer = f;
    // With a known creator the ignition is reported as a crime, except for objects; CCrimeReporter
    // ignores creators that are not player peds.
    if (creator) {
        if (vehicle)
            CCrimeReporter::Report(kCrimeVehicleOnFire, entity, creator);
        else if (ped)
            CCrimeReporter::Report(ped->pedType == kCopPedType ? kCrimeCopOnFire : kCrimePedOnFire, entity, creator);
    }
    f->position = entity->GetPosition();
    f->fireFlags |= CFireInstance::FIRE_ACTIVE;
    f->strength = 1.0f;
    const uint32_t now = CFrameClock::gameTimeMs;
    // The requested lifetime counts only for peds other than players and for objects. Player types
    // burn 2333 ms and vehicles 3 to 4 seconds.
    if (ped && ped->IsPlayerType())
        f->endTime = now + 2333;
    else if (vehicle)
        f->endTime = now + 3000 + static_cast<uint32_t>(GameRandomBelow(1000));
    else
        f->endTime = now + lifetimeMs + static_cast<uint32_t>(GameRandomBelow(1000));
    RetargetRef(f->entity, entity);
    RetargetRef(f->creator, creator);
    f->fireFlags |= CFireInstance::FIRE_STARTED;
    f->spreadCount = LimitedSpread(spreadCount);
    f->CreateEffect();
    return f;
}

// Starts a fire owned by the script and returns its handle, or -1 if no record can be had. Such a
// fire does not run out by time or distance in Burn.
int32_t CFireRegistry::StartScriptFire(const CVec3& point, CWorldEntity* entity, int32_t spreadCount,
                                       int32_t strength)
{
    CFireInstance** pointer = FirePointerOf(entity);
    if (pointer && *pointer) {
        CFireInstance* burning = *pointer;
        // The flag goes first so that PutOut leaves the record free for the search below. The
        // entity's old fire is gone even if that search then fails.
        burning->fireFlags &= static_cast<uint8_t>(~CFireInstance::FIRE_SCRIPTED);
        burning->PutOut();
        *pointer = nullptr;
        CCarEntity* car = BurningCar(VehicleOnFire(entity));
        // Brings the engine back below the burning limit, so the car no longer counts as burning
        // through its damage.
        if (car && car->damageState.EngineDamage() > kBurningEngineDamage)
            car->damageState.SetEngineDamage(kScriptFireEngineDamage);
    }
    CFireInstance* f = FindFreeSlot(true);
    if (!f)
        return -1;
    f->fireFlags = static_cast<uint8_t>((f->fireFlags & ~CFireInstance::FIRE_DOUSED) | CFireInstance::FIRE_ACTIVE |
                                        CFireInstance::FIRE_SCRIPTED | CFireInstance::FIRE_STARTED |
                                        CFireInstance::FIRE_UNSPREAD);
    f->position = point;
    f->spreadCount = LimitedSpread(spreadCount);
    RetargetRef(f->entity, entity);
    UntrackRef(f->creator);
    f->strength = static_cast<float>(strength);
    // For a ped or vehicle the entity's position replaces the given point, and the entity learns
    // of its fire. FollowEntity needs that pointer, since it puts out a fire its ped or vehicle
    // does not name.
    if (PedOnFire(entity) || VehicleOnFire(entity)) {
        *pointer = f;
        f->position = entity->GetPosition();
    }
    f->CreateEffect();
    return CScriptEngine::MakeHandle(static_cast<int32_t>(f - fires), kFireHandleKind);
}

// Returns the first free record. With reuse set and none free, it puts out the first one that is
// not an original script fire; null means that script fires hold all records.
CFireInstance* CFireRegistry::FindFreeSlot(bool reuse)
{
    for (CFireInstance& f : fires)
        if (!(f.fireFlags & (CFireInstance::FIRE_ACTIVE | CFireInstance::FIRE_SCRIPTED)))
            return &f;
    if (!reuse)
        return nullptr;
    constexpr uint8_t kScriptOwned = CFireInstance::FIRE_SCRIPTED | CFireInstance::FIRE_UNSPREAD;
    for (CFireInstance& f : fires) {
        // Both flags together mark a fire the script started itself. One that merely spread from
        // it has lost FIRE_UNSPREAD and may be taken.
        if ((f.fireFlags & kScriptOwned) == kScriptOwned)
            continue;
        f.fireFlags &= static_cast<uint8_t>(~CFireInstance::FIRE_SCRIPTED);
        f.PutOut();
        return &f;
    }
    return nullptr;
}

// Starts a child fire on the ground below a point. It is refused while the cell is closed or fewer
// than 6 records are free, which keeps some for fires started in other ways.
bool CFireRegistry::SpreadFireNear(int32_t spreadCount, bool scripted, float x, float y, float z, float depth)
{
    uint8_t& cell = spreadCells[SpreadCellOf(x, y)];
    if (cell != 0 || CountFreeRecords() < 6)
        return false;
    CCollisionContact hit;
    CWorldEntity* entity = nullptr;
    if (!CWorldGrid::TraceVertical(CVec3(x, y, z), hit, entity, true, false, false, false, false, z - depth))
        return false;
    // Closed before the fire starts, so a spot that fails, for example under water, is not tried
    // again until the cell has aged.
    cell = 6;
    CFireInstance* f = StartFireAt(nullptr, 20000, spreadCount, hit.point.x, hit.point.y, hit.point.z);
    if (!f)
        return false;
    // The child inherits the scripted flag, and with it the exemption from burning out. Clearing
    // FIRE_UNSPREAD afterwards is what lets FindFreeSlot take it back.
    if (scripted)
        f->fireFlags |= CFireInstance::FIRE_SCRIPTED;
    else
        f->fireFlags &= static_cast<uint8_t>(~CFireInstance::FIRE_SCRIPTED);
    f->fireFlags &= static_cast<uint8_t>(~CFireInstance::FIRE_UNSPREAD);
    return true;
}

void CFireRegistry::ExtinguishAll()
{
    for (CFireInstance& f : fires) {
        f.fireFlags &= static_cast<uint8_t>(~CFireInstance::FIRE_SCRIPTED);
        f.PutOut();
    }
}

// Script fires go out too but keep their flag, so their records stay reserved until the script
// removes them.
void CFireRegistry::ExtinguishInSphere(float x, float y, float z, float radius)
{
    const CVec3 centre(x, y, z);
    for (CFireInstance& f : fires)
        if (f.IsActive() && (f.position - centre).LengthSquared() < radius * radius)
            f.PutOut();
}

// Weakens the active fires in the sphere, script fires included, and returns whether there was
// one, even if it went out in this call. Water from the fire truck works 24 times as fast.
bool CFireRegistry::DouseInSphere(float x, float y, float z, float radius, float amount, const CWorldEntity* source)
{
    const CVec3 centre(x, y, z);
    const float step = CFrameClock::timeStep;
    const bool steamFrame = (CFrameClock::frameCounter & 3) == 0;
    const float rate = amount / 50.0f * step * (DousedByFireTruck(source) ? 24.0f : 1.0f);
    bool any = false;
    for (CFireInstance& f : fires) {
        if (!f.IsActive() || (f.position - centre).LengthSquared() >= radius * radius)
            continue;
        any = true;
        const float before = f.strength;
        f.strength -= rate;
        // Steam and the doused flag come only on every fourth frame, while the strength falls on
        // each call.
        if (steamFrame) {
            for (int32_t i = 0; i < 2; ++i) {
                // Drawn in order: a constructor's arguments are evaluated in no fixed order.
                const float dx = (GameRandomUnit() - 0.5f) * 0.5f;
                const float dy = (GameRandomUnit() - 0.5f) * 0.5f;
                const float dz = GameRandomUnit() * 0.5f;
                const CVec3 offset(dx, dy, dz);
                if (CFxEffectInstance* steam = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_EXPAND))
                    steam->EmitParticle(f.position + offset, CVec3(0.0f, 0.0f, 0.05f),
                                        CFxParticleParams(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f), 0, 0.0f, -1.0f,
                                        1.2f, 0.6f);
            }
            f.fireFlags |= CFireInstance::FIRE_DOUSED;
        }
        if (f.strength < 0.0f)
            f.PutOut();
        else if (std::floor(f.strength) != std::floor(before))
            f.CreateEffect();
    }
    return any;
}

// An index outside the array counts as a fire that is out.
bool CFireRegistry::IsScriptFireOut(int32_t index)
{
    return index < 0 || index >= kFires || !fires[index].IsActive();
}

// Clearing the flag frees the record even when the fire went out earlier and PutOut has nothing to
// do.
void CFireRegistry::RemoveScriptFire(int32_t index)
{
    if (index < 0 || index >= kFires)
        return;
    fires[index].fireFlags &= static_cast<uint8_t>(~CFireInstance::FIRE_SCRIPTED);
    fires[index].PutOut();
}

void CFireRegistry::RemoveAllScriptFires()
{
    for (int32_t i = 0; i < kFires; ++i)
        if (fires[i].IsScripted())
            RemoveScriptFire(i);
}

// Burning fires go on burning but from now on obey the time and distance limits in Burn; records
// that were only reserved become free.
void CFireRegistry::ClearScriptFlags()
{
    for (CFireInstance& f : fires)
        f.fireFlags &= static_cast<uint8_t>(~CFireInstance::FIRE_SCRIPTED);
}

// An index out of range gives the origin. An inactive record still gives its last position.
CVec3 CFireRegistry::GetFire(int32_t index)
{
    return index >= 0 && index < kFires ? fires[index].position : CVec3(0.0f, 0.0f, 0.0f);
}

int32_t CFireRegistry::CountNonScriptFires()
{
    int32_t n = 0;
    for (const CFireInstance& f : fires)
        if (f.IsActive() && !f.IsScripted())
            ++n;
    return n;
}

// Distance is horizontal, so height does not matter, and a fire exactly on the radius counts.
int32_t CFireRegistry::CountFiresNear(float x, float y, float radius)
{
    int32_t n = 0;
    for (const CFireInstance& f : fires)
        if (f.IsActive() && !f.IsScripted() && Dist2DSq(f.position, CVec3(x, y, 0.0f)) <= radius * radius)
            ++n;
    return n;
}

int32_t CFireRegistry::CountFiresInBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    int32_t n = 0;
    for (const CFireInstance& f : fires) {
        const CVec3& p = f.position;
        if (f.IsActive() && !f.IsScripted() && p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY &&
            p.z >= minZ && p.z <= maxZ)
            ++n;
    }
    return n;
}

int32_t CFireRegistry::CountActiveFires()
{
    int32_t n = 0;
    for (const CFireInstance& f : fires)
        if (f.IsActive())
            ++n;
    return n;
}

// Uses the same test as FindFreeSlot's first pass, so inactive script records do not count as
// free.
int32_t CFireRegistry::CountFreeRecords()
{
    int32_t n = 0;
    for (const CFireInstance& f : fires)
        if (!(f.fireFlags & (CFireInstance::FIRE_ACTIVE | CFireInstance::FIRE_SCRIPTED)))
            ++n;
    return n;
}

// Finds the nearest fire by horizontal distance, or null. Fires on peds are passed over, and of
// two equally near the one with the lower index is kept.
CFireInstance* CFireRegistry::ClosestActiveFire(const CVec3& point, bool skipScripted, bool skipDoused)
{
    CFireInstance* best = nullptr;
    float bestSq = 0.0f;
    for (CFireInstance& f : fires) {
        if (!f.IsActive() || (skipScripted && f.IsScripted()) ||
            (skipDoused && (f.fireFlags & CFireInstance::FIRE_DOUSED)))
            continue;
        if (f.entity && f.entity->GetType() == ENTITY_TYPE_PED)
            continue;
        const float sq = Dist2DSq(f.position, point);
        if (!best || sq < bestSq) {
            best = &f;
            bestSq = sq;
        }
    }
    return best;
}
