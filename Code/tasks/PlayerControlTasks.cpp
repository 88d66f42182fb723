#include "Code/tasks/PlayerControlTasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"

namespace {

constexpr int32_t kFightType = 1016;
constexpr int32_t kLeapType = 211;
constexpr int32_t kPhoneType = 1600;
constexpr int32_t kCrouchType = 415;
constexpr uint32_t kAimFreeFlag = 0x2;    // aim record flag bit 1: moves as on foot
constexpr uint32_t kAimStillFlag = 0x4;   // aim record flag bit 2: no movement while aiming
constexpr float kMaxRatioStep = 0.07f;
constexpr float kClimbHeadingWindow = 0.75f;

CTaskSimpleFight* FightTask(CPedEntity* ped)
{
    CTask* t = ped->mind ? ped->mind->taskManager.GetSecondary(0) : nullptr;
    return t && t->GetTypeId() == kFightType ? static_cast<CTaskSimpleFight*>(t) : nullptr;
}

float ApproachBy(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

bool RunAndSprintShareAnim(int32_t group)
{
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(group);
    if (!def || !def->names || def->animCount < 3)
        return false;
    return std::strcmp(def->names[1], def->names[2]) == 0;
}

bool CarryAnimPlaying(const CPedEntity* ped)
{
    const CTaskSimpleHoldEntity* carry = ped->mind ? ped->mind->Task307To309(false) : nullptr;
    SgClump* clump = carry ? ped->GetClump() : nullptr;
    return clump && carry->animId >= 0 && AnimClumpGetAssociation(clump, carry->animId);
}

bool JumpBlockedByView()
{
    switch (CGameCamera::GetActiveMode()) {
    case 7: case 8: case 34: case 45: case 46: case 51:
        return true;
    default:
        return false;
    }
}

}   // namespace

CTaskSimplePlayerControl::CTaskSimplePlayerControl()
    : idleBlock(CAnimLibrary::GetBlockIndex("playidles")), lastFrame(CFrameClock::frameCounter)
{
}

float CTaskSimplePlayerControl::MoveMagnitude(int32_t x, int32_t y, bool capped)
{
    const float m = std::sqrt(static_cast<float>(x * x + y * y)) / 60.0f;
    return capped ? std::min(m, 1.0f) : m;
}

float CTaskSimplePlayerControl::StepMoveRatio(float ratio, float target, float timeStep, bool allowed)
{
    return allowed ? ApproachBy(ratio, target, kMaxRatioStep * timeStep) : 0.0f;
}

float CTaskSimplePlayerControl::StickHeading(int32_t x, int32_t y, float cameraHeading)
{
    return WrapAngleRadians(DirectionAngleRadians(0.0f, 0.0f, static_cast<float>(-x), static_cast<float>(y)) -
                            cameraHeading);
}

int32_t CTaskSimplePlayerControl::PickIdle(int32_t lastIndex)
{
    int32_t index;
    do
        index = GameRandomBelow(4);
    while (index == lastIndex);
    return index;
}

int32_t CTaskSimplePlayerControl::StanceStepCommand(float side, float forward)
{
    if (forward != 0.0f && std::fabs(forward) > std::fabs(side))
        return forward < 0.0f ? 3 : 5;
    if (side != 0.0f)
        return side > 0.0f ? 6 : 4;
    return 0;
}

bool CTaskSimplePlayerControl::Perform(CPedEntity* ped)
{
    if (ped->GetControlPad()) {
        bool moving = ped->requestedMoveState > 3;
        CTaskSimpleFight* fight = FightTask(ped);
        if (ped->CurrentWeaponType() == 9 && fight && fight->move == 4)
            moving = true;
        ped->RequestMoveState(1);
        CTask* gun = ped->mind ? ped->mind->UseGunTask() : nullptr;
        if (ped->HasPedFlag(PED_FLAG_CROUCHING))
            MoveCrouched(ped);
        else if (fight && !moving)
            MoveInFightStance(ped);
        else if (!gun || !static_cast<CTaskSimpleUseGun*>(gun)->weaponData ||
                 (static_cast<CTaskSimpleUseGun*>(gun)->weaponData->flags & kAimFreeFlag))
            MoveOnFoot(ped, false);
        else
            MoveWhileAiming(ped);
        HandleWeapon(ped);
    }
    lastFrame = CFrameClock::frameCounter;
    return false;
}

void CTaskSimplePlayerControl::MoveOnFoot(CPedEntity* ped, bool noCrouchOrJump)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    if (!pad || !data)
        return;
    data->fightMoveX = 0.0f;
    const int32_t x = pad->GetPedMoveX();
    const int32_t y = pad->GetPedMoveY();
    const bool attached = ped->attachedTo != nullptr;
    float m = attached ? 0.0f : MoveMagnitude(x, y, pad->currentState.Button[17] != 0);
    bool allowed = true;
    if (m > 0.0f) {
        const float heading = StickHeading(x, y, CGameCamera::viewHeading);
        ped->desiredHeading = heading;
        allowed = CTwoPlayerGame::CanPlayerMoveInDirection(ped, -std::sin(heading), std::cos(heading), 0.0f);
        if (!allowed)
            m = 0.0f;
    }
    data->moveInputMagnitude = StepMoveRatio(data->moveInputMagnitude, m, CFrameClock::timeStep, allowed);

    auto* player = dynamic_cast<CPlayerPedEntity*>(ped);
    const bool heavyWeapon = (CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill()).flags & 0x200) != 0;
    const bool onMovingEntity = ped->groundEntity && (ped->groundEntity->GetStatus() & 0xc) == 4;
    if (!heavyWeapon && !onMovingEntity && !CarryAnimPlaying(ped)) {
        if (data->sprintBlocked || CSurfaceTable::ms_table.GetFlagBit28(ped->m_spareByte) != 0 ||
            RunAndSprintShareAnim(ped->animGroup)) {
            if (pad->IsSprintPressed(0))
                ped->RequestMoveState(6);
        } else if (player && player->GetSprintMultiplier(0) >= 1.0f) {
            ped->RequestMoveState(7);
        }
    }
    if (player)
        player->UpdateMoveAnims();

    if (noCrouchOrJump)
        return;
    if (CTaskSimpleCrouch::IsAllowedForWeapon(ped) && pad->IsCrouchPressed() && ped->mind)
        ped->mind->StartCrouching(0);
    CPedTaskManager& tasks = ped->mind->taskManager;
    const bool jumpBlocked = ped->HasPedFlag(9) ||
                             (CWeaponData::Get(ped->CurrentWeaponType(), 1).flags & 0x200) != 0 || attached;
    if (!jumpBlocked && pad->IsJumpPressed() && !JumpBlockedByView()) {
        CPlayerPedEntity::DropLockOn(ped);
        CTask* active = tasks.CurrentPrimary();
        if (!active || active->GetTypeId() != kLeapType)
            tasks.AssignPrimary(new CTaskComplexLeap(0), 3);
    }
    CTask* phone = tasks.GetPrimary(3);
    if (pad->IsSprintPressed(0) && !(phone && phone->GetTypeId() == kPhoneType)) {
        ledgeEntity = CTaskSimpleClimb::FindClimbableEntity(ped, ledgePoint, ledgeHeading, ledgeSurface, false);
        if (ledgeEntity && std::fabs(WrapAngleRadians(ped->heading - ledgeHeading)) < kClimbHeadingWindow)
            tasks.AssignPrimary(new CTaskComplexLeap(0), 3);
    }
    UpdateIdles(ped);
}

void CTaskSimplePlayerControl::MoveCrouched(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    CTask* slot = ped->mind ? ped->mind->taskManager.GetSecondary(1) : nullptr;
    if (!pad || !data || !slot || slot->GetTypeId() != kCrouchType)
        return;
    auto* crouch = static_cast<CTaskSimpleCrouch*>(slot);
    float x = static_cast<float>(pad->GetPedMoveX()) / 128.0f;
    float y = static_cast<float>(pad->GetPedMoveY()) / 128.0f;
    const bool attached = ped->attachedTo != nullptr;
    float d = attached ? 0.0f : std::min(1.0f, std::sqrt(x * x + y * y));
    if (crouch->finishing)
        return;
    const bool sprint = pad->IsSprintPressed(0);
    if (pad->IsCrouchPressed() || pad->IsJumpPressed() || !CTaskSimpleCrouch::IsAllowedForWeapon(ped)) {
        ped->mind->StopCrouching();
        auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask());
        SgClump* clump = ped->GetClump();
        if (gun && gun->weaponData && !(gun->weaponData->flags & kAimFreeFlag)) {
            if (d > 0.5f && clump) {
                if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, 0, 50, 4.0f))
                    a->flags |= 0x1;
                data->moveInputMagnitude = 1.0f;
                gun->SetMoveVector(1.0f, 0.0f);
            }
        } else if (d > 0.5f && clump) {
            if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, ped->animGroup, sprint ? 1 : 0, 4.0f))
                a->flags |= 0x1;
            data->moveInputMagnitude = 1.5f;
            ped->currentMoveState = sprint ? 6 : 4;
            ped->RequestMoveState(sprint ? 6 : 4);
        }
        return;
    }
    const bool aiming = CGameCamera::IsPlayerAimingView();
    if ((!ped->target && !aiming && !sprint) || ped->CurrentWeapon().IsMelee()) {
        if (d > 0.0f) {
            const float heading = StickHeading(pad->GetPedMoveX(), pad->GetPedMoveY(), CGameCamera::viewHeading);
            if (CTwoPlayerGame::CanPlayerMoveInDirection(ped, -std::sin(heading), std::cos(heading), 0.0f))
                ped->desiredHeading = heading;
            else
                d = 0.0f;
        }
        data->moveInputMagnitude = d;
        crouch->SetMoveInput(0.0f, -d);
        return;
    }
    if (CTwoPlayerGame::IsActive())
        ToPedFrame(ped, x, y);
    crouch->SetMoveInput(x, y);
    data->moveInputMagnitude = 0.0f;
}

void CTaskSimplePlayerControl::MoveWhileAiming(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    auto* gun = ped->mind ? static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask()) : nullptr;
    if (!pad || !gun || !gun->weaponData)
        return;
    float x = 0.0f;
    float y = 0.0f;
    if (!(gun->weaponData->flags & kAimStillFlag) || CTwoPlayerGame::IsActive()) {
        x = static_cast<float>(pad->GetPedMoveX()) / 128.0f;
        y = static_cast<float>(pad->GetPedMoveY()) / 128.0f;
    }
    if (CTwoPlayerGame::IsActive()) {
        if (ped->target) {
            ToPedFrame(ped, x, y);
        } else if (x != 0.0f || y != 0.0f) {
            ped->desiredHeading = StickHeading(pad->GetPedMoveX(), pad->GetPedMoveY(), CGameCamera::viewHeading);
            y = -std::sqrt(x * x + y * y);
            x = 0.0f;
        }
    }
    const float length = std::sqrt(x * x + y * y);
    if (length > 1.0f) {
        x /= length;
        y /= length;
    }
    gun->SetMoveVector(x, y);
    if (pad->IsCrouchPressed() && CTaskSimpleCrouch::IsAllowedForWeapon(ped))
        ped->mind->StartCrouching(0);
}

void CTaskSimplePlayerControl::ToPedFrame(CPedEntity* ped, float& x, float& y)
{
    const float o = std::sqrt(x * x + y * y);
    if (o <= 0.0f)
        return;
    const float heading = WrapAngleRadians(DirectionAngleRadians(0.0f, 0.0f, -x, y) - CGameCamera::viewHeading);
    CVec3 dir(-std::sin(heading), std::cos(heading), 0.0f);
    if (!CTwoPlayerGame::CanPlayerMoveInDirection(ped, dir.x, dir.y, 0.0f))
        dir = CVec3(0.0f, 0.0f, 0.0f);
    const float h = ped->heading;
    const CVec3 forward(-std::sin(h), std::cos(h), 0.0f);
    const CVec3 right(std::cos(h), std::sin(h), 0.0f);
    x = o * (right.x * dir.x + right.y * dir.y);
    y = -o * (forward.x * dir.x + forward.y * dir.y);
    if (ped->target) {
        const CVec3 to = ped->target->GetPosition() - ped->GetPosition();
        ped->desiredHeading = std::atan2(-to.x, to.y);
    }
}

void CTaskSimplePlayerControl::MoveInFightStance(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    CTaskSimpleFight* fight = FightTask(ped);
    if (!pad || !data || !fight)
        return;
    float l = static_cast<float>(pad->GetPedMoveX()) / 128.0f;
    float m = static_cast<float>(pad->GetPedMoveY()) / 128.0f;
    const float step = kMaxRatioStep * CFrameClock::timeStep;
    CWorldEntity* target = ped->target;
    if (target) {
        data->fightMoveY = ApproachBy(data->fightMoveY, m, step);
        data->fightMoveX = ApproachBy(data->fightMoveX, l, step);
        const CVec3 d = target->GetPosition() - ped->GetPosition();
        const bool sprint = pad->IsSprintPressed(0);
        if ((d.x * d.x + d.y * d.y + d.z * d.z > 16.0f && fight->lastCommand <= 10) || sprint) {
            const int32_t command = sprint ? 17 : m < -0.5f ? 16 : pad->IsBlockPressed() ? 0 : 15;
            if (command)
                fight->SetCommand(target, command);
            return;
        }
    } else {
        const float u = std::min(1.0f, std::sqrt(l * l + m * m));
        if (u == 0.0f) {
            data->fightMoveX = data->fightMoveY = 0.0f;
        } else if (m <= 0.0f) {
            data->fightMoveY = ApproachBy(data->fightMoveY, -u, step);
            data->fightMoveX = 0.0f;
            ped->desiredHeading = StickHeading(pad->GetPedMoveX(), pad->GetPedMoveY(), CGameCamera::viewHeading);
        }
        if (m <= 0.0f && fight->lastCommand <= 10)
            standTime += static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
        else
            standTime = 0;
        if (pad->IsSprintPressed(0) || m > 0.0f || standTime >= 2000) {
            int32_t command = u > 0.5f ? 16 : 15;
            if (CTaskSimpleCrouch::IsAllowedForWeapon(ped) && pad->IsCrouchPressed() && ped->mind) {
                ped->mind->StartCrouching(0);
                command = 18;
            }
            fight->SetCommand(nullptr, command);
            return;
        }
    }
    if (const int32_t command = StanceStepCommand(data->fightMoveX, data->fightMoveY))
        fight->SetCommand(target, command);
}

void CTaskSimplePlayerControl::UpdateIdles(CPedEntity* ped)
{
    if (CTwoPlayerGame::IsActive())
        return;
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    if (!pad || !data)
        return;
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
    const bool group = ped->animGroup >= 54 && ped->animGroup <= 56;
    if (CGameCamera::cinematic || ped->HasPedFlag(PED_FLAG_CROUCHING) || pad->disableFlags || ped->requestedMoveState > 1 || !group ||
        (ped->mind && ped->mind->Task307To309(false)))
        data->idleTimer = now;
    const int32_t idleTime = now - data->idleTimer;
    if (idleBlock < 0)
        return;
    const int32_t resource = kIdleResourceBase + idleBlock;
    SgClump* clump = ped->GetClump();
    if (idleTime <= 10000) {
        if (CResourceStreamer::IsLoadedAndListed(resource)) {
            CResourceStreamer::ReleaseGameHold(resource);
            for (int32_t i = 0; i < 4 && clump; ++i)
                if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, kIdleAnimFirst + i))
                    if (a->flags & kIdleAnimFlag)
                        a->blendDelta = -8.0f;
        }
        lastIdleStart = 0;
        return;
    }
    CResourceStreamer::RequestResource(resource, RESFLAG_GAME_HOLD);
    if (!CResourceStreamer::IsLoadedAndListed(resource) || !clump)
        return;
    for (int32_t i = 0; i < 4; ++i)
        if (AnimClumpGetAssociation(clump, kIdleAnimFirst + i))
            return;
    if (idleTime - lastIdleStart <= 20000)
        return;
    const int32_t index = PickIdle(lastIdleIndex);
    if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, kIdleAnimGroup, kIdleAnimFirst + index, 8.0f))
        a->flags |= kIdleAnimFlag;
    lastIdleStart = idleTime;
    lastIdleIndex = index;
    if (CStatTracker::GetValue(303) != 0.0f && CFrameClock::gameTimeMs > 1200000)
        ped->Speak(336, 0, 0, 0, 0, 0, 0.2f);
}

bool CTaskSimplePlayerControl::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (ped->playerData)
            ped->playerData->moveInputMagnitude = 0.0f;
        if (SgClump* clump = ped->GetClump())
            AnimClumpBlendAnimation(clump, ped->animGroup, 3, 1000.0f);
    } else if (CTask* weapon = ped->mind ? ped->mind->taskManager.GetSecondary(0) : nullptr) {
        if (event && event->PriorityLevel() < 61)
            return false;
        if (event && event->TypeId() == 9) {
            if (weapon->GetTypeId() == 1018 || static_cast<const CEventHurt*>(event)->KnockDown())
                weapon->RequestAbort(ped, ABORT_URGENCY_URGENT, event);
        } else if (!weapon->RequestAbort(ped, ABORT_URGENCY_URGENT, event)) {
            return false;
        }
    }
    if (event && (event->TypeId() == 9 || event->TypeId() == 66) &&
        (ped->target || CGameCamera::IsPlayerAimingView() || CGameCamera::IsWeaponViewFirstPerson())) {
        bool keep = false;
        if (event->TypeId() == 9) {
            const auto* hurt = static_cast<const CEventHurt*>(event);
            const bool noHit = ped->attachedTo ||
                               ((hurt->weaponType < 48 || hurt->weaponType == 52) && !hurt->KnockDown());
            keep = !hurt->source || noHit;
        }
        if (!keep)
            CPlayerPedEntity::DropLockOn(ped);
    }
    return true;
}
