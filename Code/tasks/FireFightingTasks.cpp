#include "Code/tasks/FireFightingTasks.h"

#include "Code/gameplay/FireRegistry.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kRunMode = 6;
constexpr float kSlowDown = 2.0f;
constexpr int32_t kHoldStillType = 203;
constexpr int32_t kReachType = 903;
constexpr int32_t kAimType = 1020;
constexpr int32_t kExtinguisher = 42;   // "EXTINGUISHER"
constexpr float kSprayRadius = 1.5f;
constexpr int32_t kSprayPattern = 5;
constexpr int32_t kStandBesideMs = 2000;
constexpr float kHoldBlend = 8.0f;
constexpr float kOnFootReachSq = 10.0f * 10.0f;
constexpr float kOnFootRadius = 2.0f;
constexpr int32_t kOnFootPattern = 4;

} // namespace

CFireInstance* CTaskComplexExtinguishFires::NearestFire(const CPedEntity* ped)
{
    CFireInstance* fire = CFireRegistry::ClosestActiveFire(ped->GetPosition(), false, false);
    if (!fire || (fire->position - ped->GetPosition()).Length() > kReach)
        return nullptr;
    return fire;
}

CTask* CTaskComplexExtinguishFires::MakeFirstChild(CPedEntity* ped)
{
    targetFire = NearestFire(ped);
    if (!targetFire)
        return nullptr;
    return new CTaskComplexReachPointAndWait(kRunMode, targetFire->position, false, false, kSprayRadius, kSlowDown);
}

CTask* CTaskComplexExtinguishFires::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == kHoldStillType || type == kAimType) {
        if (targetFire && NearestFire(ped) == targetFire) {
            targetFire->PutOut();
            targetFire = nullptr;
        }
        return MakeFirstChild(ped);
    }
    if (type != kReachType)
        return nullptr;
    if (!targetFire || NearestFire(ped) != targetFire)
        return MakeFirstChild(ped);
    if (ped->CurrentWeaponType() == kExtinguisher)
        return new CTaskSimpleAimAndFire(nullptr, &targetFire->position, nullptr, kSprayPattern, 1, -1);
    return new CTaskSimpleHoldStill(kStandBesideMs, 0, 0, kHoldBlend);
}

CTask* CTaskComplexExtinguishFires::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == kAimType) {
        if (NearestFire(ped) != targetFire && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return MakeFirstChild(ped);
        return child;
    }
    if (type == kReachType) {
        CFireInstance* fire = NearestFire(ped);
        if (!fire)
            return nullptr;
        if (fire != targetFire) {
            targetFire = fire;
            static_cast<CTaskComplexReachPointAndWait*>(child)->SetTarget(fire->position, kSprayRadius, kSlowDown);
        }
    }
    return child;
}

void CTaskComplexExtinguishFireOnFoot::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kTypeId))
        return;
    CTaskSaveRecord::WriteVec3(firePosition);
}

CTask* CTaskComplexExtinguishFireOnFoot::MakeFirstChild(CPedEntity* ped)
{
    CFireInstance* fire = CFireRegistry::ClosestActiveFire(ped->GetPosition(), true, false);
    if (!fire || (fire->position - ped->GetPosition()).LengthSquared() >= kOnFootReachSq)
        return nullptr;
    firePosition = fire->position;
    return new CTaskComplexReachPointAndWait(kRunMode, firePosition, false, false, kOnFootRadius, kSlowDown);
}

CTask* CTaskComplexExtinguishFireOnFoot::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == kAimType)
        return MakeFirstChild(ped);
    if (type == kReachType)
        return new CTaskSimpleAimAndFire(nullptr, &firePosition, nullptr, kOnFootPattern, 1, -1);
    return nullptr;
}
