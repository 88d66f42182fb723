#include "Code/tasks/WaterTasks.h"

#include "Code/streaming/ModelIdTable.h"

#include <cmath>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SwimTasks.h"

namespace {

constexpr int32_t kSwimType = 1304;
constexpr int32_t kDrowningKind = 53;
constexpr int32_t kDrownAnim = 140;
constexpr int32_t kTreadAnim = 14;
constexpr float kWaterHoldBlend = 8.0f;

int32_t PedStatType(const CPedEntity* ped) { return ped->pedStats ? ped->pedStats->index : -1; }

bool WaterInVehicle(const CPedEntity* ped) { return ped->IsInVehicle(); }

void SetCollisionBit(CPedEntity* ped, bool on)
{
    if (on)
        ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
    else
        ped->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_USES_COLLISION);
}

} // namespace

// ---- In the water (268) ----

CTask* CTaskComplexInWater::MakeFirstChild(CPedEntity* ped)
{
    const int32_t stat = PedStatType(ped);
    if (ped->IsPlayerType() || stat == 38 || stat == 39)
        return new CTaskSimpleSwim(nullptr, nullptr);
    if (ped->admitsDrowning)
        return new CTaskComplexDying(kDrowningKind, 0, kDrownAnim, 0, 0, 0, 0, 4.0f, 0.0f);
    if (CPedSquad* squad = FindSquadOfPed(ped)) {
        CPedEntity* leader = squad->LeaderPed();
        if (leader && leader != ped && leader->playerData)
            return new CTaskSimpleSwim(nullptr, leader);
    }
    if (ped->creatorKind == PED_CREATOR_MISSION && ped->mind)
        if (CTask* go = ped->mind->FindTaskInPrimaryChains(900)) {
            const CVec3 target = static_cast<CTaskSimpleReachPoint*>(go)->target;
            return new CTaskSimpleSwim(&target, nullptr);
        }
    return new CTaskSimplePlayAnim(0, kTreadAnim, false, kWaterHoldBlend);
}

CTask* CTaskComplexInWater::MakeNextChild(CPedEntity* ped)
{
    if (!child || child->GetTypeId() != kSwimType)
        return nullptr;
    const auto* swim = static_cast<const CTaskSimpleSwim*>(child);
    if (!swim->ledgeEntity)
        return nullptr;
    ped->SetPedFlag(PED_FLAG_FALLING, true);
    const int8_t heightClass = swim->ledgePoint.z - ped->GetPosition().z < 1.4f ? 2 : 1;
    return new CTaskSimpleClimb(swim->ledgeEntity, swim->ledgePoint, swim->ledgeSurface, heightClass, false,
                                swim->ledgeHeading);
}

// ---- Waiting in place (274) ----

CTask* CTaskComplexWaitInPlace::MakeFirstChild(CPedEntity* ped)
{
    if (WaterInVehicle(ped) && ped->vehicle)
        return new CTaskSimpleDriveCar(ped->vehicle, nullptr, false);
    return new CTaskSimpleHoldStill(0, 1, 0, kWaterHoldBlend);
}

CTask* CTaskComplexWaitInPlace::MakeNextChild(CPedEntity* ped)
{
    const int32_t finished = child ? child->GetTypeId() : -1;
    if (finished == 709 || finished == 203)
        return MakeFirstChild(ped);
    return nullptr;
}

// ---- Escalator (1308) ----

// The two step models, as the level's model definitions named them.
bool CTaskSimpleStandOnEscalator::IsEscalatorStep(int32_t model)
{
    for (const CModelIdTable::Name name : {CModelIdTable::EscStep, CModelIdTable::EscStep8}) {
        const int32_t id = CModelIdTable::ids[name];
        if (CModelIdTable::IsSet(id) && id == model)
            return true;
    }
    return false;
}

bool CTaskSimpleStandOnEscalator::Perform(CPedEntity* ped)
{
    CTaskSimpleHoldStill::Perform(ped);
    CWorldEntity* step = ped->groundEntity;
    if (!step || !IsEscalatorStep(step->m_modelIndex))
        return true;
    if (step->IsPhysical()) {
        const CVec3& v = static_cast<const CPhysicalEntity*>(step)->moveSpeed;
        ped->desiredHeading = WrapAngleToPi(std::atan2(-v.x, v.y));
    }
    return false;
}

// ---- Waiting for the same area (1307, 278) ----

bool CTaskSimpleWaitForSameArea::InSameArea(const CPedEntity* ped) const
{
    return !CInteriorLinkMarkers::IsTransferring() && entity && entity->m_area == ped->m_area;
}

bool CTaskSimpleWaitForSameArea::Perform(CPedEntity* ped)
{
    if (!entity || InSameArea(ped))
        return true;
    if (WaterInVehicle(ped))
        return false;
    return CTaskSimpleHoldStill::Perform(ped);
}

bool CTaskSimpleFollowIntoArea::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent*)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    SetCollisionBit(ped, true);
    return true;
}

bool CTaskSimpleFollowIntoArea::Perform(CPedEntity* ped)
{
    if (!entity || InSameArea(ped)) {
        SetCollisionBit(ped, true);
        return true;
    }
    if (!WaterInVehicle(ped) && CTaskSimpleHoldStill::Perform(ped)) {
        SetCollisionBit(ped, true);
        return true;
    }
    if (!foundRunning && ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(GetTypeId())) {
        foundRunning = 1;
        SetCollisionBit(ped, false);
    }
    return false;
}
