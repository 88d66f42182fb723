/*
 * Runs script commands with numbers between 214 and 297: condition groups, thread starts, locate
 * tests, player money and wanted level, and the making and deleting of entities.
 * HandleOpcodeBlock02 picks the case and hands the longer commands to methods of their own. A
 * command reads its operands into the shared ScriptParams array and answers through the compare
 * flag or by writing that array back, so an operand needed later must be copied out before slot 0
 * takes the result. Mission threads also keep the cleanup list in step, where kind 1 is a vehicle,
 * 2 a ped and 3 an object.
 */
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"

namespace {

// The vehicle the ped sits in, or null.
CVehicleEntity* VehicleOf(const CPedEntity* ped)
{
    // A null ped is accepted, so callers can pass the result of a handle lookup straight in and
    // treat a dead handle like a ped on foot.
    return ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
}

// Where a locate test looks: the ped's vehicle while it sits in one, else the ped.
CVec3 LocatePosition(const CPedEntity* ped)
{
    // The on-foot branch dereferences ped, so the caller must have ruled out null first; both
    // locate tests do.
    const CVehicleEntity* vehicle = VehicleOf(ped);
    return vehicle ? vehicle->GetPosition() : ped->GetPosition();
}

// The locate marker's owner: one per thread record and command site.
uint64_t LocateMarkerOwner(const CScriptThread* thread)
{
    // The sum stays the same when a looping script repeats one command at one place, and differs
    // between two commands of the same thread because ip differs.
    return reinterpret_cast<uint64_t>(thread) + reinterpret_cast<uint64_t>(thread->ip);
}

bool ThreadNamed(const CScriptThread* thread, const char* name)
{
    // At most eight characters are compared, so a name that fills all eight without a terminator
    // still compares correctly.
    return std::strncmp(thread->name, name, 8) == 0;
}

// 0 any means, 1 on foot, 2 in a vehicle.
bool MeansMatch(const CPedEntity* ped, int32_t means)
{
    if (means == 1)
        return !VehicleOf(ped);
    if (means == 2)
        return VehicleOf(ped) != nullptr;
    return true;
}

// The locate rings over the rectangle or box for this frame.
void LocateMarker(const CScriptThread* thread, float x, float y, float z, float hx, float hy, bool box)
{
    // A rectangle has no height of its own, so its rings go 2 units above the ground at the
    // centre: ground at 10 gives z 12. A box whose z is -100 or lower is treated the same way; any
    // other box keeps its z.
    if (!box || z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y) + 2.0f;
    CWorldMarkers::RequestTripleRing(LocateMarkerOwner(thread), CVec3(x, y, z), hx, hy);
}

// The half sizes of a box test; the thread "desert5" widens a box of 36 to 43.2.
void BoxHalfSizes(const CScriptThread* thread, float* rx, float* ry, float* rz)
{
    // All three sizes must be exactly 36; a box of 36, 36, 20 stays as it is. The change is made
    // through the pointers, so the caller's test and its marker both use the widened box.
    if (ThreadNamed(thread, "desert5") && *rx == 36.0f && *ry == 36.0f && *rz == 36.0f)
        *rx = *ry = *rz = 43.2f;
}

// The sizes are half extents and the edges count as inside: centre x 100 with rx 5 accepts 95 to
// 105. Without box, z and rz play no part, which is why callers may pass 0 for them.
bool Inside(const CVec3& p, const CVec3& centre, float rx, float ry, float rz, bool box)
{
    const bool flat = centre.x - rx <= p.x && p.x <= centre.x + rx && centre.y - ry <= p.y && p.y <= centre.y + ry;
    return flat && (!box || (centre.z - rz <= p.z && p.z <= centre.z + rz));
}

// The ped on the player record's pad: the pad of its player index.
CControlPad* PadOfPlayer(int32_t player) { return CControlPad::ForPlayer(player); }

} // namespace

// The pad value of a control that the pad commands read: 0-3 the stick axes, 4-23 the buttons.
int32_t CScriptThread::GetPadValue(int32_t pad, int32_t control)
{
    const CControlPad* p = CControlPad::ForPlayer(pad);
    // A missing pad or a negative control reads as 0, the same as a control at rest, so callers
    // need no check of their own.
    if (!p || control < 0)
        return 0;
    const CPadInputState& s = p->currentState;
    switch (control) {
    case 0: return s.LeftStickX;
    case 1: return s.LeftStickY;
    case 2: return s.RightStickX;
    case 3: return s.RightStickY;
    // Control 4 is Button[0] and 23 is Button[19]; 24 and above fail the bound and give 0 instead
    // of reading past those twenty entries.
    default: return control - 4 < 20 ? s.Button[control - 4] : 0;
    }
}

// Serves twelve commands: 236-241 test a rectangle, 254-259 a box. A box takes 8 operands (ped,
// centre x y z, three half sizes, marker), a rectangle 6 because both z values are left out, so
// each later slot index depends on box.
void CScriptThread::TestPedInArea(int32_t op)
{
    const bool box = op >= 254;
    ReadParameters(box ? 8 : 6);
    const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
    const CVec3 centre(ScriptParams[1].f, ScriptParams[2].f, box ? ScriptParams[3].f : 0.0f);
    float rx = ScriptParams[box ? 4 : 3].f, ry = ScriptParams[box ? 5 : 4].f, rz = box ? ScriptParams[6].f : 0.0f;
    const int32_t marker = ScriptParams[box ? 7 : 5].i;
    // The distance from the first command of the group holds two choices. For 258 it is 4: 4 % 3 =
    // 1 means on foot, and 4 >= 3 means the ped must also be stopped. For 238 it is 2: in a
    // vehicle, moving or not.
    const int32_t form = (op - (box ? 254 : 236)) % 3;   // 0 any, 1 on foot, 2 in a vehicle
    const bool stopped = (op - (box ? 254 : 236)) >= 3;
    // The sizes are widened before both the test and the marker, so the rings match the area that
    // counts.
    if (box)
        BoxHalfSizes(this, &rx, &ry, &rz);
    bool result = false;
    if (ped && (!stopped || CScriptEngine::IsPedStopped(ped))) {
        const bool inside = Inside(LocatePosition(ped), centre, rx, ry, rz, box);
        // This sound depends on being inside only: it plays even if the ped then fails the means
        // test on the next step.
        if (inside && box && ThreadNamed(this, "desert5"))
            CAudioSystem::PlayFrontEndSound(1, 0.0f, 1.0f);
        result = inside && MeansMatch(ped, form);
    }
    // The flag is written on every path, so a dead ped handle reads as false. The marker is
    // requested whatever the result, since the player has to see the spot before reaching it.
    UpdateCompareFlag(result);
    if (marker != 0)
        LocateMarker(this, centre.x, centre.y, centre.z, rx, ry, box);
}

// The area is centred on the second ped, or on its vehicle, and the means test applies to the
// first ped only. There are no stopped forms here, so the distance from 242 or 260 is the means
// itself: 261 gives 1, on foot.
void CScriptThread::TestPedNearPed(int32_t op)
{
    const bool box = op >= 260;
    ReadParameters(box ? 6 : 5);
    const CPedEntity* a = CEntityPools::PedFromHandle(ScriptParams[0].i);
    const CPedEntity* b = CEntityPools::PedFromHandle(ScriptParams[1].i);
    const float rx = ScriptParams[2].f, ry = ScriptParams[3].f, rz = box ? ScriptParams[4].f : 0.0f;
    const int32_t marker = ScriptParams[box ? 5 : 4].i;
    const int32_t form = op - (box ? 260 : 242);
    bool result = false;
    CVec3 centre(0.0f, 0.0f, 0.0f);
    if (a && b) {
        centre = LocatePosition(b);
        result = Inside(LocatePosition(a), centre, rx, ry, rz, box) && MeansMatch(a, form);
    }
    UpdateCompareFlag(result);
    if (marker != 0 && b)
        LocateMarker(this, centre.x, centre.y, centre.z, rx, ry, box);
}

// Keeps one vehicle as the player's. A mission thread that finds the ped in another vehicle lets
// go of the old one, stores the new handle and protects the new vehicle for the mission. A thread
// outside a mission changes nothing and just gets a handle back.
void CScriptThread::RememberPlayerVehicle()
{
    ReadParameters(1);
    CVehicleEntity* v = VehicleOf(CEntityPools::PedFromHandle(ScriptParams[0].i));
    // A ped in no vehicle has none to remember.
    if (!v) {
        ScriptParams[0].i = -1;
        WriteParameters(1);
        return;
    }
    const int32_t h = CEntityPools::VehicleHandle(v);
    if (h != CScriptEngine::playerVehicleHandle && isMission) {
        // The remembered vehicle may be gone by now; the lookup then gives null and there is
        // nothing to undo.
        if (CVehicleEntity* old = CEntityPools::VehicleFromHandle(CScriptEngine::playerVehicleHandle)) {
            CTrafficControl::ForgetVehicle(old);
            // playerVehicleFlag set means an earlier run of this command raised the vehicle to
            // source 2. Only then are the source and the cleanup entry taken back; a vehicle that
            // already had source 2 belongs to its script and is left alone.
            if (old->creationSource == 2 && CScriptEngine::playerVehicleFlag) {
                old->SetCreationSource(1, false);
                old->SetVehicleFlag(VehicleFlag::placedVehicle, false);
                CMissionCleanupList::Remove(CScriptEngine::playerVehicleHandle, 1);
            }
        }
        CScriptEngine::playerVehicleHandle = h;
        // Sources 1 and 3 are raised to 2 and listed for cleanup, with the flag noting that this
        // happened here. Sources 2 and 4 are not changed, so the flag is cleared and the next
        // change of vehicle will not undo them.
        switch (v->creationSource) {
        case 1:
        case 3:
            v->SetCreationSource(2, false);
            CScriptEngine::playerVehicleFlag = 1;
            CMissionCleanupList::Add(h, 1);
            break;
        case 2:
        case 4:
            CScriptEngine::playerVehicleFlag = 0;
            break;
        default:
            break;
        }
    }
    // Outside a mission the script gets the remembered handle, which can belong to a different
    // vehicle from the one the ped sits in.
    ScriptParams[0].i = isMission || h == CScriptEngine::playerVehicleHandle ? h : CScriptEngine::playerVehicleHandle;
    WriteParameters(1);
}

// Makes an object and answers with its handle, or with -1 if the model has no definition or the
// object cannot be made.
void CScriptThread::CreateObjectCommand()
{
    ReadParameters(4);
    const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
    const float x = ScriptParams[1].f, y = ScriptParams[2].f;
    float z = ScriptParams[3].f;
    CModelDef* def = CModelDefStore::Get(model);
    if (def)
        def->alpha = 255;
    CObjectEntity* object = def ? CObjectEntity::Create(model) : nullptr;
    if (!object) {
        ScriptParams[0].i = -1;
        WriteParameters(1);
        return;
    }
    // The condition as a whole picks the kind: 6 if the thread is streamed or has a brain kind
    // other than 255, otherwise 2.
    object->ownerKind = isStreamed || brainKind != 255 ? 6 : 2;
    // The ground replaces a z of -100 or lower before the base height is added, so given and
    // looked-up heights are both raised by it. Ground 12 with a base height of 0.5 places the
    // object at 12.5.
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    z += object->GetBaseHeight();
    const CVec3 at(x, y, z);
    // An object with a matrix keeps its position there, one without keeps it in m_placement.
    // Writing the wrong one would leave the object where it was created.
    if (object->m_matrix) {
        object->m_matrix->MakeRotationZ(0.0f);
        object->m_matrix->position = at;
    } else {
        object->m_placement.heading = 0.0f;
        object->m_placement.position = at;
    }
    if (def->flags & CModelDef::FLAG_NON_COLLIDING)
        object->SetNonColliding();
    // Position and collision state are settled by now; the object joins the grid after the
    // blockers at its spot have been dealt with.
    CScriptEngine::RemoveBlockersAt(at, object);
    CWorldGrid::AddEntity(object);
    const int32_t handle = CEntityPools::ObjectHandle(object);
    ScriptParams[0].i = handle;
    WriteParameters(1);
    if (isMission)
        CMissionCleanupList::Add(handle, 3);
}

void CScriptThread::CreatePedInVehicleCommand()
{
    ReadParameters(3);
    CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
    const int32_t type = ScriptParams[1].i;
    const int32_t model = CScriptEngine::ModelOperand(ScriptParams[2].i);
    // MakePedOfType gives null for a model out of range, so a dead vehicle and a bad model both
    // end in the -1 answer and no ped is left behind.
    CPedEntity* ped = vehicle ? MakePedOfType(type, model) : nullptr;
    if (!ped) {
        ScriptParams[0].i = -1;
        WriteParameters(1);
        return;
    }
    ped->SetCreatorKind(2);
    ped->SetPedFlag(31, false);
    // The task is a local that ends with this method, so this single Perform call has to seat the
    // ped. Seating comes before AddCreatedPed, which puts the ped in the world and overwrites
    // ScriptParams[0].
    CTaskSimplePlaceInCar place(vehicle, nullptr);
    place.Perform(ped);
    AddCreatedPed(ped);
}

// Returns 0 for a number handled here, even if the command found nothing to act on, and -1 for any
// other number.
int8_t CScriptThread::HandleOpcodeBlock02(int32_t op)
{
    switch (op) {
    case 214: {
        ReadParameters(1);
        const int32_t n = ScriptParams[0].i;
        // Sets up a group of conditions. Operands 1 to 8 start the result at 1, which an "and"
        // leaves unchanged, and 21 to 28 start it at 0, which an "or" leaves unchanged. The state
        // is stored one higher: 3 becomes 4, 21 becomes 22. Other nonzero values are stored as
        // given and leave condResult alone.
        andOrState = static_cast<uint16_t>(n);
        if (n == 0) {
            condResult = 0;
        } else if (n >= 1 && n <= 8) {
            condResult = 1;
            andOrState = static_cast<uint16_t>(n + 1);
        } else if (n >= 21 && n <= 28) {
            condResult = 0;
            andOrState = static_cast<uint16_t>(n + 1);
        }
        return 0;
    }
    case 215: {
        ReadParameters(1);
        const int32_t offset = ScriptParams[0].i;
        // The offset is checked before it is added to ScriptSpace; kScriptSpaceSize itself is
        // already one past the end.
        if (offset < 0 || offset >= kScriptSpaceSize) {
            ScriptError("a thread start leaves script space");
            return 0;
        }
        if (!CScriptEngine::StartThread(ScriptSpace + offset))
            ScriptError("no free thread record");
        return 0;
    }
    case 216:
        if (isMission)
            CMissionCleanupList::Process();
        return 0;
    case 217:
        RememberPlayerVehicle();
        return 0;
    case 219: {
        ReadParameters(2);
        const CVehicleEntity* v = VehicleOf(CEntityPools::PedFromHandle(ScriptParams[0].i));
        // The check on v matters: a ped on foot and a dead vehicle handle both give null, and two
        // nulls would compare as equal.
        UpdateCompareFlag(v && v == CEntityPools::VehicleFromHandle(ScriptParams[1].i));
        return 0;
    }
    case 221: {
        ReadParameters(2);
        const CVehicleEntity* v = VehicleOf(CEntityPools::PedFromHandle(ScriptParams[0].i));
        UpdateCompareFlag(v && v->m_modelIndex == CScriptEngine::ModelOperand(ScriptParams[1].i));
        return 0;
    }
    case 223:
        ReadParameters(1);
        UpdateCompareFlag(VehicleOf(CEntityPools::PedFromHandle(ScriptParams[0].i)) != nullptr);
        return 0;
    case 225: {
        ReadParameters(2);
        const CControlPad* pad0 = CControlPad::ForPlayer(0);
        // The control is read from the pad asked for, but the disable flags of pad 0 decide
        // whether it counts. Command 226 returns the plain value without this condition.
        UpdateCompareFlag(GetPadValue(ScriptParams[0].i, ScriptParams[1].i) != 0 && pad0 && pad0->disableFlags == 0);
        return 0;
    }
    case 226:
        ReadParameters(2);
        ScriptParams[0].i = GetPadValue(ScriptParams[0].i, ScriptParams[1].i);
        WriteParameters(1);
        return 0;
    case 236: case 237: case 238: case 239: case 240: case 241:
    case 254: case 255: case 256: case 257: case 258: case 259:
        TestPedInArea(op);
        return 0;
    case 242: case 243: case 244:
    case 260: case 261: case 262:
        TestPedNearPed(op);
        return 0;
    case 263:
        CreateObjectCommand();
        return 0;
    case 264: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(handle)) {
            // The object has to leave the world and the grid while it still exists, so both calls
            // come before the delete. The cleanup list works by handle number and can follow.
            object->RemoveFromWorld();
            CWorldGrid::ForgetEntity(object);
            delete object;
            if (isMission)
                CMissionCleanupList::Remove(handle, 3);
        }
        return 0;
    }
    case 265: {
        ReadParameters(2);
        CPlayerRecord::AddMoney(CPlayerRecord::Get(ScriptParams[0].i).money, ScriptParams[1].i);
        return 0;
    }
    case 266:
        ReadParameters(2);
        // The comparison is strict: 500 held against an operand of 500 gives false.
        UpdateCompareFlag(CPlayerRecord::Get(ScriptParams[0].i).money > ScriptParams[1].i);
        return 0;
    case 267:
        ReadParameters(1);
        ScriptParams[0].i = CPlayerRecord::Get(ScriptParams[0].i).money;
        WriteParameters(1);
        return 0;
    case 268:
        return 0;
    case 269:
    case 270:
    case 272: {
        // Command 272 has no level operand, so slot 1 may hold a value from an earlier command;
        // that is why 0 is passed for it below. 269 forces the given level and 270 goes through
        // RaiseWantedLevel.
        ReadParameters(op == 272 ? 1 : 2);
        CPedEntity* ped = CPlayerRecord::Get(ScriptParams[0].i).ped;
        // The type check is what makes the static_cast below valid.
        if (ped && ped->IsPlayerType()) {
            auto* player = static_cast<CPlayerPedEntity*>(ped);
            if (op == 270)
                player->RaiseWantedLevel(ScriptParams[1].i);
            else
                player->ForceWantedLevel(op == 272 ? 0 : ScriptParams[1].i);
        }
        return 0;
    }
    case 271: {
        ReadParameters(2);
        const CWantedState* wanted = CPlayerRecord::GetWanted(ScriptParams[0].i);
        UpdateCompareFlag(wanted && wanted->level > ScriptParams[1].i);
        return 0;
    }
    case 273:
        ReadParameters(1);
        // Only the value 1 switches the check on; 2 or -1 switch it off.
        deathArrestCheck = ScriptParams[0].i == 1 ? 1 : 0;
        return 0;
    case 274:
        UpdateCompareFlag(deathArrestExecuted != 0);
        return 0;
    case 276:
        ReadParameters(3);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->AddAmmo(ScriptParams[1].i, ScriptParams[2].i);
        return 0;
    case 279:
        ReadParameters(1);
        UpdateCompareFlag(CPlayerRecord::Get(ScriptParams[0].i).deathState == 1);
        return 0;
    case 280: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A ped that no longer exists counts as dead, unlike in the locate tests, so a script
        // waiting for the death still gets its answer after the ped is removed.
        UpdateCompareFlag(!ped || CScriptEngine::IsPedDead(ped));
        return 0;
    }
    case 281: {
        ReadParameters(1);
        const CVehicleEntity* v = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // As with peds, a vanished vehicle counts as destroyed. A living one does if it is wrecked
        // or has bit 30 set.
        UpdateCompareFlag(!v || v->GetStatus() == VEHICLE_STATUS_WRECKED || v->HasVehicleFlag(1ull << 30));
        return 0;
    }
    case 290: {
        ReadParameters(1);
        const CPedEntity* ped = CPlayerRecord::Get(ScriptParams[0].i).ped;
        CControlPad* pad = PadOfPlayer(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->pedState == PED_DRIVING && pad && pad->IsHornPressed());
        return 0;
    }
    case 297:
        CreatePedInVehicleCommand();
        return 0;
    default:
        return -1;
    }
}
