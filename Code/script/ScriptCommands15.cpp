/*
 * Carries out script commands numbered from 1500 to 1593, with gaps. Most read their operands into
 * the shared ScriptParams array, turn entity handles into pointers and hand a new task to
 * GivePedTask under the command's own number. A smaller group answers the script instead, through
 * the compare flag or by writing ScriptParams back as results. A second read starts again at slot
 * 0, so whatever the first one delivered has to be used or saved before it. Numbers without a case
 * go on to RunScriptTableCommand, whose answer is returned as it is.
 */
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/script/ScriptTableCommands.h"
#include "Code/script/ScriptPedTasks.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointAimingTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TravelToPointTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kBlock15TaskPi = 3.1415927f;
// The two vehicle models the ped-in-vehicle test of 1538 looks for.
constexpr int32_t kBlock15TaskModelA = 438;
constexpr int32_t kBlock15TaskModelB = 420;

// The association of the named animation on the ped's clump, or null.
CAnimBlendAssociation* Block15TaskPedAnim(const CPedEntity* ped, const char* anim)
{
    const SgClump* clump = ped ? ped->GetClump() : nullptr;
    CAnimBlendAssociation* association = clump ? AnimClumpFindAssociationByName(clump, anim) : nullptr;
    // An association without a clip counts as not found, because the callers read clip->length
    // with no test of their own.
    return association && association->clip ? association : nullptr;
}

} // namespace

// Each numbered case returns 0 once its operands are taken, even when a handle led to no entity
// and nothing was changed.
int8_t CScriptThread::HandleOpcodeBlock15(int32_t op)
{
    switch (op) {
    case 1500: {
        ReadParameters(6);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        // Operands 4 and 5 change places: the script gives the float before the integer, the
        // constructor takes the integer first.
        GivePedTask(ScriptParams[0].i, new CTaskComplexSmartFleePoint(point, 1, ScriptParams[5].i, ScriptParams[4].f),
                    op);
        return 0;
    }
    case 1501: {
        ReadParameters(4);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        // Operand 2 arrives as an integer and is converted by value, so 30 becomes 30.0f. Reading
        // that slot through .f would reinterpret its bits instead.
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexSmartFleeEntity(target, 1, ScriptParams[3].i, 1000,
                                                    static_cast<float>(ScriptParams[2].i), 1.0f),
                    op);
        return 0;
    }
    case 1502: {
        ReadParameters(1);
        // Gives one of eight directions, 0 to 7.
        const auto direction = static_cast<uint8_t>(GameRandomBelow(8));
        GivePedTask(ScriptParams[0].i, new CTaskComplexRoamNormal(4, direction, true, CTaskComplexRoam::kNodeRadius),
                    op);
        return 0;
    }
    case 1506:
    case 1588: {
        // The short form 1506 delivers only slots 0 and 1. Slots 2 to 4 may then still hold values
        // of an earlier command, which is why the task gets zeros in their place.
        ReadParameters(op == 1506 ? 2 : 5);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        const bool options = op == 1588;
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexAttackPed(target, -1, options ? static_cast<uint32_t>(ScriptParams[2].i) : 0u,
                                              options ? ScriptParams[3].i : 0, options ? ScriptParams[4].i : 0, 1),
                    op);
        return 0;
    }
    case 1525: {
        ReadParameters(6);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        // The second and third arguments replace the special durations: -1 becomes 50000 and -2
        // becomes -1, in the same way as for the look-at command 1621.
        const int32_t limit = CScriptPedTasks::Duration(ScriptParams[5].i, 50000, -1);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexReachPointOrWarp(ScriptParams[4].i, point, 1, limit, 1, 0.5f, 3.0f, 2.0f), op);
        return 0;
    }
    case 1526:
    case 1527:
    case 1528:
    case 1529:
    case 1530:
    case 1531:
    case 1532:
    case 1533:
    case 1534:
    case 1535:
    case 1536:
    case 1537:
        // One helper serves all these numbers and tells them apart by op. Nothing is read
        // beforehand, so the operands are still waiting in the script when it starts.
        TestPedInAngledArea(op);
        return 0;
    case 1538: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // The vehicle pointer is followed only while the ped is really inside, so a ped on foot,
        // like a missing one, sets the compare flag to false.
        const CVehicleEntity* vehicle = ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
        UpdateCompareFlag(vehicle && (vehicle->m_modelIndex == kBlock15TaskModelA ||
                                      vehicle->m_modelIndex == kBlock15TaskModelB));
        return 0;
    }
    case 1539: {
        ReadParameters(6);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[5].i);
        GivePedTask(ScriptParams[0].i, new CTaskComplexTravelToPoint(ScriptParams[4].i, point, vehicle, -1, 0.5f),
                    op);
        return 0;
    }
    case 1540: {
        ReadParameters(2);
        // The angle comes back in radians and is turned into degrees, then shifted by a quarter
        // turn: pi gives 180 - 90 = 90, while 0 gives -90.
        float heading = HeadingOfXY(ScriptParams[0].f, ScriptParams[1].f) * 180.0f / kBlock15TaskPi - 90.0f;
        // Only negative angles need lifting, and -90 becomes 270 after one pass.
        while (heading < 0.0f)
            heading += 360.0f;
        ScriptParams[0].f = heading;
        WriteParameters(1);
        return 0;
    }
    case 1541:
        PlayNamedAnimTaskHelper(op);
        return 0;
    case 1553:
    case 1554:
    case 1555:
    case 1556:
    case 1562: {
        // The ped handle and the animation name come first for all five numbers. The ped is looked
        // up at once because 1554 and 1556 read a further operand into slot 0, over the handle.
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // Sixteen characters and a terminator; the zero fill keeps a shorter name terminated.
        char anim[17] = {};
        ReadTextLabel(anim, 16);
        CAnimBlendAssociation* association = Block15TaskPedAnim(ped, anim);
        if (op == 1553) {
            UpdateCompareFlag(association != nullptr);
        } else if (op == 1554) {
            // Read before the association is tested, so the script moves past this operand even
            // when the animation isn't there.
            ReadParameters(1);
            if (association) {
                association->flags = ScriptParams[0].i != 0 ? (association->flags | ANIM_ASSOC_PLAYING)
                                                            : (association->flags & ~ANIM_ASSOC_PLAYING);
            }
        } else if (op == 1556) {
            ReadParameters(1);
            // The operand is a fraction of the clip: 0.25 on a clip of length 2.0 sets the time to
            // 0.5.
            if (association)
                association->SetCurrentTime(ScriptParams[0].f * association->clip->length);
        } else {
            // Numbers 1555 and 1562 end up here, and 0 stands as the answer when the animation is
            // missing. A result is written in either case, so the script's variable never keeps an
            // old value.
            float value = 0.0f;
            if (association && op == 1562)
                value = association->clip->length * 1000.0f;
            else if (association && association->clip->length > 0.0f)
                value = association->currentTime / association->clip->length;
            ScriptParams[0].f = value;
            WriteParameters(1);
        }
        return 0;
    }
    case 1561: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            // Sets or clears the one collision bit and leaves the other flags as they were.
            ped->m_flags = ScriptParams[1].i != 0 ? (ped->m_flags | ENTITY_FLAG_USES_COLLISION)
                                                  : (ped->m_flags & ~ENTITY_FLAG_USES_COLLISION);
        }
        return 0;
    }
    case 1570: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        GivePedTask(ScriptParams[0].i, new CTaskComplexGetOutOfCar(vehicle, 0, 0, false, false), op);
        return 0;
    }
    case 1587:
        ReadParameters(1);
        // The first argument is the delay before getting out; with 0 the ped starts at once, like
        // the driver in command 1675.
        GivePedTask(ScriptParams[0].i, new CTaskComplexLeaveAnyCar(0, true, false), op);
        return 0;
    case 1589: {
        ReadParameters(3);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        // Aims at a ped and leaves the point null; command 1639 uses the same task with the point
        // given and the ped null.
        GivePedTask(ScriptParams[0].i, new CTaskSimpleAimAndFire(target, nullptr, nullptr, 0, 1, ScriptParams[2].i),
                    op);
        return 0;
    }
    case 1591: {
        ReadParameters(8);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[7].i);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexReachPointShooting(ScriptParams[4].i, point, target, 0.0f, 0.0f, 0.0f,
                                                       ScriptParams[5].f, ScriptParams[6].f),
                    op);
        return 0;
    }
    case 1592: {
        ReadParameters(2);
        CTask* task = new CTaskSimpleSetStayInPlace(ScriptParams[1].i != 0 ? 1 : 0);
        // With -1 there is no ped to act on now, so the task itself goes to GivePedTask and must
        // not be deleted here.
        if (ScriptParams[0].i == -1) {
            GivePedTask(-1, task, op);
        } else if (task) {
            // Not handed on: the flag is set at once.
            if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
                static_cast<CTaskSimpleSetStayInPlace*>(task)->Perform(ped);
            // GivePedTask never received this task, so it still belongs to this case. A handle
            // without a ped comes here too, with nothing set.
            delete task;
        }
        return 0;
    }
    case 1593: {
        ReadParameters(2);
        CWorldEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        GivePedTask(ScriptParams[0].i, new CTaskComplexFaceTarget(target, 0.5f, 0.2f), op);
        return 0;
    }
    default:
        // Task sequences, ped groups, attractors, decision tables, car recordings and statistics.
        return RunScriptTableCommand(*this, op);
    }
}
