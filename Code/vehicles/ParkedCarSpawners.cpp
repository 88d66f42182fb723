/*
 * Keeps a fixed table of parking spots, places vehicles at them as the player comes near, and
 * saves and restores the table. Add fills a free slot that stays dormant until Enable gives it a
 * spawn count. Update then visits a quarter of the slots per call; Examine either follows up the
 * vehicle a spot has already placed or asks ShouldSpawn and hands over to Spawn. A handled flag
 * links these steps: a taken vehicle, a blocked spot or a drive-away sets it, and ShouldSpawn
 * clears it once the player is out of range. An attempt that cannot finish simply returns, and the
 * spot is looked at again on a later pass.
 */
#include "Code/vehicles/ParkedCarSpawners.h"

#include <cmath>
#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FixedPoint.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptBrains.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/StartupSteps.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/BigWheelTruckEntity.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/QuadBikeEntity.h"
#include "Code/vehicles/TrailerEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/worldfx/Occlusion.h"
#include "OS/OsByteReader.h"

using traffic::ModelLoaded;
using traffic::VehicleDefOf;

namespace {

constexpr uint64_t kVehicleFlagFromSpot = 1ull << 17;
constexpr int32_t kDriveAwayNodeRadius = 20;
constexpr int32_t kWagonModel = 588;
constexpr int32_t kWagonDriverModel = 168;

// Positions are 16-bit counts of eighths: 100.5 is held as 804, and the reach is about 4096 units
// either way.
CVec3 SpotPosition(const CParkedCarSpawner& s)
{
    return CVec3(s.x * 0.125f, s.y * 0.125f, s.z * 0.125f);
}

// The spot's model now: fixed, remembered, or -1 for a zone model still to be chosen.
int32_t SpotModel(const CParkedCarSpawner& s)
{
    if (s.model >= 0)
        return s.model;
    // A model drawn by Spawn is kept negated, so -420 stands for a remembered 420. That leaves -1
    // free to mean that nothing is chosen yet.
    return s.model <= -2 ? -s.model : -1;
}

const CCollisionShape* ShapeOf(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def ? def->colShape : nullptr;
}

float CollisionRadius(int32_t model)
{
    const CCollisionShape* shape = ShapeOf(model);
    return shape ? shape->sphere.radius : 2.0f;
}

// An unknown model gives 0, which CreateByType turns into an ordinary car.
int32_t VehicleTypeOf(int32_t model)
{
    const CVehicleModelDef* def = VehicleDefOf(model);
    return def ? def->vehicleType : 0;
}

// Whole hours are compared, so the day runs from 7:00 to 21:59.
bool IsDaytime() { return CTimeOfDay::hours >= 7 && CTimeOfDay::hours <= 21; }

// A draw of 0..99 against a percent chance.
bool ChanceHit(uint8_t percent) { return GameRandomBelow(100) < percent; }

// Type 5 has no case because Spawn creates boats itself. Types 9 and 10 are marked as parked
// straight after construction.
CVehicleEntity* CreateByType(int32_t model, int32_t type)
{
    switch (type) {
    case 1: return new CBigWheelTruckEntity(model, 3);
    case 2: return new CQuadBikeEntity(model, 3);
    case 3: return new CHelicopterEntity(model, 3);
    case 4: return new CPlaneEntity(model, 3);
    case 11: return new CTrailerEntity(model, 3);
    case 6: return new CTrainEntity(model, 3);
    case 9: {
        CMotorbikeEntity* bike = new CMotorbikeEntity(model, 3);
        if (bike)
            bike->bikeFlags |= CMotorbikeEntity::kParked;
        return bike;
    }
    case 10: {
        CBicycleEntity* bike = new CBicycleEntity(model, 3);
        if (bike)
            bike->bikeFlags |= CMotorbikeEntity::kParked;
        return bike;
    }
    default: return new CCarEntity(model, 3, true);
    }
}

// Bytes go out low first whatever the host's order: 0x1234 is written as 34 then 12.
void PutLE16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLE32(std::vector<uint8_t>& out, uint32_t v)
{
    PutLE16(out, static_cast<uint16_t>(v));
    PutLE16(out, static_cast<uint16_t>(v >> 16));
}

// Writes 32 bytes per spot. ReadRecord must take the same fields in the same order and widths, so
// change the two together.
void PutRecord(std::vector<uint8_t>& out, const CParkedCarSpawner& s)
{
    PutLE16(out, static_cast<uint16_t>(s.model));
    out.push_back(s.colour1);
    out.push_back(s.colour2);
    PutLE16(out, static_cast<uint16_t>(s.x));
    PutLE16(out, static_cast<uint16_t>(s.y));
    PutLE16(out, static_cast<uint16_t>(s.z));
    out.push_back(s.heading);
    out.push_back(s.alarmChance);
    out.push_back(s.lockChance);
    out.push_back(s.spawnerFlags);
    PutLE16(out, s.param1);
    PutLE16(out, s.param2);
    // Filler that puts the next 32-bit field at offset 20.
    PutLE16(out, 0);
    PutLE32(out, s.nextTime);
    PutLE16(out, static_cast<uint16_t>(s.vehicleHandle));
    PutLE16(out, static_cast<uint16_t>(s.spawnsLeft));
    out.push_back(s.ownerFile);
    out.push_back(s.inUse);
    PutLE16(out, 0);
}

bool ReadRecord(OsByteReader& in, CParkedCarSpawner& s)
{
    in.S16(s.model);
    in.U8(s.colour1);
    in.U8(s.colour2);
    in.S16(s.x);
    in.S16(s.y);
    in.S16(s.z);
    in.U8(s.heading);
    in.U8(s.alarmChance);
    in.U8(s.lockChance);
    in.U8(s.spawnerFlags);
    in.U16(s.param1);
    in.U16(s.param2);
    in.Skip(2);
    in.U32(s.nextTime);
    in.S16(s.vehicleHandle);
    in.S16(s.spawnsLeft);
    in.U8(s.ownerFile);
    in.U8(s.inUse);
    in.Skip(2);
    // The single reads above are not checked; this one answer covers them all.
    return in.Ok();
}

} // namespace

// Empties both tables. Only the in-use mark of a spot is reset, which is enough because Add writes
// the other fields when it takes the slot. ReadSaveBlock also uses this to start clean and to back
// out of a failed load.
void CParkedCarSpawners::Init()
{
    spotCount = 0;
    scanPhase = 0;
    spawnAllFrames = 0;
    for (CPlateEntry& p : plates) {
        // No spot has index -1, so an unused entry cannot match a lookup.
        p.spot = -1;
        std::memset(p.text, 0, sizeof p.text);
    }
    plateCount = 0;
    for (CParkedCarSpawner& s : spots)
        s.inUse = 0;
}

// Maps a full circle onto 256 steps of about 1.4 degrees, rounding down: -100 wraps to 260, which
// is 184.9 steps and becomes 184. A value just under zero can round up to 360, and the resulting
// 256 wraps to 0, the same heading.
uint8_t CParkedCarSpawners::HeadingToByte(float degrees)
{
    if (!std::isfinite(degrees))
        degrees = 0.0f;
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    const float radians = wrapped * (3.1415927f / 180.0f);
    return static_cast<uint8_t>(static_cast<int32_t>(radians * 40.743664f));
}

// Returns the index of the first free slot, or -1 if the table is full or the model is neither -1
// nor within 400 to 630. A colour of -1 becomes 255, which Spawn reads as not given.
int32_t CParkedCarSpawners::Add(int32_t model, int32_t colour1, int32_t colour2, bool spawnAnywhere,
                                uint8_t alarmChance, uint8_t lockChance, uint16_t param1, uint16_t param2,
                                uint8_t ownerFile, bool ignoreLimit, float x, float y, float z, float headingDegrees)
{
    if (model != -1 && (model < 400 || model > 630))
        return -1;
    for (int32_t i = 0; i < kSpotCount; ++i) {
        CParkedCarSpawner& s = spots[i];
        if (s.inUse)
            continue;
        s.model = static_cast<int16_t>(model);
        s.colour1 = static_cast<uint8_t>(colour1);
        s.colour2 = static_cast<uint8_t>(colour2);
        s.x = ToEighths(x);
        s.y = ToEighths(y);
        s.z = ToEighths(z);
        s.heading = HeadingToByte(headingDegrees);
        s.alarmChance = alarmChance;
        s.lockChance = lockChance;
        s.spawnerFlags = static_cast<uint8_t>((spawnAnywhere ? kFlagSpawnAnywhere : 0) |
                                              (ignoreLimit ? kFlagIgnoreLimit : 0));
        s.param1 = param1;
        s.param2 = param2;
        s.nextTime = CFrameClock::gameTimeMs + 1;
        s.vehicleHandle = -1;
        // A count of zero keeps the new spot dormant until Enable is called.
        s.spawnsLeft = 0;
        s.ownerFile = ownerFile;
        s.inUse = 1;
        ++spotCount;
        return i;
    }
    return -1;
}

void CParkedCarSpawners::Enable(int32_t spot)
{
    if (spot < 0 || spot >= kSpotCount)
        return;
    // -1 means without limit: Spawn does not count it down.
    spots[spot].spawnsLeft = -1;
    spots[spot].nextTime = CFrameClock::gameTimeMs + 4;
}

// Stops further spawns only. A vehicle already placed stays, and Examine goes on following it.
void CParkedCarSpawners::Disable(int32_t spot)
{
    if (spot >= 0 && spot < kSpotCount)
        spots[spot].spawnsLeft = 0;
}

// Frees the slots for reuse; vehicles they have placed remain in the world.
void CParkedCarSpawners::RemoveForFile(int32_t ownerFile)
{
    for (CParkedCarSpawner& s : spots)
        if (s.inUse && s.ownerFile == ownerFile) {
            s.inUse = 0;
            --spotCount;
        }
}

// Text beyond the size less one is cut, so the cleared last byte always ends the string. When the
// table is full the text is dropped.
void CParkedCarSpawners::AddPlateText(int32_t spot, const char* text)
{
    if (plateCount >= kPlateCount)
        return;
    CPlateEntry& p = plates[plateCount++];
    p.spot = spot;
    std::memset(p.text, 0, sizeof p.text);
    if (text)
        std::memcpy(p.text, text, strnlen(text, kPlateTextSize - 1));
}

// The out buffer must hold kPlateTextSize bytes, as it is written in full on a miss too. If a spot
// was given two texts, the earlier one is found.
int32_t CParkedCarSpawners::FindPlateText(int32_t spot, char* out)
{
    for (int32_t i = 0; i < plateCount && i < kPlateCount; ++i)
        if (plates[i].spot == spot) {
            std::memcpy(out, plates[i].text, kPlateTextSize);
            return i;
        }
    std::memset(out, 0, kPlateTextSize);
    return -1;
}

void CParkedCarSpawners::Update()
{
    // The scan phase stands still during these pauses, so no quarter of the table is passed over.
    if (CPlayerRecord::GetTrain(-1) || CCutscenePlayer::cutsceneRunning)
        return;
    scanPhase = static_cast<uint8_t>((scanPhase + 1) % 4);
    // Phase 1 visits slots 1, 5, 9 and so on; four calls cover the table. A spawn-all request
    // therefore needs at least four frames to reach every spot.
    for (int32_t i = scanPhase; i < kSpotCount; i += 4)
        if (spots[i].inUse)
            Examine(i);
    if (spawnAllFrames != 0)
        --spawnAllFrames;
}

void CParkedCarSpawners::Examine(int32_t index)
{
    CParkedCarSpawner& s = spots[index];
    if (s.vehicleHandle != -1) {
        CVehicleEntity* v = CEntityPools::VehicleFromHandle(s.vehicleHandle);
        // The vehicle no longer exists. The spot is only released here and may spawn on its next
        // visit.
        if (!v) {
            s.vehicleHandle = -1;
        } else if (v->GetStatus() == VEHICLE_STATUS_PLAYER) {
            // The minute is added to the time set at the spawn, not to the present. For a vehicle
            // taken long after that it may already be over, and then the handled flag is what
            // holds the spot back until the player leaves the range.
            s.nextTime += 60000;
            s.vehicleHandle = -1;
            s.spawnerFlags |= kFlagHandled;
            v->cullDistance = 0;
            // Forget the remembered zone model so that the next spawn draws a new one.
            if (s.model <= -2)
                s.model = -1;
        }
        return;
    }
    // Spawn-all overrides the waiting time but not a spent or disabled count.
    if (s.spawnsLeft == 0 || (spawnAllFrames == 0 && CFrameClock::gameTimeMs < s.nextTime))
        return;
    if (ShouldSpawn(s))
        Spawn(index);
}

bool CParkedCarSpawners::ShouldSpawn(CParkedCarSpawner& s)
{
    const CVec3 focus = CPlayerRecord::GetFocusPosition(-1);
    const CVec3 at = SpotPosition(s);
    if (std::fabs(focus.z - at.z) > 50.0f)
        return false;
    const float d = traffic::Dist2D(focus, at);
    const float radius = 160.0f * WorldDistanceFactor;
    const int32_t model = SpotModel(s);
    const bool boat = model >= 0 && VehicleTypeOf(model) == 5;
    const float size = model >= 0 ? CollisionRadius(model) : 2.0f;
    // Boats may appear from farther away, up to 240 units instead of 160 at a distance factor of
    // 1, provided they are in view and not hidden.
    const bool boatSeen = boat && d < 240.0f * WorldDistanceFactor && CGameCamera::SphereInView(at, size) &&
                          !COcclusion::IsSphereOccluded(at.x, at.y, at.z, size);
    if (!boatSeen && d >= radius) {
        // Going out of range is what makes a handled spot ready again, so this has to come before
        // the flag is tested.
        s.spawnerFlags &= static_cast<uint8_t>(~kFlagHandled);
        return false;
    }
    if (spawnAllFrames != 0)
        return true;
    if (s.spawnerFlags & kFlagHandled)
        return false;
    // Area 0 accepts only spots below 950 in height, and the other areas only those from 950 up.
    if (currentArea == 0 ? at.z >= 950.0f : at.z < 950.0f)
        return false;
    // Without the spawn-anywhere flag only the outer 20 units of the range count, 140 to 160 at a
    // factor of 1, so vehicles do not appear close by.
    if (!(s.spawnerFlags & kFlagSpawnAnywhere) && d < radius - 20.0f)
        return false;
    const CVec3* velocity = CPlayerRecord::GetVelocity(-1);
    // Refused while the player moves away: with the player at x 10, the spot at 0 and a velocity
    // of +1, the product is 10. Standing still gives 0 and is accepted.
    return !(velocity && CVec3::Dot(*velocity, focus - at) > 0.0f);
}

// Looks at no more than eight nearby entities and blocks on overlap in height, with a margin of 1
// around the other entity: a vehicle spanning 9 to 11 is blocked by something spanning 11.5 to 13.
// A hit marks the spot handled, which puts it off until the player has been out of range.
bool CParkedCarSpawners::IsBlocked(CParkedCarSpawner& s, int32_t model)
{
    const CVec3 at = SpotPosition(s);
    const CCollisionShape* shape = ShapeOf(model);
    int16_t count = 0;
    CWorldEntity* found[8];
    CWorldGrid::GatherOverlappingRadius(at, shape ? shape->sphere.radius : 2.0f, false, &count, 8, found, false,
                                        true, true, true, false);
    const float low = shape ? at.z + shape->box.min.z : at.z - 1.0f;
    const float high = shape ? at.z + shape->box.max.z : at.z + 1.0f;
    for (int32_t i = 0; i < count; ++i) {
        const CCollisionShape* other = found[i]->GetCollisionShape();
        const float z = found[i]->GetPosition().z;
        const float otherLow = (other ? z + other->box.min.z : z) - 1.0f;
        const float otherHigh = (other ? z + other->box.max.z : z) + 1.0f;
        if (otherLow < high && otherHigh > low) {
            s.spawnerFlags |= kFlagHandled;
            return true;
        }
    }
    return false;
}

void CParkedCarSpawners::Spawn(int32_t index)
{
    CParkedCarSpawner& s = spots[index];
    if (!(s.spawnerFlags & kFlagIgnoreLimit)) {
        const int32_t parked = CTrafficControl::parkedVehicleCount;
        // Room for five parked vehicles by day and ten by night. Nothing in the spot changes on
        // refusal, so the next visit tries again.
        if (IsDaytime() ? parked >= 5 : parked > 9)
            return;
    }

    int32_t model;
    // A remembered model that is no longer loaded is replaced by a new draw.
    if (s.model == -1 || (s.model <= -2 && !ModelLoaded(-s.model))) {
        model = CPedSpawner::ordinaryCars ? CPedSpawner::ordinaryCars->PickWeighted(false, false) : -1;
        if (model < 0)
            return;
        const CCollisionShape* shape = ShapeOf(model);
        // Boats and anything longer than 8 units are turned down before the choice is stored, so a
        // later visit draws afresh.
        if (VehicleTypeOf(model) == 5 || (shape && shape->box.max.y - shape->box.min.y > 8.0f))
            return;
        s.model = static_cast<int16_t>(-model);
        // 255 lets the new vehicle keep its own colours, which are copied back into the spot
        // further down.
        s.colour1 = s.colour2 = 255;
    } else {
        model = SpotModel(s);
    }
    if (IsBlocked(s, model)) {
        s.nextTime += 4;
        return;
    }
    if (s.model >= 0) {
        // Fixed models are requested and waited for over several visits. Zone models skip this, as
        // a draw is not requested here. The wagon also waits for its driver's model.
        CResourceStreamer::RequestResource(model, RESFLAG_KEEP);
        if (model == kWagonModel)
            CResourceStreamer::RequestResource(kWagonDriverModel, RESFLAG_KEEP);
        if (!ModelLoaded(model) || (model == kWagonModel && !ModelLoaded(kWagonDriverModel)))
            return;
    }

    const CVec3 at = SpotPosition(s);
    // A stored height of -100 or less stands for ground level.
    const bool onGround = at.z <= -100.0f;
    const int32_t type = VehicleTypeOf(model);
    CVehicleEntity* v = nullptr;
    float ground;
    // These are placed at the spot's own height, or on the ground below it, without needing the
    // trace to hit anything.
    if (type == 5 || model == 417 || model == 447 || model == 460) {
        switch (type) {
        case 5: v = new CBoatEntity(model, 3); break;
        case 4: v = new CPlaneEntity(model, 3); break;
        case 3: v = new CHelicopterEntity(model, 3); break;
        default: v = new CCarEntity(model, 3, true); break;
        }
        if (!v)
            return;
        ground = onGround ? CWorldGrid::GroundHeightAt(at.x, at.y) : at.z;
        v->cullDistance = 255;
    } else {
        CCollisionContact hit{};
        CWorldEntity* under = nullptr;
        // Starts 2 units above the spot, or at 1000 for ground level, and searches down to -1000.
        // With nothing underneath, no vehicle is made.
        if (!CWorldGrid::TraceVertical(CVec3(at.x, at.y, onGround ? 1000.0f : at.z + 2.0f), hit, under, true, false,
                                       false, false, false, -1000.0f))
            return;
        ground = hit.point.z;
        char text[kPlateTextSize];
        CVehicleModelDef* def = VehicleDefOf(model);
        if (FindPlateText(index, text) >= 0 && def && def->plateMaterial)
            def->SetPlateText(text);
        v = CreateByType(model, type);
        if (!v)
            return;
        v->bombState = static_cast<uint8_t>(v->bombState & ~0x18u);
        v->SetVehicleFlag(VehicleFlag::lightsOn, false);
        v->SetWheelLightLevels(hit.lightingB);
    }

    v->SetAtRest(false);
    v->SetVehicleFlag(VehicleFlag::engineOn, false);
    // Must come before the heading is set, because m_matrix is dereferenced there.
    v->EnsureMatrix();
    v->m_matrix->SetHeadingRotation(HeadingFromByte(s.heading));
    // The base height lifts the vehicle's origin above the ground point.
    v->SetPosition(CVec3(at.x, at.y, ground + v->GetBaseHeight()));
    v->SetStatus(VEHICLE_STATUS_ABANDONED);
    v->doorLock = DOOR_LOCK_UNLOCKED;
    v->SetVehicleFlag(kVehicleFlagFromSpot, (s.spawnerFlags & kFlagScript) != 0);

    bool drivesAway = false;
    if (IsDaytime() && (model == 531 || model == 532)) {
        const CVec3 p = v->GetPosition();
        const CNodeAddress node =
            CRoadNetwork::FindNearestNode(0, false, false, false, false, p.x, p.y, p.z, kDriveAwayNodeRadius);
        const CRoadNode* n = node.IsNone() ? nullptr : CRoadNetwork::NodeAt(node);
        const bool linked = n && n->LinkCount() > 0;
        const CNodeAddress next = linked ? CRoadNetwork::LinkTargetOf(node, 0) : node;
        // Sets off only if the nearest node has a first link that leads into a loaded area;
        // otherwise the vehicle is parked like the rest.
        if (linked && !next.IsNone() && CRoadNetwork::IsAreaLoaded(next.area)) {
            drivesAway = true;
            v->SetCreationSource(1, false);
            CVehicleDriveState& d = v->driveState;
            d.cruiseSpeed = 7;
            d.driveMission = 1;
            v->SetStatus(VEHICLE_STATUS_PHYSICS);
            d.currentNode = node;
            d.nextNode = next;
            v->SetVehicleFlag(VehicleFlag::chasingCop, true);
            v->cullDistance = 255;
            s.spawnerFlags |= kFlagHandled;
            // Added to the world before the occupants are put in. The drivesAway test below keeps
            // it from being added a second time.
            CWorldGrid::AddEntity(v);
            CTrafficControl::AddOccupants(v, 4, 0, 0, 0, 99);
        }
    }
    if (!drivesAway)
        CWorldGrid::AddEntity(v);

    if (model == kWagonModel && ModelLoaded(kWagonDriverModel)) {
        // The driver is created 3 units to the vehicle's left and then mounted with the same -3
        // offset.
        const CVec3 left = v->GetPosition() - v->m_matrix->right * 3.0f;
        if (CPedEntity* ped = CPedSpawner::CreatePed(4, kWagonDriverModel, left, false)) {
            ped->MountOnEntity(v, 3, 0, -3.0f, 0.0f, 0.0f, 0.6f);
            CScriptBrains::TryStartForEntity(ped, 0);
        }
    }

    // A chance of 0 never hits and 100 always does, as the draw stops at 99.
    if (ChanceHit(s.alarmChance))
        v->hornTimer = 0xFFFF;
    if (ChanceHit(s.lockChance))
        v->doorLock = DOOR_LOCK_LOCKED;

    // Both colours must be given to take effect. For a zone model the vehicle's own colours are
    // stored instead, so the remembered model comes back looking the same.
    if (s.colour1 != 255 && s.colour2 != 255) {
        v->colours[0] = s.colour1;
        v->colours[1] = s.colour2;
    } else if (s.model <= -2) {
        s.colour1 = v->colours[0];
        s.colour2 = v->colours[1];
    }

    traffic::SetVehicleAlpha(v, 0);
    // From here on Examine follows this vehicle and the spot spawns nothing more until the handle
    // is released.
    s.vehicleHandle = static_cast<int16_t>(CEntityPools::VehicleHandle(v));
    if (s.spawnsLeft != -1)
        --s.spawnsLeft;
    s.nextTime = CFrameClock::gameTimeMs + 4;
}

// Spots owned by a file other than 0 are left out. Each saved spot carries its index so that it
// returns to the same slot, and the plate table is written whole, unused entries included.
void CParkedCarSpawners::WriteSaveBlock(std::vector<uint8_t>& out)
{
    int32_t n = 0;
    for (const CParkedCarSpawner& s : spots)
        if (s.inUse && s.ownerFile == 0)
            ++n;
    PutLE32(out, static_cast<uint32_t>(n));
    out.push_back(scanPhase);
    out.push_back(spawnAllFrames);
    for (int32_t i = 0; i < kSpotCount; ++i)
        if (spots[i].inUse && spots[i].ownerFile == 0) {
            PutLE16(out, static_cast<uint16_t>(i));
            PutRecord(out, spots[i]);
        }
    PutLE32(out, static_cast<uint32_t>(plateCount));
    for (const CPlateEntry& p : plates) {
        PutLE32(out, static_cast<uint32_t>(p.spot));
        out.insert(out.end(), p.text, p.text + kPlateTextSize);
    }
}

bool CParkedCarSpawners::ReadSaveBlock(OsByteReader& in)
{
    Init();
    int32_t n = 0;
    bool ok = in.S32(n) && n >= 0 && n <= kSpotCount;
    ok = ok && in.U8(scanPhase) && in.U8(spawnAllFrames);
    for (int32_t k = 0; ok && k < n; ++k) {
        uint16_t index = 0;
        // Read into a local first, so a record cut short never reaches the table.
        CParkedCarSpawner record{};
        ok = in.U16(index) && index < kSpotCount && ReadRecord(in, record);
        if (ok)
            spots[index] = record;
    }
    int32_t plates = 0;
    ok = ok && in.S32(plates) && plates >= 0 && plates <= kPlateCount;
    // Qualified because the local count above hides the member of the same name.
    for (CPlateEntry& p : CParkedCarSpawners::plates) {
        if (!ok)
            break;
        ok = in.S32(p.spot) && in.Bytes(p.text, kPlateTextSize);
    }
    // A failure at any point empties everything, so no half-loaded table is left behind.
    if (!ok) {
        Init();
        return false;
    }
    spotCount = n;
    plateCount = plates;
    return true;
}
