/*
 * Runs script commands with numbers between 311 and 399: parked cars, timers, camera and fades,
 * blips, respawn points, headings, touch and health tests. HandleOpcodeBlock03 holds the cases,
 * and small helpers above it keep shared rules in one place: scripts speak degrees while entities
 * use radians, and a z of -100 or lower means the ground. Handles are looked up again on each use,
 * and a dead one leads to a fixed answer such as false, 0 or -1, or to no action. Results go back
 * through slot 0 of ScriptParams, which also held the first operand.
 */
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/hud/RadarMap.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

constexpr float kScriptPi = 3.1415927f;

float ToRadians(float degrees) { return degrees * kScriptPi / 180.0f; }

// Degrees brought into 0..360 by one turn either way.
float WrapDegrees(float degrees)
{
    // -90 becomes 270 and 400 becomes 40, while 360 stays 360. One turn is enough for inputs from
    // -360 to 720, which covers what a heading in radians from -pi to pi can give.
    if (degrees < 0.0f)
        degrees += 360.0f;
    if (degrees > 360.0f)
        degrees -= 360.0f;
    return degrees;
}

// The heading an entity shows the script, in degrees 0..360.
float HeadingDegrees(const CWorldEntity* entity) { return WrapDegrees(entity->GetHeading() * 180.0f / kScriptPi); }

// Turns the entity about z to the heading (radians), its position kept.
void SetEntityHeading(CWorldEntity* entity, float radians)
{
    // Both steps are needed: the first changes the entity's own heading, the second carries it to
    // the render object, which would otherwise still be drawn the old way round.
    entity->SetHeading(radians);
    entity->WritePlacementToRenderObject();
}

// A z of -100 or below stands for the ground under (x, y).
float GroundedZ(float x, float y, float z) { return z <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : z; }

// p must point at three operands in a row that have already been read. Most commands pass slot 0;
// 367 passes slot 1 because its point follows another operand.
CVec3 GroundedPoint(const ScriptParam* p) { return CVec3(p[0].f, p[1].f, GroundedZ(p[0].f, p[1].f, p[2].f)); }

// The vehicle the ped sits in, or null.
CVehicleEntity* SeatOf(CPedEntity* ped) { return ped->IsInVehicle() ? ped->vehicle : nullptr; }

// A blip on an entity of a live handle, shown on the radar and the map at scale 3.
int32_t AddFullBlipForEntity(int32_t kind, int32_t handle, bool live)
{
    // Whether the handle is live is decided by the caller, since each kind has its own pool: 1 for
    // vehicles, 2 for peds, 3 for objects. A dead handle gives -1 and no blip is made.
    if (!live)
        return -1;
    // The two 3s differ: this one sits where command 353 passes its display operand, the one in
    // the next call is the scale.
    const int32_t blip = CRadarMap::AddBlipForEntity(kind, handle, 0, 3, nullptr);
    CRadarMap::SetBlipScale(blip, 3);
    return blip;
}

// The type of the argument picks the overload and with it the member that is filled. Slot 0 is
// overwritten, so operands must be used or copied before this call.
void WriteResult(CScriptThread* thread, int32_t value)
{
    ScriptParams[0].i = value;
    thread->WriteParameters(1);
}

void WriteResult(CScriptThread* thread, float value)
{
    ScriptParams[0].f = value;
    thread->WriteParameters(1);
}

} // namespace

// Operands lie in the script in a fixed order, so each case must read them in that order, mixing
// ReadParameters with the readers for labels and variable offsets. Returns 0 for a number handled
// here and -1 for any other.
int8_t CScriptThread::HandleOpcodeBlock03(int32_t op)
{
    switch (op) {
    case 311: {
        ReadParameters(2);
        const CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(car && car->m_modelIndex == CScriptEngine::ModelOperand(ScriptParams[1].i));
        return 0;
    }
    case 331: {
        // Several operands are narrowed on their way to Add: of operand 7 only the lowest bit
        // counts, so 2 is false and 3 true; operands 8 and 9 keep 8 bits, so 300 would arrive as
        // 44; operands 10 and 11 keep 16.
        ReadParameters(12);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        float z = ScriptParams[2].f;
        // A z of -100 must pass through unchanged: lifted it would be -99.985 and no longer fall
        // under the rule that -100 or lower means the ground.
        if (z > -100.0f)
            z += 0.015f;
        // A parked spot of the script: owner 0, 256 the script's mark (the parked limit does not apply).
        const int32_t spot = CParkedCarSpawners::Add(
            ScriptParams[4].i, ScriptParams[5].i, ScriptParams[6].i, (ScriptParams[7].i & 1) != 0,
            static_cast<uint8_t>(ScriptParams[8].i), static_cast<uint8_t>(ScriptParams[9].i),
            static_cast<uint16_t>(ScriptParams[10].i), static_cast<uint16_t>(ScriptParams[11].i), 0, true, x, y, z,
            ScriptParams[3].f);
        WriteResult(this, spot);
        return 0;
    }
    case 332: {
        ReadParameters(2);
        const int32_t spot = ScriptParams[0].i, count = ScriptParams[1].i;
        // The number comes from the script and is used as an index into spots below, so anything
        // outside the table is ignored.
        if (spot < 0 || spot >= CParkedCarSpawners::kSpotCount)
            return 0;
        // 0 switches the spot off. 1 to 100 switch it on with that many spawns left. Above 100,
        // for example 101, the spot is switched on and the count is left as Enable leaves it.
        if (count == 0) {
            CParkedCarSpawners::Disable(spot);
        } else {
            // Enable runs first, so a count written after it stands whatever Enable does to that
            // field.
            CParkedCarSpawners::Enable(spot);
            if (count <= 100)
                CParkedCarSpawners::spots[spot].spawnsLeft = static_cast<int16_t>(count);
        }
        return 0;
    }
    case 334: {
        // The timer is tied to the variable itself, so its offset is taken and not its value. It
        // comes first in the script and must be read before the other operand.
        const uint16_t variable = GetGlobalVarOffset();
        ReadParameters(1);
        // Any nonzero operand is passed on as 1.
        COnscreenCounters::AddTimer(variable, nullptr, ScriptParams[0].i != 0 ? 1 : 0);
        return 0;
    }
    case 335:
        COnscreenCounters::ClearTimer(GetGlobalVarOffset());
        return 0;
    case 337:
        COnscreenCounters::ClearCounter(GetGlobalVarOffset());
        return 0;
    case 340: {
        ReadParameters(1);
        // Nine zeroed bytes keep a terminator behind a label that uses all eight characters.
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        bool inside = false;
        if (ped) {
            const CVehicleEntity* seat = SeatOf(ped);
            // A ped in a vehicle is tested at the vehicle's position. A dead ped handle skips the
            // test and the flag becomes false.
            const CVec3 at = seat ? seat->GetPosition() : ped->GetPosition();
            inside = CZoneMap::IsPointInZone(at, CZoneMap::NameValue(zone), 0);
        }
        UpdateCompareFlag(inside);
        return 0;
    }
    case 344: {
        ReadParameters(3);
        if (CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CGameCamera::FocusOnEntity(car, static_cast<uint16_t>(ScriptParams[1].i),
                                       static_cast<uint16_t>(ScriptParams[2].i), 1);
        return 0;
    }
    case 345: {
        ReadParameters(3);
        // A player ped is passed on as null, any other ped as itself. A dead handle makes no call
        // at all, so the two cases must not be merged into one null.
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            CGameCamera::FocusOnEntity(ped->IsPlayerType() ? nullptr : ped, static_cast<uint16_t>(ScriptParams[1].i),
                                       static_cast<uint16_t>(ScriptParams[2].i), 1);
        return 0;
    }
    case 346:
        CGameCamera::RestoreToPlayer();
        return 0;
    case 347: {
        ReadParameters(3);
        if (CControlPad* pad = CControlPad::ForPlayer(ScriptParams[0].i))
            pad->StartRumble(static_cast<int16_t>(ScriptParams[1].i), static_cast<uint8_t>(ScriptParams[2].i), 0);
        return 0;
    }
    case 349:
        ReadParameters(1);
        CFrameClock::timeScale = ScriptParams[0].f;
        return 0;
    case 351:
        ReadParameters(6);
        // Only the first point follows the ground rule; a z of -100 in the second is taken
        // literally.
        CGameCamera::SetFixedViewPoints(GroundedPoint(&ScriptParams[0]),
                                        CVec3(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f));
        return 0;
    case 352:
        ReadParameters(4);
        CGameCamera::FocusOnPoint(GroundedPoint(&ScriptParams[0]), static_cast<uint16_t>(ScriptParams[3].i), 1);
        return 0;
    case 353: {
        ReadParameters(3);
        const int32_t handle = ScriptParams[0].i;
        // The handle is checked first so that a vehicle that is gone gives -1 instead of a blip on
        // nothing.
        const bool live = CEntityPools::VehicleFromHandle(handle) != nullptr;
        WriteResult(this, live ? CRadarMap::AddBlipForEntity(1, handle, 0, ScriptParams[2].i, nullptr) : -1);
        return 0;
    }
    case 354:
    case 358:
    case 385:
    case 393:
        return 0;
    case 356:
        ReadParameters(1);
        CRadarMap::RemoveBlip(ScriptParams[0].i);
        return 0;
    case 357:
        ReadParameters(2);
        // The colour is taken from the unsigned member, so a value with its top bit set does not
        // turn negative.
        CRadarMap::SetBlipColour(ScriptParams[0].i, ScriptParams[1].u);
        return 0;
    case 359: {
        ReadParameters(5);
        const CVec3 at = GroundedPoint(&ScriptParams[0]);
        // A point blip has kind 4 and no entity, hence handle 0. Its z is already resolved to the
        // ground if the script asked for that.
        WriteResult(this, CRadarMap::AddBlipForPoint(4, 0, ScriptParams[4].i, at.x, at.y, at.z, nullptr));
        return 0;
    }
    case 360:
        ReadParameters(2);
        CRadarMap::SetBlipScale(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    case 361:
        ReadParameters(3);
        CGameCamera::SetFadeTint(static_cast<uint8_t>(ScriptParams[0].i), static_cast<uint8_t>(ScriptParams[1].i),
                                 static_cast<uint8_t>(ScriptParams[2].i));
        return 0;
    case 362: {
        ReadParameters(2);
        const int16_t direction = static_cast<int16_t>(ScriptParams[1].i);
        // The script gives milliseconds and StartFade takes seconds: 1500 becomes 1.5. Direction 1
        // then clears the mission's fade mark and any other direction sets it; threads outside a
        // mission leave the mark alone.
        CGameCamera::StartFade(direction, static_cast<float>(ScriptParams[0].i) / 1000.0f);
        // A mission that faded out is faded back in when it ends.
        if (isMission)
            CMissionCleanupList::missionFade = direction == 1 ? 0 : 1;
        return 0;
    }
    case 363:
        UpdateCompareFlag(CGameCamera::IsFadeActive());
        return 0;
    case 364:
    case 365: {
        ReadParameters(5);
        // Both commands share the operands x, y, z, heading and a number, and differ only in the
        // list that gets the point. The last two change places in the call.
        const CVec3 at = GroundedPoint(&ScriptParams[0]);
        if (op == 364)
            CRespawnPoints::AddHospitalPoint(at, ScriptParams[4].i, ScriptParams[3].f);
        else
            CRespawnPoints::AddPolicePoint(at, ScriptParams[4].i, ScriptParams[3].f);
        return 0;
    }
    case 366:
        ReadParameters(4);
        CRespawnPoints::SetForcedRestart(GroundedPoint(&ScriptParams[0]), ScriptParams[3].f);
        return 0;
    case 367: {
        ReadParameters(10);
        const CVec3 at = GroundedPoint(&ScriptParams[1]);
        // The angle and length give two side vectors at right angles: (-length * s, length * c)
        // and (length * c, length * s). With length 2, 0 degrees gives (0, 2) and (2, 0), and 90
        // degrees gives (-2, 0) and (0, 2).
        const float a = ToRadians(ScriptParams[4].f), length = ScriptParams[5].f;
        const float s = std::sin(a), c = std::cos(a);
        CShadowStore::QueueScriptShadow(ScriptParams[0].i, at, static_cast<int16_t>(ScriptParams[6].i),
                                        static_cast<uint8_t>(ScriptParams[7].i),
                                        static_cast<uint8_t>(ScriptParams[8].i),
                                        static_cast<uint8_t>(ScriptParams[9].i), -length * s, length * c, length * c,
                                        length * s);
        return 0;
    }
    case 370: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A missing ped reports 0, which a script cannot tell from a real heading of 0.
        float heading = 0.0f;
        if (ped) {
            const CVehicleEntity* seat = SeatOf(ped);
            // A seated ped reports the heading of its vehicle, in keeping with the position tests.
            heading = seat ? HeadingDegrees(seat) : HeadingDegrees(ped);
        }
        WriteResult(this, heading);
        return 0;
    }
    case 371: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A seated ped is not turned; its vehicle has command 373 for that.
        if (!ped || SeatOf(ped))
            return 0;
        // The wrap works in degrees, so it has to come before the change to radians: -90 becomes
        // 270, then about 4.71.
        const float heading = ToRadians(WrapDegrees(ScriptParams[1].f));
        // The desired heading is set along with the current one, or the ped would have an older
        // goal to turn back to.
        ped->heading = heading;
        ped->desiredHeading = heading;
        SetEntityHeading(ped, heading);
        return 0;
    }
    case 372: {
        ReadParameters(1);
        const CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        WriteResult(this, car ? HeadingDegrees(car) : 0.0f);
        return 0;
    }
    case 373:
        ReadParameters(2);
        if (CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            SetEntityHeading(car, ToRadians(ScriptParams[1].f));
        return 0;
    case 374: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        WriteResult(this, object ? HeadingDegrees(object) : 0.0f);
        return 0;
    }
    case 375:
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i)) {
            // The object is taken out of the grid before it turns and put back afterwards, so that
            // its entry is made for the new orientation. Adding it without the removal would enter
            // it twice.
            CWorldGrid::RemoveEntity(object);
            SetEntityHeading(object, ToRadians(ScriptParams[1].f));
            // The render frame is brought up to date while the object is still outside the grid.
            object->SyncRenderFrame();
            CWorldGrid::AddEntity(object);
        }
        return 0;
    case 377: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
        bool touched = false;
        if (ped && object) {
            CVehicleEntity* seat = SeatOf(ped);
            // For a seated ped the contact is looked up on the vehicle, since that is the body
            // that meets the object.
            touched = seat ? seat->HasTouched(object) : ped->HasTouched(object);
        }
        UpdateCompareFlag(touched);
        return 0;
    }
    case 379:
        ReadParameters(3);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetAmmo(ScriptParams[1].i, ScriptParams[2].i);
        return 0;
    case 384: {
        // The variable's own offset, whatever its type byte says.
        uint8_t type;
        uint16_t offset;
        // The type byte has to be consumed to reach the offset behind it. If either read fails,
        // the offset stored earlier stays in force.
        if (ReadCodeU8(&type) && ReadCodeU16(&offset))
            CScriptEngine::onMissionVarOffset = offset;
        return 0;
    }
    case 388: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // The operand is a whole number and health a float, hence the cast. Health exactly equal
        // to the operand gives false, and so does a missing ped.
        UpdateCompareFlag(ped && ped->health > static_cast<float>(ScriptParams[1].i));
        return 0;
    }
    case 389: {
        ReadParameters(2);
        const CVehicleEntity* car = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(car && car->health > static_cast<float>(ScriptParams[1].i));
        return 0;
    }
    case 390:
        ReadParameters(1);
        // The kind number and the pool in the lookup must agree; a vehicle handle checked against
        // another pool would say nothing about this blip.
        WriteResult(this, AddFullBlipForEntity(1, ScriptParams[0].i,
                                               CEntityPools::VehicleFromHandle(ScriptParams[0].i) != nullptr));
        return 0;
    case 391:
        ReadParameters(1);
        WriteResult(this,
                    AddFullBlipForEntity(2, ScriptParams[0].i, CEntityPools::PedFromHandle(ScriptParams[0].i) != nullptr));
        return 0;
    case 392:
        ReadParameters(1);
        WriteResult(this, AddFullBlipForEntity(3, ScriptParams[0].i,
                                               CEntityPools::ObjectFromHandle(ScriptParams[0].i) != nullptr));
        return 0;
    case 394: {
        ReadParameters(3);
        const CVec3 at = GroundedPoint(&ScriptParams[0]);
        // Unlike 359, the script gives only the point here; display and scale are both fixed at 3,
        // as they are for the entity blips above.
        const int32_t blip = CRadarMap::AddBlipForPoint(4, 0, 3, at.x, at.y, at.z, nullptr);
        CRadarMap::SetBlipScale(blip, 3);
        WriteResult(this, blip);
        return 0;
    }
    case 395:
        ReadParameters(2);
        // Only the two lowest bits are kept, so the mode is 0 to 3: an operand of 5 becomes 1.
        CRadarMap::SetBlipDisplay(ScriptParams[0].i, ScriptParams[1].i & 3);
        return 0;
    case 396:
        ReadParameters(4);
        CAudioSystem::ReportMissionSound(static_cast<int16_t>(ScriptParams[3].i), GroundedPoint(&ScriptParams[0]));
        return 0;
    case 397:
        // All four operands are read to bring the script position to the result variable, which
        // then receives the first operand, still in slot 0.
        ReadParameters(4);
        WriteParameters(1);
        return 0;
    case 398:
        // The operand is read only to move past it; otherwise its bytes would be taken for the
        // next command.
        ReadParameters(1);
        return 0;
    case 399:
        ReadParameters(1);
        // Asks about a car by handle; commands 400 and 401 put cars on this watch and take them
        // off.
        UpdateCompareFlag(CScriptEngine::HasCarBeenUpsideDown(ScriptParams[0].i));
        return 0;
    default:
        return -1;
    }
}
