/*
 * Carries out script commands numbered from 1602 to 1699, covering effects, camera and entity
 * attachment, read-outs, look-ats, ped tasks and vehicle damage. Operands arrive in the shared
 * ScriptParams array and results leave through the same slots, so a handle needed later is copied
 * out first. A script effect occupies one slot in CScriptEngine's parallel effect tables from its
 * creation until command 1615 or 1616 gives the slot back, and a mission thread also enters it in
 * the cleanup list for that time. Ped tasks go through GivePedTask, except where a change can be
 * applied to the ped directly. Unknown numbers are answered with -1.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptPedTasks.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleDamageState.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ScriptEffectTable.h"

namespace {

constexpr float kBlock16FxDegreesToRadians = 3.1415927f / 180.0f;
// The longest effect name read from a script; the buffer for it needs one character more for the
// terminator.
constexpr int32_t kBlock16FxNameSize = 32;
constexpr int32_t kBlock16FxEffectKind = 1;
// Bounds the scans over effectSlots and effectInstances in CScriptEngine, so it must not exceed
// the length of either table.
constexpr int32_t kBlock16FxEffectSlots = 32;
// Entries are added and removed under this same kind; the two calls have to agree for an entry to
// be found again.
constexpr int32_t kBlock16FxEffectCleanup = 4;
// A height at or below this asks for the ground height at the point instead.
constexpr float kBlock16FxGroundZ = -100.0f;
// An x offset at or below this attaches a vehicle where it stands.
constexpr float kBlock16FxKeepPlacementX = -999.9f;
constexpr int32_t kBlock16FxScriptRequester = 1;
constexpr int32_t kBlock16FxPlateSize = 8;
// Turns the stored moveSpeed into a speed per second: 0.5 becomes 25.
constexpr float kBlock16FxSpeedPerSecond = 50.0f;

// An identity placement at a point.
SgMatrix Block16FxPlacementAt(float x, float y, float z)
{
    SgMatrix m{};
    SgMatrixSetIdentity(&m);
    m.pos = {x, y, z};
    return m;
}

// The world matrix of the entity's render frame, its drawable made first when it has none; null when it still has
// none.
SgMatrix* Block16FxEntityFrame(CWorldEntity* entity)
{
    if (!entity)
        return nullptr;
    if (!entity->m_renderObject)
        entity->CreateDrawable();
    // Tested again because CreateDrawable may leave the entity without a render object.
    if (!entity->m_renderObject)
        return nullptr;
    auto* frame = static_cast<SgFrame*>(entity->m_renderObject->parent);
    // Points into the frame instead of copying the matrix, so a reader sees what the frame holds
    // at that moment. The pointer must not be used once the frame is gone.
    return frame ? &frame->ltm : nullptr;
}

// Keeps a new effect in the first free script effect slot and answers its handle, entered in a mission's cleanup
// list; -1 when there is no effect or no free slot (the effect is then not kept).
int32_t Block16FxKeepEffect(CFxEffectInstance* effect, bool mission)
{
    // A failed creation passes through here as null and uses up no slot.
    if (!effect)
        return -1;
    for (int32_t slot = 0; slot < kBlock16FxEffectSlots; ++slot) {
        if (CScriptEngine::effectSlots[slot].inUse)
            continue;
        // The flag and the pointer share one index and have to be set together: Block16FxEffectOf
        // goes by the handle alone and returns whatever pointer stands in the slot.
        CScriptEngine::effectSlots[slot].inUse = 1;
        CScriptEngine::effectInstances[slot] = effect;
        // The handle carries the slot and the kind, and HandleToIndex needs the same kind to get
        // the slot back.
        const int32_t handle = CScriptEngine::MakeHandle(slot, kBlock16FxEffectKind);
        if (mission)
            CMissionCleanupList::Add(handle, kBlock16FxEffectCleanup);
        return handle;
    }
    // With all slots taken no handle can be given out, and the script could never stop the effect,
    // so it is destroyed here.
    gFxCore.DestroyEffect(effect);
    return -1;
}

// Asked before an effect is created, so that none is started merely for Block16FxKeepEffect to
// destroy it again.
bool Block16FxAnySlotFree()
{
    for (int32_t slot = 0; slot < kBlock16FxEffectSlots; ++slot)
        if (!CScriptEngine::effectSlots[slot].inUse)
            return true;
    return false;
}

// The live script effect of a handle, or null.
CFxEffectInstance* Block16FxEffectOf(int32_t handle)
{
    // A negative index means the handle was refused; it must not reach the table.
    const int32_t slot = CScriptEngine::HandleToIndex(handle, kBlock16FxEffectKind);
    return slot >= 0 ? CScriptEngine::effectInstances[slot] : nullptr;
}

// An effect on the entity's render frame: at the offset, or along the direction from it when one is given.
CFxEffectInstance* Block16FxOnEntity(const char* name, CWorldEntity* entity, const CVec3& offset,
                                     const CVec3* direction, bool force)
{
    SgMatrix* frame = Block16FxEntityFrame(entity);
    if (!frame)
        return nullptr;
    // The placement is relative to the entity's frame, which is handed over separately as the
    // parent. The offset is therefore in the entity's own axes, not in world coordinates.
    SgMatrix placement = Block16FxPlacementAt(offset.x, offset.y, offset.z);
    // With a direction the whole placement is built anew from offset and direction, replacing the
    // plain one.
    if (direction)
        CFxSystem::BuildEffectMatrix(&placement, offset, *direction);
    return gFxCore.CreateEffectWithMatrix(name, &placement, frame, force);
}

// An angle in degrees brought into 0..360; 360 itself is kept.
float Block16FxWrapDegrees(float angle)
{
    if (angle < 0.0f) {
        // fmod keeps the sign of its first argument, hence the second test: -370 leaves -10 and is
        // lifted to 350, while -720 leaves zero and needs no lift.
        angle = std::fmod(angle, 360.0f);
        if (angle < 0.0f)
            angle += 360.0f;
    } else if (angle > 360.0f) {
        // 725 becomes 5. A whole number of turns above 360, such as 720, leaves 0 and is answered
        // as 360, whereas whole negative turns are answered as 0.
        angle = std::fmod(angle, 360.0f);
        if (angle == 0.0f)
            angle = 360.0f;
    }
    return angle;
}

// A number-plate text: underscores and empty places among the first 8 characters become spaces.
void Block16FxPlateText(char* text)
{
    // Works on the full width whatever the length of the text, so the buffer must hold nine
    // characters. "AB_12" becomes "AB 12" followed by three spaces.
    for (int32_t i = 0; i < kBlock16FxPlateSize; ++i)
        if (text[i] == '_' || text[i] == '\0')
            text[i] = ' ';
    text[kBlock16FxPlateSize] = '\0';
}

// The script effect commands 1611 and 1641-1646: an effect made at a point or on a ped, vehicle or object and kept
// in a script effect slot; the handle, or -1, is written.
void Block16FxCreateEffect(CScriptThread* thread, int32_t op)
{
    char name[kBlock16FxNameSize + 1] = {};
    // The name precedes the numbers in the script, so it has to be read first.
    thread->ReadTextLabel(name, kBlock16FxNameSize);
    // The even numbers from 1642 carry a direction as three extra floats.
    const bool directed = op == 1642 || op == 1644 || op == 1646;
    // Four operands are x, y, z and the force flag. Five are a handle, three offsets and the flag,
    // and the directed forms add three more, which makes eight.
    thread->ReadParameters(op == 1611 ? 4 : directed ? 8 : 5);
    CFxEffectInstance* effect = nullptr;
    if (op == 1611) {
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        float z = ScriptParams[2].f;
        if (z <= kBlock16FxGroundZ)
            z = CWorldGrid::GroundHeightAt(x, y);
        const bool force = ScriptParams[3].i != 0;
        // When no slot is free, effect stays null and the script gets -1.
        if (Block16FxAnySlotFree())
            effect = gFxCore.CreateEffectByName(name, CVec3(x, y, z), nullptr, force);
    } else {
        CWorldEntity* entity = nullptr;
        // The numbers go in pairs, plain and directed: 1641 and 1642 for peds, 1643 and 1644 for
        // vehicles, the last two for objects.
        if (op == 1641 || op == 1642)
            entity = CEntityPools::PedFromHandle(ScriptParams[0].i);
        else if (op == 1643 || op == 1644)
            entity = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        else
            entity = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        const CVec3 offset(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        // In the plain forms these slots hold the force flag and leftovers of earlier commands.
        // The vector is then built but not passed on.
        const CVec3 direction(ScriptParams[4].f, ScriptParams[5].f, ScriptParams[6].f);
        // The flag is the last operand, so it moves from slot 4 to slot 7 when a direction comes
        // before it.
        const bool force = ScriptParams[directed ? 7 : 4].i != 0;
        if (Block16FxAnySlotFree())
            effect = Block16FxOnEntity(name, entity, offset, directed ? &direction : nullptr, force);
    }
    // The result is written on failure as well, so the script can test its variable for -1.
    ScriptParams[0].i = Block16FxKeepEffect(effect, thread->isMission != 0);
    thread->WriteParameters(1);
}

// The handle kinds below keep sequences, attractors and decision tables apart; HandleToIndex is
// given the kind the command expects.
constexpr int32_t kBlock16TaskSequenceKind = 4;
constexpr int32_t kBlock16AttractorKind = 6;
constexpr int32_t kBlock16DecisionKind = 7;
constexpr int32_t kBlock16DecisionResource = 3;
constexpr int32_t kBlock16DecisionCleanup = 9;
// The number under which the order to run a sequence is looked up in the ped's task status.
constexpr int32_t kBlock16SequenceOpcode = 1560;
constexpr int32_t kBlock16LookAtBlendOutMs = 500;
// A look-at duration of -1 lasts 20000 ms, -2 as good as for ever.
constexpr int32_t kBlock16LookAtDefaultMs = 20000;
constexpr int32_t kBlock16LookAtEndlessMs = 999999;
constexpr uint32_t kBlock16FireOrThrowFlag = 0x1;

// The script 2-D effect entry of a live attractor handle, else null.
CScriptEffectEntry* Block16TaskAttractor(int32_t handle)
{
    // Returns the table's own entry, not a copy, so command 1664 can change it in place.
    const int32_t index = CScriptEngine::HandleToIndex(handle, kBlock16AttractorKind);
    return index >= 0 ? &CScriptEffectTable::entries[index] : nullptr;
}

// The step the ped's sequence task has reached: -1 while the order to run it still waits in the ped's queue or when
// primary slot 3 holds no sequence.
int32_t Block16TaskSequenceProgress(const CPedEntity* ped)
{
    // The status is asked before slot 3 is looked at, because during the wait that slot doesn't
    // yet hold the ordered sequence and its step would mislead the script.
    if (!ped || !ped->mind ||
        CScriptTaskStatusTable::StatusOf(ped, kBlock16SequenceOpcode) == CScriptTaskStatusEntry::kWaitingOrder)
        return -1;
    const CTask* task = ped->mind->taskManager.GetPrimary(3);
    if (!task)
        return -1;
    // The type number is the only guard for the unchecked cast after it. If a class changes its
    // number, this test has to change along with it.
    if (task->GetTypeId() == 275)
        return static_cast<const CTaskComplexUseScriptTaskList*>(task)->stepIndex;
    if (task->GetTypeId() == 244)
        return static_cast<const CTaskComplexTaskList*>(task)->stepIndex;
    return -1;
}

// The car operations of the repair commands; other vehicles have no such parts.
CCarEntity* Block16TaskCar(int32_t handle)
{
    // The cast gives null for a vehicle that isn't a car as well as for a missing one, so callers
    // need a single test.
    return dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(handle));
}

// Every occupant gets out: the driver at once, the passenger of seat i after i x 500 + 250 ms and a random 0..499.
void Block16TaskOccupantsLeave(CScriptThread* thread, CVehicleEntity* vehicle)
{
    // GivePedTask works with handles, so the occupant's pointer is turned back into one.
    if (vehicle->driver)
        thread->GivePedTask(CEntityPools::PedHandle(vehicle->driver), new CTaskComplexLeaveAnyCar(0, true, false),
                            1675);
    // The smaller of the two counts keeps the index within the passengers array.
    const int32_t seats =
        vehicle->maxPassengers < CVehicleEntity::kSeats ? vehicle->maxPassengers : CVehicleEntity::kSeats;
    for (int32_t seat = 0; seat < seats; ++seat) {
        CPedEntity* passenger = vehicle->passengers[seat];
        if (!passenger)
            continue;
        // Seat 0 waits 250 to 749 ms and seat 2 waits 1250 to 1749 ms. The ranges of neighbouring
        // seats never overlap, so the delays rise in seat order. An empty seat still leaves its
        // gap, because the seat number counts and not the number of passengers.
        const int32_t delay = seat * 500 + GameRandomBelow(500) + 250;
        thread->GivePedTask(CEntityPools::PedHandle(passenger), new CTaskComplexLeaveAnyCar(delay, true, false), 1675);
    }
}

} // namespace

// Returns 0 for a number it knows, also when a handle led to nothing, and -1 for any other.
int8_t CScriptThread::HandleOpcodeBlock16(int32_t op)
{
    switch (op) {
    // Script effects, camera attachment, entity attachment and read-outs.
    case 1611:
    case 1641:
    case 1642:
    case 1643:
    case 1644:
    case 1645:
    case 1646:
        Block16FxCreateEffect(this, op);
        return 0;
    case 1612:
    case 1614:
    case 1615:
    case 1616: {
        ReadParameters(1);
        // Kept aside because the slot and the cleanup entry are released by handle further down.
        const int32_t handle = ScriptParams[0].i;
        CFxEffectInstance* effect = Block16FxEffectOf(handle);
        if (!effect)
            return 0;
        // Starting and stopping leave the slot occupied, so the handle stays good and the effect
        // can be started again later.
        if (op == 1612) {
            effect->StartPlaying();
        } else if (op == 1614) {
            effect->StopEmitting();
        } else {
            // Both of these end the script's hold on the effect: 1615 lets it play and then
            // destroy itself, 1616 marks it for destruction.
            if (op == 1615)
                effect->StartAndAutoDestroy();
            else
                effect->MarkForDestruction();
            // Done after the last use of the effect, and it frees the slot for another one. The
            // script must not expect the handle to work from here on.
            CScriptEngine::RemoveEffectSlot(handle);
            // Counterpart of the entry made in Block16FxKeepEffect, which is also made for mission
            // threads only.
            if (isMission)
                CMissionCleanupList::Remove(handle, kBlock16FxEffectCleanup);
        }
        return 0;
    }
    case 1618:
    case 1619: {
        ReadParameters(1);
        const float value = CStatTracker::ReadValue(ScriptParams[0].i);
        // The integer form drops the fraction: 12.9 is answered as 12.
        if (op == 1618)
            ScriptParams[0].i = static_cast<int32_t>(value);
        else
            ScriptParams[0].f = value;
        WriteParameters(1);
        return 0;
    }
    case 1620: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i)) {
            if (ScriptParams[1].i != 0)
                object->m_physicalFlags |= PHYS_FIXED_AMBIENT_LIGHT;
            else
                object->m_physicalFlags &= ~PHYS_FIXED_AMBIENT_LIGHT;
        }
        return 0;
    }
    case 1622:
        ReadParameters(1);
        ScriptParams[0].f = Block16FxWrapDegrees(ScriptParams[0].f);
        WriteParameters(1);
        return 0;
    case 1627: {
        ReadParameters(1);
        const int32_t slot = CPickupManager::ResolveHandle(ScriptParams[0].i);
        // A handle without a pickup yields the point 0, 0, -100, so three results are written in
        // either case.
        const CVec3 at = slot >= 0 ? CPickupManager::GetPosition(slot) : CVec3(0.0f, 0.0f, -100.0f);
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 1629:
    case 1630:
    case 1631:
    case 1632:
        // The operands are taken off the script and dropped, in the order they stand there.
        // Without these reads the script would go on in the middle of this command.
        GetVariablePointer();
        ReadTextLabel(nullptr, 0);
        return 0;
    case 1633:
    case 1634:
        ReadTextLabel(nullptr, 0);
        return 0;
    case 1635:
    case 1636:
        // Here the label comes before one number; both are read only to get past them.
        ReadTextLabel(nullptr, 0);
        ReadParameters(1);
        return 0;
    case 1637: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            // Without a ped the result variable is passed over and keeps its old value, but the
            // script still moves on to its next command.
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].i = ped->m_modelIndex;
        WriteParameters(1);
        return 0;
    }
    case 1652: {
        ReadParameters(1);
        const int32_t model = ScriptParams[0].i;
        char text[kBlock16FxPlateSize + 1] = {};
        // The model number was saved beforehand, and the text follows it in the script. A short
        // text leaves zeros behind it, which Block16FxPlateText then turns into spaces.
        ReadTextLabel(text, kBlock16FxPlateSize);
        Block16FxPlateText(text);
        CModelDef* def = CModelDefStore::Get(model);
        // The type test is what makes the following cast valid, since the model number may belong
        // to something other than a vehicle.
        if (def && def->GetModelType() == MODEL_TYPE_VEHICLE) {
            auto* vehicleDef = static_cast<CVehicleModelDef*>(def);
            // Models without a plate material are left as they are.
            if (vehicleDef->plateMaterial)
                vehicleDef->SetPlateText(text);
        }
        return 0;
    }
    case 1657:
    case 1658:
    case 1659:
    case 1660:
    case 1661:
    case 1662: {
        // The six numbers are two sets of three: 1657 to 1659 attach the camera to a vehicle, 1660
        // to 1662 to a ped. Within a set it looks at a point, a vehicle or a ped, in that order.
        const bool pointForm = op == 1657 || op == 1660;
        // Both forms begin with a handle and three offsets. The point form adds three coordinates,
        // the other a target handle, and two more values end each: 4 + 3 + 2 = 9 and 4 + 1 + 2 =
        // 7.
        ReadParameters(pointForm ? 9 : 7);
        CWorldEntity* entity = op < 1660 ? static_cast<CWorldEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i))
                                         : CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CVec3 offset(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        CWorldEntity* target = nullptr;
        CVec3 point(0.0f, 0.0f, 0.0f);
        int32_t tilt;
        float value;
        if (pointForm) {
            point = CVec3(ScriptParams[4].f, ScriptParams[5].f, ScriptParams[6].f);
            // The last two operands stand in opposite order in the two forms: float then integer
            // here, integer then float with a target entity.
            value = ScriptParams[7].f;
            tilt = ScriptParams[8].i;
        } else {
            if (op == 1658 || op == 1661)
                target = CEntityPools::VehicleFromHandle(ScriptParams[4].i);
            else
                target = CEntityPools::PedFromHandle(ScriptParams[4].i);
            tilt = ScriptParams[5].i;
            value = ScriptParams[6].f;
        }
        // In the point form target stays null; in the entity forms point stays at zero. The tilt
        // is cut down to its low 16 bits.
        CGameCamera::AttachToEntity(target, entity, offset, point, static_cast<uint16_t>(tilt),
                                    kBlock16FxScriptRequester, value);
        return 0;
    }
    case 1665:
    case 1667:
    case 1690:
    case 1691: {
        ReadParameters(8);
        CPhysicalEntity* entity = nullptr;
        CWorldEntity* parent = nullptr;
        // Who is attached to what: 1665 object to vehicle, 1667 vehicle to vehicle, 1690 object to
        // object, 1691 object to ped.
        if (op == 1667) {
            entity = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
            parent = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        } else {
            entity = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
            if (op == 1665)
                parent = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
            else if (op == 1690)
                parent = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
            else
                parent = CEntityPools::PedFromHandle(ScriptParams[1].i);
        }
        if (!entity)
            return 0;
        const CVec3 offset(ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f);
        // Scripts give degrees and the attachment takes radians, so 90 becomes about 1.5708.
        const CVec3 rotation(ScriptParams[5].f * kBlock16FxDegreesToRadians,
                             ScriptParams[6].f * kBlock16FxDegreesToRadians,
                             ScriptParams[7].f * kBlock16FxDegreesToRadians);
        // Only the vehicle form knows this marker. The rest of the offset and the rotation then
        // have no effect, because the vehicle keeps its present placement.
        if (op == 1667 && offset.x <= kBlock16FxKeepPlacementX)
            entity->AttachKeepingPlacement(parent, nullptr, nullptr);
        else
            entity->AttachToEntity(parent, offset, rotation);
        return 0;
    }
    case 1666:
    case 1668: {
        ReadParameters(5);
        CPhysicalEntity* entity = nullptr;
        if (op == 1666)
            entity = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        else
            entity = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // An entity that isn't attached is left alone. Both angles are converted to radians and
        // the second one also changes sign, so 30 is passed as about -0.5236.
        if (entity && entity->attachedTo)
            entity->Detach(ScriptParams[4].i != 0, ScriptParams[1].f * kBlock16FxDegreesToRadians,
                           -ScriptParams[2].f * kBlock16FxDegreesToRadians, ScriptParams[3].f);
        return 0;
    }
    case 1669:
    case 1670: {
        ReadParameters(1);
        const CPhysicalEntity* entity = nullptr;
        if (op == 1669)
            entity = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        else
            entity = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(entity && entity->attachedTo);
        return 0;
    }
    case 1676: {
        ReadParameters(1);
        const CPedEntity* player = CPlayerRecord::Get(ScriptParams[0].i).ped;
        UpdateCompareFlag(player && player->target);
        return 0;
    }
    case 1677:
    case 1678: {
        const CCameraView& view = CGameCamera::ActiveView();
        // Number 1678 gives a point in front of the camera, its position plus the front vector,
        // and not a bare direction.
        const CVec3 at = op == 1677 ? view.source : view.source + view.front;
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 1698:
    case 1699: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            // The number of variables passed over must match what the command would have written:
            // three for the speed, one for the mass.
            SkipResultVariables(op == 1698 ? 3 : 1);
            return 0;
        }
        if (op == 1699) {
            ScriptParams[0].f = vehicle->m_mass;
            WriteParameters(1);
            return 0;
        }
        const CVec3 speed = vehicle->moveSpeed * kBlock16FxSpeedPerSecond;
        ScriptParams[0].f = speed.x;
        ScriptParams[1].f = speed.y;
        ScriptParams[2].f = speed.z;
        WriteParameters(3);
        return 0;
    }

    // Attractor and sequence queries, look-at, ped tasks and vehicle repair.
    case 1610:
    case 1613:
    case 1617:
    case 1625:
    case 1626:
    case 1638:
    case 1647:
    case 1648:
    case 1649:
    case 1653:
    case 1656:
    case 1679:
    case 1692:
    case 1693:
    case 1694:
    case 1695:
    case 1696:
    case 1697:
        // These numbers count as known: they return 0 without reading an operand, where the
        // default would answer -1.
        return 0;
    case 1602: {
        ReadParameters(2);
        const CScriptEffectEntry* attractor = Block16TaskAttractor(ScriptParams[1].i);
        const CPedEntity* front =
            attractor ? CAttractorRegistry::Instance().FrontPedAt(&attractor->effect, nullptr) : nullptr;
        // With -1 any ped at the front of the attractor's queue will do; otherwise it has to be
        // the ped named. An unknown attractor or an empty queue gives false.
        UpdateCompareFlag(front &&
                          (ScriptParams[0].i == -1 || front == CEntityPools::PedFromHandle(ScriptParams[0].i)));
        return 0;
    }
    case 1603: {
        ReadParameters(2);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock16TaskSequenceKind);
        if (CTaskComplexTaskList* list = CScriptTaskListTable::Entry(index))
            list->repeatMode = ScriptParams[1].i;
        return 0;
    }
    case 1606:
        ReadParameters(1);
        // The handle's slot is reused for the answer. A handle without a ped needs no test here,
        // as the helper answers it with -1.
        ScriptParams[0].i = Block16TaskSequenceProgress(CEntityPools::PedFromHandle(ScriptParams[0].i));
        WriteParameters(1);
        return 0;
    case 1607:
        ReadParameters(1);
        if (ScriptParams[0].i == -1) {
            // With -1 there is no ped whose look-at could be cancelled now, so the same wish is
            // handed on as a task.
            GivePedTask(-1, new CTaskSimpleClearLookAt, 1607);
        } else if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
                   ped && CPedIkRequests::HasLookAt(ped)) {
            CPedIkRequests::CancelLookAt(ped, kBlock16LookAtBlendOutMs);
        }
        return 0;
    case 1608:
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i); ped && ped->mind)
            std::memcpy(&ped->mind->directWalkDistance, &ScriptParams[1], 4);
        return 0;
    case 1621: {
        ReadParameters(3);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
        // A duration of -1 becomes 20000 and -2 becomes 999999.
        const int32_t ms = CScriptPedTasks::Duration(ScriptParams[2].i, kBlock16LookAtDefaultMs, kBlock16LookAtEndlessMs);
        CScriptPedTasks::LookAt(ScriptParams[0].i, object, ms, -1, "COMMAND_TASK_LOOK_AT_OBJECT");
        return 0;
    }
    case 1623: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const int32_t door = ScriptParams[1].i;
        const int32_t node = CVehicleDamageState::DoorPartId(door);
        // The door number must have translated to a part before the vehicle is asked about it, and
        // a door that is missing or was never on this model is left alone.
        if (vehicle && node >= 0 && !vehicle->IsDoorMissing(door) && vehicle->HasPart(node))
            vehicle->SetDoorOpening(nullptr, node, door, false, 1.0f);
        return 0;
    }
    case 1628: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        const int32_t index = CScriptEngine::HandleToIndex(handle, kBlock16DecisionKind);
        // The index is checked against the table size, and the table is released only if the
        // resource list gave up the handle. A handle which the list refuses therefore releases
        // nothing.
        if (index >= 0 && index < CDecisionTableStore::kSlotCount &&
            CScriptResourceList::Remove(handle, kBlock16DecisionResource, this))
            CDecisionTableStore::Release(index);
        // The cleanup entry goes whether or not a table was released above.
        if (isMission)
            CMissionCleanupList::Remove(handle, kBlock16DecisionCleanup);
        return 0;
    }
    case 1639: {
        ReadParameters(5);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleAimAndFire(nullptr, &point, nullptr, 0, 500, ScriptParams[4].i),
                    1639);
        return 0;
    }
    case 1640: {
        ReadParameters(5);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        // With -1 the weapon can't be known in advance, so ped stays null and the firing task is
        // chosen.
        const CPedEntity* ped = ScriptParams[0].i == -1 ? nullptr : CEntityPools::PedFromHandle(ScriptParams[0].i);
        const bool fireOrThrow =
            ped && (CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill()).flags &
                    kBlock16FireOrThrowFlag) != 0;
        // The throwing task takes no use of operand 4. The cast gives both branches the common
        // type CTask*, which the conditional expression needs.
        CTask* task = fireOrThrow ? static_cast<CTask*>(new CTaskSimpleAimAndThrow(nullptr, &point))
                                  : new CTaskSimpleAimAndFire(nullptr, &point, nullptr, 3, 5, ScriptParams[4].i);
        GivePedTask(ScriptParams[0].i, task, 1640);
        return 0;
    }
    case 1650:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexAttackVehicle(CEntityPools::VehicleFromHandle(ScriptParams[1].i), 0, 0, 0), 1650);
        return 0;
    case 1651: {
        ReadParameters(4);
        // The dive direction is flat and gets unit length: 3 and 4 become 0.6, 0.8 and 0.
        CVec3 direction(ScriptParams[1].f, ScriptParams[2].f, 0.0f);
        direction.MakeUnit();
        GivePedTask(ScriptParams[0].i, new CTaskComplexEvadeDive(nullptr, ScriptParams[3].i, direction, 1), 1651);
        return 0;
    }
    case 1654:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexShuffleSeats(CEntityPools::VehicleFromHandle(ScriptParams[1].i)), 1654);
        return 0;
    case 1655: {
        ReadParameters(4);
        CPedEntity* partner = CEntityPools::PedFromHandle(ScriptParams[1].i);
        const uint8_t acts = ScriptParams[3].i != 0 ? 255 : 4;
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexChatWithPartner("COMMAND_TASK_CHAT_WITH_CHAR", partner, ScriptParams[2].i != 0,
                                                    acts, 1, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)),
                    1655);
        return 0;
    }
    case 1663:
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetHeadlightOverride(ScriptParams[1].i);
        return 0;
    case 1664:
        ReadParameters(2);
        if (CScriptEffectEntry* attractor = Block16TaskAttractor(ScriptParams[0].i)) {
            attractor->restricted = 1;
            for (int32_t i = 0; i < 4; ++i) {
                // A model id of -1 marks a free place, and the first of these takes the ped type.
                if (attractor->modelIds[i] != -1)
                    continue;
                attractor->pedTypes[i] = static_cast<int16_t>(ScriptParams[1].i);
                // Any value but -1 takes the place out of the free ones, so the next call fills
                // the following place. Once the four places are full, a further call adds nothing.
                attractor->modelIds[i] = -2;
                break;
            }
        }
        return 0;
    case 1671:
        ReadParameters(1);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i); ped && ped->mind)
            ped->mind->ApplyDefaultTaskNow(true, true);
        return 0;
    case 1672: {
        ReadParameters(4);
        // Any non-zero operand becomes 1.
        const uint8_t a = ScriptParams[1].i != 0, b = ScriptParams[2].i != 0, c = ScriptParams[3].i != 0;
        if (ScriptParams[0].i == -1) {
            GivePedTask(-1, new CTaskSimpleSetMindFlags(a, b, c), 1672);
        } else if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            // Performed at once, so a local object is enough and nothing has to be deleted. The
            // branch above needs one made with new, as that one is handed to GivePedTask.
            CTaskSimpleSetMindFlags now(a, b, c);
            now.Perform(ped);
        }
        return 0;
    }
    case 1673:
        ReadParameters(3);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->PopDoor(CVehicleDamageState::DoorPartId(ScriptParams[1].i), ScriptParams[1].i, ScriptParams[2].i != 0);
        return 0;
    case 1674:
        ReadParameters(2);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->FixDoor(CVehicleDamageState::DoorPartId(ScriptParams[1].i), ScriptParams[1].i);
        return 0;
    case 1675:
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block16TaskOccupantsLeave(this, vehicle);
        return 0;
    case 1687:
        ReadParameters(3);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->PopPanel(CVehicleDamageState::PanelPartId(ScriptParams[1].i), ScriptParams[1].i,
                          ScriptParams[2].i != 0);
        return 0;
    case 1688:
        ReadParameters(2);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->FixPanel(CVehicleDamageState::PanelPartId(ScriptParams[1].i), ScriptParams[1].i);
        return 0;
    case 1689:
        ReadParameters(2);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->FixTyre(ScriptParams[1].i);
        return 0;
    default:
        return -1;
    }
}
