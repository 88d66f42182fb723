/*
 * Runs the script commands numbered from 1101 to 1199 for one script thread, covering object
 * rotation, camera points, targeting, weapons, pickups, vehicle state and thread control. Operands
 * arrive in the shared ScriptParams array, and answers leave through the same array or through the
 * thread's compare flag. Reads have to follow the order of the script stream, which matters most
 * where text labels or variable references are mixed with numbers. The near-object tests and the
 * ending of threads by name have methods of their own, which the command switch calls. Text lines
 * and area markers are passed to the script engine, which all threads share.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/Vec3.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RemoteControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kBlock11Pi = 3.1415927f;

// Scripts give angles in degrees and the entities take radians: 90 becomes about 1.5708.
float Block11Radians(float degrees) { return degrees * kBlock11Pi / 180.0f; }

// The vehicle the ped sits in, or null on foot.
CVehicleEntity* Block11VehicleOf(const CPedEntity* ped)
{
    // IsInVehicle decides: a ped that still holds a vehicle pointer but is not in a vehicle gives
    // null.
    return ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
}

// False for a missing ped and for a ped on foot, whatever the category, so callers can pass a pool
// lookup straight in.
bool Block11InVehicleOfCategory(const CPedEntity* ped, int32_t category)
{
    const CVehicleEntity* vehicle = Block11VehicleOf(ped);
    return vehicle && vehicle->HandlingCategory() == category;
}

// Queues a script text line of a key with two numbers at a point of the 640 x 448 script space; nothing when all 96
// lines are taken.
void Block11QueueTextLine(float x, float y, const char* key, int32_t number1, int32_t number2)
{
    // The count is also the index of the next free line. It is raised only at the end, once the
    // line is filled.
    const int32_t at = CScriptEngine::textLineCount;
    if (at < 0 || at >= CScriptEngine::kTextLineCount)
        return;
    CScriptTextLine& line = CScriptEngine::textLines[at];
    // The transform works on a whole rectangle, so the point is given a dummy size of 1 by 1; tw
    // and th are not used afterwards.
    float tx = x, ty = y, tw = 1.0f, th = 1.0f;
    CScriptEngine::TransformRect43(&tx, &ty, &tw, &th);
    // Scales the transformed point by the render size: at a width of 1280 the divisor is 2, so a
    // tx of 400 is stored as 200.
    line.x = tx / (static_cast<float>(renderWidth) / 640.0f);
    line.y = ty / (static_cast<float>(renderHeight) / 448.0f);
    // Copies the full width of textKey without stopping at a terminator, so key must point to at
    // least that many readable bytes.
    std::memcpy(line.textKey, key, sizeof line.textKey);
    line.number1 = number1;
    line.number2 = number2;
    ++CScriptEngine::textLineCount;
}

// Whether a wheel is burst: wheels 0-3, 4 any of them. A motorbike has two: 2 reads as 0, 3 as 1, 4 either.
bool Block11IsWheelBurst(CVehicleEntity* vehicle, int32_t wheel)
{
    // The kind is tested before the static_cast, which does no check of its own. Other vehicles
    // take the dynamic_cast further down, and those that are not a CCarEntity have no burst wheel.
    if (vehicle->vehicleKind == 9) {
        const auto* bike = static_cast<const CMotorbikeEntity*>(vehicle);
        if (wheel == 4)
            return bike->tyreState[0] == 1 || bike->tyreState[1] == 1;
        // The range has to be tested before the mask below, since -1 & 1 and 5 & 1 both give 1 and
        // would report on a real wheel.
        if (wheel < 0 || wheel > 3)
            return false;
        return bike->tyreState[wheel & 1] == 1;
    }
    const auto* car = dynamic_cast<const CCarEntity*>(vehicle);
    if (!car)
        return false;
    if (wheel == 4) {
        for (int32_t n = 0; n < 4; ++n)
            if (car->damageState.WheelState(n) == 1)
                return true;
        return false;
    }
    return wheel >= 0 && wheel < 4 && car->damageState.WheelState(wheel) == 1;
}

} // namespace

// Tests whether a ped is inside a box centred on an object. Commands 1137 to 1139 ignore height
// and 1140 to 1142 include it; within each group the first accepts any ped, the second only one on
// foot and the third only one in a vehicle. So 1141 is form 1 in three dimensions: on foot, height
// included.
void CScriptThread::TestPedNearObject(int32_t op)
{
    const bool threeD = op >= 1140;
    const int32_t form = op - (threeD ? 1140 : 1137);
    // The height form has one operand more, which moves the marker switch from slot 4 to slot 5.
    ReadParameters(threeD ? 6 : 5);
    const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
    const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
    const float rx = ScriptParams[2].f, ry = ScriptParams[3].f;
    const float rz = threeD ? ScriptParams[4].f : 0.0f;
    const int32_t show = ScriptParams[threeD ? 5 : 4].i;
    bool result = false;
    if (ped && object) {
        // For a ped in a vehicle, the vehicle's position is what counts.
        const CVec3 p = ped->IsInVehicle() && ped->vehicle ? ped->vehicle->GetPosition() : ped->GetPosition();
        const CVec3 c = object->GetPosition();
        // The radii are half sizes and the edges belong to the box: an object at x 100 with rx 5
        // accepts 95 to 105. A negative radius leaves an empty box, so the test fails.
        bool inBox = c.x - rx <= p.x && p.x <= c.x + rx && c.y - ry <= p.y && p.y <= c.y + ry;
        if (threeD)
            inBox = inBox && c.z - rz <= p.z && p.z <= c.z + rz;
        const bool means = form == 0 || (form == 1 ? !ped->IsInVehicle() : ped->IsInVehicle());
        result = inBox && means;
    }
    UpdateCompareFlag(result);
    // The marker depends on the object alone: it is drawn whether or not the test passed, and even
    // when the ped is gone.
    if (show != 0 && object) {
        const CVec3 c = object->GetPosition();
        // The key joins the thread's address with its position in the script. The same command
        // repeated by the same thread therefore gives the same key each time, while another
        // command in that thread gives a different one.
        const uint64_t owner = reinterpret_cast<uint64_t>(this) + reinterpret_cast<uint64_t>(ip);
        CScriptEngine::DrawAreaMarker(owner, c.x - rx, c.y - ry, c.x + rx, c.y + ry, threeD ? c.z : -100.0f);
    }
}

// Ends every active thread with the name that follows in the script, not just the first match. The
// calling thread can be among them, and the return value of 1 reports that.
int8_t CScriptThread::EndThreadsNamed()
{
    // Zero-filled because all 8 bytes are compared below, so a short name matches only if its
    // padding matches as well.
    char key[8] = {};
    ReadTextLabel(key, 8);
    // Only the label is lowered, so MAIN finds a thread named main, but a thread whose stored name
    // had capitals would not match.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    bool endedSelf = false;
    CScriptThread* t = CScriptEngine::activeList;
    while (t) {
        // The successor is taken before Abort, because an ended thread moves to another list and
        // its link no longer leads along the active one.
        CScriptThread* next = t->next;
        if (t->isActive && std::memcmp(t->name, key, sizeof key) == 0) {
            endedSelf = endedSelf || t == this;
            t->Abort();
        }
        t = next;
    }
    // A thread that ended itself sits on the idle list: it must not run on this frame.
    return endedSelf ? 1 : 0;
}

// Returns 0 for a handled command, 1 when the thread ended itself through command 1113, and -1 for
// a number without a case.
int8_t CScriptThread::HandleOpcodeBlock11(int32_t op)
{
    using namespace script_arith;
    switch (op) {
    case 1101: case 1104: case 1105: case 1117: case 1129: case 1153: case 1154: case 1171: case 1180: case 1182:
    case 1183: case 1185:
        return 0;
    case 1107: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        const float ax = Block11Radians(ScriptParams[1].f);
        const float ay = Block11Radians(ScriptParams[2].f);
        const float az = Block11Radians(ScriptParams[3].f);
        // The object leaves the world grid before it turns and goes back in afterwards, so that
        // the grid files it by its new orientation and not by the old one.
        CWorldGrid::RemoveEntity(object);
        if (object->m_matrix) {
            // The position is kept aside and put back after the rotation is built, so the object
            // turns on the spot.
            const CVec3 at = object->m_matrix->position;
            object->m_matrix->MakeRotationXYZ(ax, ay, az);
            object->m_matrix->position = at;
        } else {
            // Without a matrix the object has only a heading, so the rotations about x and y are
            // dropped.
            object->m_placement.heading = az;
        }
        object->SyncRenderFrame();
        CWorldGrid::AddEntity(object);
        return 0;
    }
    case 1108:
    case 1123: {
        const CCameraView& view = CGameCamera::views[2];
        CVec3 at = view.source;
        // Command 1108 gives the camera's own position and 1123 a point ahead of it: a source of
        // (0, 0, 10) with a front of (0, 1, 0) gives (0, 1, 10). A script can subtract the two to
        // get the view direction.
        if (op == 1123)
            at = at + view.front;
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 1111: {
        ReadParameters(2);
        const CPedEntity* player = CPlayerRecord::Get(ScriptParams[0].i).ped;
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[1].i);
        const CWorldEntity* target = player ? player->target : nullptr;
        // Both pointers must be set before they are compared; otherwise a player without a target
        // and a stale ped handle would both be null and count as a match.
        UpdateCompareFlag(target && ped && target == ped);
        return 0;
    }
    case 1112: {
        ReadParameters(2);
        const CPedEntity* player = CPlayerRecord::Get(ScriptParams[0].i).ped;
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
        const CWorldEntity* target = player ? player->target : nullptr;
        UpdateCompareFlag(target && object && target == object);
        return 0;
    }
    case 1113:
        return EndThreadsNamed();
    case 1114:
    case 1115: {
        ReadParameters(2);
        // The coordinates are copied out because the second ReadParameters below fills
        // ScriptParams again from slot 0. The stream holds the two coordinates, then the label,
        // then one or two numbers.
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        char key[8] = {};
        ReadTextLabel(key, 8);
        ReadParameters(op == 1114 ? 1 : 2);
        // Command 1114 carries one number, so the second is passed as -1.
        Block11QueueTextLine(x, y, key, ScriptParams[0].i, op == 1114 ? -1 : ScriptParams[1].i);
        return 0;
    }
    case 1116:
        CScriptEngine::gosubUnwindCountdown = 2;
        return 0;
    case 1120:
        ReadParameters(2);
        CGameCamera::SetScriptBlend(ScriptParams[0].f, ScriptParams[1].f);
        return 0;
    case 1124: {
        ReadParameters(8);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        // The operands do not go in script order: slots 5 and 7 come before the three floats in
        // slots 2 to 4, and the angle in slot 6 is turned from degrees into radians.
        if (ped)
            ped->MountOnEntity(vehicle, static_cast<int16_t>(ScriptParams[5].i), ScriptParams[7].i,
                               ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f,
                               Block11Radians(ScriptParams[6].f));
        return 0;
    }
    case 1125: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (ped && ped->attachedTo)
            ped->DismountFromEntity();
        return 0;
    }
    case 1126: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetVehicleFlag(VehicleFlag::placedVehicle, ScriptParams[1].i != 0);
        return 0;
    }
    case 1127: {
        ReadParameters(1);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->lastDamageWeaponType = 255;
        return 0;
    }
    case 1128: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->lastDamageWeapon = 255;
        return 0;
    }
    case 1132: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // The value -1 stands both for a vehicle without a driver and for a stale handle.
        ScriptParams[0].i = vehicle && vehicle->driver ? CEntityPools::PedHandle(vehicle->driver) : -1;
        WriteParameters(1);
        return 0;
    }
    case 1133: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CPedSquad* squad = ped ? FindSquadOfPed(ped) : nullptr;
        // Only the leader is given the number of followers; an ordinary member gets 0, the same as
        // a ped without a squad.
        ScriptParams[0].i = squad && squad->IsLedBy(ped) ? squad->FollowerTotal() : 0;
        WriteParameters(1);
        return 0;
    }
    case 1134: {
        // The player operand is not used: the vehicle is always the current player's.
        ReadParameters(6);
        const float x = ScriptParams[1].f, y = ScriptParams[2].f;
        float z = ScriptParams[3].f;
        // A height of -100 or lower asks for the ground height at that point; any higher value is
        // used as given.
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(x, y);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[5].i);
        // A negative model means that the operand named no usable one, and nothing is created.
        if (model >= 0)
            CRemoteControl::GiveNewVehicle(model, x, y, z, Block11Radians(ScriptParams[4].f));
        return 0;
    }
    case 1136: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            // Unlike command 1132, which reports -1, a missing ped here leaves the script's
            // variable unchanged.
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].i = ped->CurrentWeaponType();
        WriteParameters(1);
        return 0;
    }
    case 1137: case 1138: case 1139: case 1140: case 1141: case 1142:
        TestPedNearObject(op);
        return 0;
    case 1143: {
        ReadParameters(3);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            vehicle->driveState.manoeuvre = static_cast<int8_t>(ScriptParams[1].i);
            // The duration becomes an absolute end time: at game time 5000, an operand of 2000
            // ends the manoeuvre at 7000. A negative duration wraps in unsigned arithmetic and
            // gives an earlier time, so -1000 gives 4000.
            vehicle->driveState.manoeuvreEndTime =
                CFrameClock::gameTimeMs + static_cast<uint32_t>(ScriptParams[2].i);
        }
        return 0;
    }
    case 1146:
        ReadParameters(1);
        UpdateCompareFlag(Block11InVehicleOfCategory(CEntityPools::PedFromHandle(ScriptParams[0].i), 2));
        return 0;
    case 1152: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        bool seen = false;
        if (ped && ped->mind) {
            // Only peds that the scanner currently holds are considered, so a visible ped it has
            // not picked up does not count. The first one seen ends the search.
            for (CWorldEntity* entity : ped->mind->pedScanner.entities) {
                auto* other = static_cast<CPedEntity*>(entity);
                // The sight test comes last, so that empty scanner entries and peds that are not
                // living never reach it.
                if (other && other->IsLiving() && ped->CanSeeEntity(other, false)) {
                    seen = true;
                    break;
                }
            }
        }
        UpdateCompareFlag(seen);
        return 0;
    }
    case 1156:
        ReadParameters(1);
        ScriptParams[0].i = CEntityPools::VehicleHandle(CPlayerRecord::Get(ScriptParams[0].i).remoteVehicle);
        WriteParameters(1);
        return 0;
    case 1157:
        // Reads no operands and always holds, so a script that waits on this condition goes
        // straight on.
        UpdateCompareFlag(true);
        return 0;
    case 1160: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // The sign is tested first, so that a negative model never reaches the store.
        UpdateCompareFlag(model >= 0 && CModelDefStore::Get(model) != nullptr);
        return 0;
    }
    case 1161: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            if (ScriptParams[1].i != 0)
                ped->MuteSpeech(false);
            else
                ped->UnmuteSpeech();
        }
        return 0;
    }
    case 1162:
        ReadParameters(1);
        // The operand says enabled while the field says disabled, hence the inversion: 0 stores 1.
        CScriptEngine::remoteDetonatorDisabled = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1163: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->pathSeed = static_cast<uint16_t>(ScriptParams[1].i);
        return 0;
    }
    case 1164: {
        ReadParameters(3);
        const CVec3 point(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        bool found = false;
        for (const CPickup& pickup : CPickupManager::ms_pickups) {
            // Squared distances are compared, which avoids a square root. Offsets of 0.3 in x and
            // y give 0.18, below 0.25, and count as found; exactly 0.5 away does not. Entries of
            // kind 0 are passed over.
            if (pickup.kind != 0 && CPickupManager::DistSq(pickup.GetPosition(), point) < 0.5f * 0.5f) {
                found = true;
                break;
            }
        }
        UpdateCompareFlag(found);
        return 0;
    }
    case 1167: {
        ReadParameters(1);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->RemoveAllWeapons();
        return 0;
    }
    case 1169: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        bool held = false;
        if (ped)
            for (const CWeaponInstance& weapon : ped->weapons)
                held = held || static_cast<int32_t>(weapon.weaponType) == ScriptParams[1].i;
        UpdateCompareFlag(held);
        return 0;
    }
    case 1172: {
        ReadParameters(1);
        // Zeros stand in when the player has no pad, so the script gets four centred values and
        // its result variables are still consumed.
        int32_t moveX = 0, moveY = 0, lookX = 0, lookY = 0;
        if (CControlPad* pad = CControlPad::ForPlayer(ScriptParams[0].i)) {
            pad->GetLeftStick(&moveX, &moveY);
            pad->GetRightStick(&lookX, &lookY);
        }
        ScriptParams[0].i = moveX;
        ScriptParams[1].i = moveY;
        ScriptParams[2].i = lookX;
        ScriptParams[3].i = lookY;
        WriteParameters(4);
        return 0;
    }
    case 1173: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // The engine damage is read only for kind 0; a CCarEntity of another kind is judged by
        // fire and health alone.
        const auto* car = vehicle && vehicle->vehicleKind == 0 ? dynamic_cast<const CCarEntity*>(vehicle) : nullptr;
        // One sign is enough: a fire, engine damage of 225 or more, or health below 250. Engine
        // damage of exactly 224 or health of exactly 250 does not count.
        UpdateCompareFlag(vehicle && (vehicle->fire != nullptr || (car && car->damageState.EngineDamage() > 224) ||
                                      vehicle->health < 250.0f));
        return 0;
    }
    case 1174: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && Block11IsWheelBurst(vehicle, ScriptParams[1].i));
        return 0;
    }
    case 1186: {
        ReadParameters(6);
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i)))
            car->SetFlightTarget(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f,
                                 ScriptParams[5].f);
        return 0;
    }
    case 1187:
    case 1188:
        ReadParameters(2);
        UpdateCompareFlag(ScriptParams[0].i == ScriptParams[1].i);
        return 0;
    case 1189: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            SkipResultVariables(3);
            return 0;
        }
        // Cleared first, so that the results are defined even if the search leaves them untouched.
        float x = 0.0f, y = 0.0f, z = 0.0f;
        CPickupManager::FindDropPointNear(ped, &x, &y, &z);
        ScriptParams[0].f = x;
        ScriptParams[1].f = y;
        ScriptParams[2].f = z;
        WriteParameters(3);
        return 0;
    }
    case 1190: {
        ReadParameters(5);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        float z = ScriptParams[2].f;
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(x, y) + 0.5f;
        const int32_t model = CPickupManager::ms_models.bigdollar;
        // If the model is not available, no pickup is made and the script gets -1 as its handle;
        // the result is written in both cases.
        ScriptParams[0].i = model < 0 ? -1
                                      : CPickupManager::CreatePickup(model, 16, static_cast<uint32_t>(ScriptParams[3].i),
                                                                     static_cast<uint32_t>(ScriptParams[4].i), 0,
                                                                     nullptr, x, y, z);
        WriteParameters(1);
        return 0;
    }
    case 1191:
    case 1193:
    case 1195: {
        ReadParameters(1);
        // Maps 1191 to category 4, 1193 to 3 and 1195 to 5; command 1146 runs the same test for
        // category 2.
        const int32_t category = op == 1191 ? 4 : (op == 1193 ? 3 : 5);
        UpdateCompareFlag(Block11InVehicleOfCategory(CEntityPools::PedFromHandle(ScriptParams[0].i), category));
        return 0;
    }
    case 1197: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->HasPhys(PHYS_IN_WATER));
        return 0;
    }
    case 1198:
    case 1199: {
        // The destination comes before the value in the stream, so its pointer must be fetched
        // first; with the two reads swapped, the variable would be taken for the value.
        void* var = GetVariablePointer();
        ReadParameters(1);
        StoreInt(var, ScriptParams[0].i);
        return 0;
    }
    default:
        break;
    }
    return -1;
}
