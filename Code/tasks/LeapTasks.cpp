/*
 * Carries out a jump as a chain of steps: a take-off, then a flight with landing, a climb or a
 * wall hit. CTaskComplexLeap chooses the next step from what the finished child left in its
 * fields, and BuildChild reads that same child again, so it must still be in place then. The
 * take-off spans several Perform calls: one starts the launch anim, later ones wait, and the first
 * one after the anim's finish callback looks for a ledge, tests the head room and pushes the ped
 * up. The falling and landing flags set on the way are cleared when a flight or wall hit ends, or
 * on an abort.
 */
#include "Code/tasks/LeapTasks.h"

#include <cmath>
#include <initializer_list>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/WallTasks.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

constexpr int32_t kWalkAnim = 0;          // "Walk_civi"
constexpr int32_t kRunAnim = 1;           // "run_civi"
constexpr int32_t kSprintAnim = 2;        // "sprint_panic"
constexpr int32_t kJumpLaunch = 116;      // "JUMP_launch"
constexpr int32_t kJumpLaunchR = 117;     // "JUMP_launch_R"
constexpr int32_t kJumpGlide = 118;       // "JUMP_glide"
constexpr int32_t kClimbJump = 128;       // "CLIMB_jump"
constexpr int32_t kLaunchType = 210;
constexpr int32_t kInAirAndLandType = 240;
constexpr int32_t kClimbType = 254;
constexpr int32_t kRunIntoWallType = 500;
constexpr int32_t kJetpackType = 1302;
// Tested against the ped's m_flags; a ped with this bit set skips the whole head room test and so
// always counts as unblocked.
constexpr int32_t kHeadRoomSkipFlag = 0x10;
constexpr int32_t kSuperJumpCheat = 68;
// Height in world units from the ped's position to the ledge; it splits the two height classes
// handed to the climb task.
constexpr float kPullUpHeight = 1.4f;
constexpr int32_t kLeftFoot = 43;
constexpr int32_t kRightFoot = 53;

// Gives 0 for an anim without a clip, which the caller must test before dividing by it.
float ClipLength(const CAnimBlendAssociation* a) { return a->clip ? a->clip->length : 0.0f; }

// Tells BuildChild whether a ledge point has to be transformed before its height can be compared
// with the ped's. For other entity types the point is used as a world position.
bool UsesEntityFrame(const CWorldEntity* e)
{
    const uint8_t t = e->GetType();
    return t == ENTITY_TYPE_VEHICLE || t == ENTITY_TYPE_PED || t == ENTITY_TYPE_OBJECT;
}

// Writes into the shape's own data, so a changed radius stays until the next call sets it back.
void SetSphereRadii(CCollisionShape* shape, float radius)
{
    if (!shape || !shape->data)
        return;
    for (int32_t i = 0; i < shape->data->numSpheres; ++i)
        shape->data->spheres[i].radius = radius;
}

} // namespace

// ---- Take-off (210) ----

CTaskSimpleJumpLaunch::~CTaskSimpleJumpLaunch()
{
    // The anim can outlive this task, so its callback must stop pointing here before the memory
    // goes. The ledge reference is given back for the same reason: it was registered by the
    // address of the member.
    ForgetLaunchAnim();
    if (ledgeEntity)
        ledgeEntity->UntrackPointer(&ledgeEntity);
}

CTask* CTaskSimpleJumpLaunch::Duplicate() const
{
    // Only the settings are copied. The copy has no ledge and no launch anim, so it begins with
    // its own take-off.
    auto* copy = new CTaskSimpleJumpLaunch(forced);
    if (copy)
        copy->highJump = highJump;
    return copy;
}

void CTaskSimpleJumpLaunch::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, kLaunchType))
        CTaskSaveRecord::WriteU8(forced ? 1 : 0);
}

// A launch anim taken over from an earlier jump keeps the callback that jump gave it.
void CTaskSimpleJumpLaunch::ForgetLaunchAnim()
{
    if (launchAnim && launchAnim->callbackData == this)
        launchAnim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    launchAnim = nullptr;
}

// Runs when the launch anim ends. It only notes the fact; the push itself waits for the next
// Perform, which has the ped at hand. Clearing launchAnim keeps the destructor and an abort from
// touching a finished anim.
void CTaskSimpleJumpLaunch::OnLaunchAnimFinished(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleJumpLaunch*>(task);
    t->launched = true;
    t->launchAnim = nullptr;
}

// On success it leaves launchAnim set with a callback to this task, and Perform waits on that. On
// a refusal Perform ends the task with started still false, which CTaskComplexLeap reads as no
// jump.
bool CTaskSimpleJumpLaunch::StartLaunch(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return false;
    CAnimBlendAssociation* playing = AnimClumpGetAssociation(clump, kJumpLaunch);
    if (!playing)
        playing = AnimClumpGetAssociation(clump, kJumpLaunchR);
    if (playing) {
        // The anim belongs to an earlier jump. It is remembered but gets no callback from here, so
        // ForgetLaunchAnim will leave the other task's callback alone.
        launchAnim = playing;
        return false;
    }

    const CPlacementMatrix& m = ped->GetFullMatrix();
    const bool slopeRule = CSurfaceTable::ms_table.GetFlagBit18(ped->m_spareByte) != 0;
    // A negative dot product means the ped faces up the slope. On surfaces with the flag that
    // alone refuses the jump; on others only player types are tested, against the two-player limit
    // on movement.
    if ((slopeRule && CVec3::Dot(m.forward, ped->groundNormal) < 0.0f) ||
        (!slopeRule && ped->IsPlayerType() &&
         !CTwoPlayerGame::CanPlayerMoveInDirection(ped, m.forward.x, m.forward.y, m.forward.z, 5.0f))) {
        ped->SetPedFlag(PED_FLAG_ALIGN_TO_GROUND, true);
        return false;
    }

    // The foot the gait is on decides which launch anim plays.
    int32_t launch = kJumpLaunch;
    // The order matters: the first gait blended above 0.3 wins, so a sprint beats a run that is
    // still fading out. With none above it the plain launch anim stays chosen.
    for (const int32_t gaitId : {kSprintAnim, kRunAnim, kWalkAnim}) {
        const CAnimBlendAssociation* gait = AnimClumpGetAssociation(clump, gaitId);
        if (!gait || !(gait->blendAmount > 0.3f))
            continue;
        const float length = ClipLength(gait);
        // The offset shifts the cycle so that one comparison with 0.5 picks the foot. At 0.1 s
        // into a 0.5 s clip the phase is 0.2 + 0.367 = 0.567, giving the R anim; at 0.4 s it is
        // 1.167, wrapped to 0.167, giving the plain one.
        float phase = (length > 0.0f ? gait->currentTime / length : 0.0f) + 0.367f;
        if (phase > 1.0f)
            phase -= 1.0f;
        launch = phase < 0.5f ? kJumpLaunch : kJumpLaunchR;
        break;
    }
    launchAnim = AnimClumpBlendAnimation(clump, 0, launch, 8.0f);
    if (!launchAnim)
        return false;
    if (ped->playerData)
        launchAnim->speed = CStatTracker::GetAbilityModifier(2);
    launchAnim->SetFinishCallback(OnLaunchAnimFinished, this);
    // Stops any turn still in progress, so the ped leaves the ground in the direction it faces
    // now.
    ped->desiredHeading = ped->heading;
    return true;
}

// Fills two separate results: ceiling only takes away the forward motion and changes the anim,
// while blocked cancels the push altogether. Perform calls it only when no ledge was found, so a
// ped about to climb has both false.
void CTaskSimpleJumpLaunch::CheckHeadRoom(CPedEntity* ped)
{
    if ((ped->m_flags & kHeadRoomSkipFlag) || (ped->mind && ped->mind->responder.CurrentEventType() == 93))
        return;
    CCollisionShape* shape = ped->GetCollisionShape();
    CPlacementMatrix& m = ped->GetFullMatrix();
    float top = 0.0f;
    if (shape && shape->data && shape->data->numSpheres > 0) {
        top = shape->data->spheres[0].centre.z;
        for (int32_t i = 1; i < shape->data->numSpheres; ++i)
            top = std::fmax(top, shape->data->spheres[i].centre.z);
    }
    // The probe sits a quarter unit in front of the ped and a quarter unit above its highest
    // sphere centre, where the head will be just after take-off.
    const CVec3 head = m.position + m.forward * 0.25f + CVec3(0.0f, 0.0f, top + 0.25f);
    ceiling = CWorldGrid::FindSphereContact(ped, true, true, false, true, false, false, head.x, head.y, head.z, 0.25f) !=
              nullptr;

    // The ped's own collision test, with slimmer spheres, 0.75 higher.
    const CVec3 kept = m.position;
    // The matrix is the ped's own, moved only for the probe. Position and radii must both be put
    // back before returning, or the ped would stay 0.75 higher with thin spheres.
    m.position = kept + m.up * 0.75f;
    SetSphereRadii(shape, 0.3f);
    if (ped->ProbeCollisions(false))
        blocked = true;
    m.position = kept;
    SetSphereRadii(shape, 0.35f);
}

void CTaskSimpleJumpLaunch::LeaveBloodyFootprints(CPedEntity* ped) const
{
    if (!ped->HasPedFlag(PED_FLAG_BLOODY_FEET) || !CContentOptions::AllowsBlood())
        return;
    const CPlacementMatrix& m = ped->GetFullMatrix();
    for (const int32_t bone : {kLeftFoot, kRightFoot}) {
        CVec3 foot;
        ped->BoneWorldPosition(foot, bone, false);
        foot += m.forward * 0.2f;
        foot.z -= 0.1f;
        CShadowStore::AddPersistentDecal(1, CShadowStore::textures[CShadowStore::TEX_PED], foot, 255, 255, 0, 0, 3000,
                                         m.forward.x * 0.26f, m.forward.y * 0.26f, m.right.x * 0.14f,
                                         m.right.y * 0.14f, 4.0f, 1.0f);
    }
    // Each launch uses up 40 of the countdown. From 100 it goes to 60, then 20, and the third
    // launch still leaves prints but then sets 0 and clears the flag.
    if (ped->bloodyFootprintCountdown <= 40) {
        ped->bloodyFootprintCountdown = 0;
        ped->SetPedFlag(PED_FLAG_BLOODY_FEET, false);
    } else {
        ped->bloodyFootprintCountdown -= 40;
    }
}

// Lift goes in as an impulse, while the forward speed is written straight into moveSpeed. With a
// ledge found, neither the horizontal speed nor the anim is touched, as the climb is to follow.
void CTaskSimpleJumpLaunch::Launch(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    const CAnimBlendAssociation* sprint = clump ? AnimClumpGetAssociation(clump, kSprintAnim) : nullptr;
    const CAnimBlendAssociation* run = clump ? AnimClumpGetAssociation(clump, kRunAnim) : nullptr;
    float forwardSpeed = 0.1f;
    // A sprint anim counts even at a low blend and hides the run: a sprint blended at 0.5 gives
    // 0.17 + 0.025 = 0.195, a full run 0.17, and neither of them 0.1.
    if (sprint)
        forwardSpeed = 0.17f + 0.05f * sprint->blendAmount;
    else if (run)
        forwardSpeed = 0.1f + 0.07f * run->blendAmount;
    float lift = ped->IsPlayerType() || highJump ? 8.5f : 4.5f;
    if (ped->playerData) {
        const float ability = CStatTracker::GetAbilityModifier(2);
        forwardSpeed *= ability;
        lift *= ability;
    }
    if (CCheatCodes::flags[kSuperJumpCheat] && ped->IsPlayerType())
        lift *= 10.0f;
    ped->ApplyMoveImpulse(CVec3(0.0f, 0.0f, lift));

    if (ceiling) {
        ped->moveSpeed.x = 0.0f;
        ped->moveSpeed.y = 0.0f;
    } else if (!ledgeEntity) {
        CWorldEntity* under = ped->groundEntity;
        const bool riding = under && (under->GetType() == ENTITY_TYPE_VEHICLE || under->GetType() == ENTITY_TYPE_OBJECT);
        const CVec3& v = ped->moveSpeed;
        // A ped already moving faster than the jump speed keeps its momentum. One standing on a
        // vehicle or object always gets the jump speed along its heading, plus the carrier's own
        // speed, so that it isn't left behind by what it stood on.
        if (v.x * v.x + v.y * v.y < forwardSpeed * forwardSpeed || riding) {
            ped->moveSpeed.x = -std::sin(ped->heading) * forwardSpeed;
            ped->moveSpeed.y = std::cos(ped->heading) * forwardSpeed;
            if (riding && under->IsPhysical()) {
                const CVec3& carried = static_cast<CPhysicalEntity*>(under)->moveSpeed;
                ped->moveSpeed.x += carried.x;
                ped->moveSpeed.y += carried.y;
            }
        }
    }
    ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    ped->SetPedFlag(PED_FLAG_FALLING, true);

    if (!ledgeEntity && clump) {
        if (ceiling) {
            if (CAnimBlendAssociation* crouched = AnimClumpBlendAnimation(clump, 0, kClimbJump, 8.0f))
                crouched->flags |= ANIM_ASSOC_DELETE_AT_END;
        } else {
            AnimClumpBlendAnimation(clump, 0, kJumpGlide, 8.0f);
        }
    }
    LeaveBloodyFootprints(ped);
}

bool CTaskSimpleJumpLaunch::Perform(CPedEntity* ped)
{
    if (!launched) {
        if (launchAnim)
            return false;
        // A refused start ends the task at once; a successful one returns false so that Perform is
        // called again while the anim plays.
        started = StartLaunch(ped);
        return !started;
    }
    if ((ped->IsPlayerType() || forced) && currentArea == 0) {
        CWorldEntity* found = CTaskSimpleClimb::FindClimbableEntity(ped, ledgePoint, ledgeHeading, ledgeSurface, true);
        // Finding the same entity again leaves the existing registration alone. A different one
        // needs the old registration removed first, as both use the address of the same member.
        if (found && found != ledgeEntity) {
            if (ledgeEntity)
                ledgeEntity->UntrackPointer(&ledgeEntity);
            ledgeEntity = found->TrackPointer(&ledgeEntity);
        }
    }
    if (!ledgeEntity)
        CheckHeadRoom(ped);
    if (!blocked)
        Launch(ped);
    else if (ped->IsPlayerType())
        CGlobalEventQueue::Instance()->Post(CEventNoise(ped, 45.0f), 0);
    return true;
}

bool CTaskSimpleJumpLaunch::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    // Anything milder than an immediate abort is refused, so the take-off otherwise runs to its
    // end. The fade must be set up before ForgetLaunchAnim, which drops the pointer.
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    if (launchAnim) {
        launchAnim->flags |= ANIM_ASSOC_DELETE_FADED;
        launchAnim->blendDelta = -4.0f;
    }
    ForgetLaunchAnim();
    return true;
}

// ---- The leap (211) ----

CTask* CTaskComplexLeap::Duplicate() const
{
    auto* copy = new CTaskComplexLeap(mode);
    if (copy)
        copy->highJump = highJump;
    return copy;
}

void CTaskComplexLeap::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 211))
        CTaskSaveRecord::WriteI32(mode);
}

// Called while the previous step is still in child; the flight and climb cases take their data
// from it, so child must not be replaced first.
CTask* CTaskComplexLeap::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case kLaunchType: {
        auto* launch = new CTaskSimpleJumpLaunch(mode == 1);
        // Members of the player's squad get the stronger lift without the task having asked for
        // it.
        if (launch)
            launch->highJump = highJump || IsInPlayerSquad(ped);
        return launch;
    }
    case kInAirAndLandType: {
        auto* flight = new CTaskComplexInAirAndLand(true, false);
        if (flight && child && child->GetTypeId() == kClimbType && static_cast<CTaskSimpleClimb*>(child)->gaveUp)
            flight->climbRefused = true;
        return flight;
    }
    case kClimbType: {
        // Only a finished take-off holds a ledge. Without one the ped falls back to a plain flight
        // and landing.
        if (!child || child->GetTypeId() != kLaunchType)
            return new CTaskComplexInAirAndLand(true, false);
        const auto* launch = static_cast<const CTaskSimpleJumpLaunch*>(child);
        // The ledge point is in the entity's frame for a vehicle, ped or object.
        CVec3 grab = launch->ledgePoint;
        if (launch->ledgeEntity && UsesEntityFrame(launch->ledgeEntity))
            grab = MultiplyPoint(launch->ledgeEntity->GetFullMatrix(), grab);
        // With the ped at height 10, a ledge at 11.2 is 1.2 up and gives class 2, while one at
        // 11.8 gives class 1. Only this comparison uses the transformed point; the climb task
        // receives the ledge point as it was found.
        const int8_t heightClass = grab.z - ped->GetPosition().z < kPullUpHeight ? 2 : 1;
        return new CTaskSimpleClimb(launch->ledgeEntity, launch->ledgePoint, launch->ledgeSurface, heightClass,
                                    mode == 1, launch->ledgeHeading);
    }
    case kRunIntoWallType:
        return new CTaskSimpleRunIntoWall;
    case kJetpackType:
        ped->SetPedFlag(PED_FLAG_FALLING, false);
        return nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexLeap::MakeNextChild(CPedEntity* ped)
{
    if (!child)
        return nullptr;
    switch (child->GetTypeId()) {
    case kLaunchType: {
        const auto* launch = static_cast<const CTaskSimpleJumpLaunch*>(child);
        // Must come before the other tests: a take-off that never started has neither a ledge nor
        // a head room result to go by.
        if (!launch->started) {
            ped->SetPedFlag(PED_FLAG_FALLING, false);
            ped->SetPedFlag(PED_FLAG_LANDING, false);
            return nullptr;
        }
        if (launch->blocked) {
            ped->SetPedFlag(PED_FLAG_LANDING, true);
            return BuildChild(kRunIntoWallType, ped);
        }
        ped->SetPedFlag(PED_FLAG_FALLING, true);
        return BuildChild(launch->ledgeEntity && mode != -1 ? kClimbType : kInAirAndLandType, ped);
    }
    case kInAirAndLandType:
    case kRunIntoWallType:
        ped->SetPedFlag(PED_FLAG_FALLING, false);
        ped->SetPedFlag(PED_FLAG_LANDING, false);
        return nullptr;
    case kClimbType:
        // A climb that let go leaves the ped in the air.
        return ped->HasPedFlag(PED_FLAG_ON_GROUND) ? nullptr : BuildChild(kInAirAndLandType, ped);
    default:
        return nullptr;
    }
}

bool CTaskComplexLeap::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    bool agree = false;
    // These events end the leap without asking the child: type 10, or a hurt that killed with
    // weapon type 54 and isFirstHand set. Everything else goes to the base class, and the flags
    // are cleared only if the abort is agreed.
    if (urgency == ABORT_URGENCY_URGENT && event) {
        const int32_t type = event->TypeId();
        if (type == 9) {
            const auto* hurt = static_cast<const CEventHurt*>(event);
            agree = hurt->weaponType == 54 && hurt->result.killed && hurt->isFirstHand;
        } else {
            agree = type == 10;
        }
    }
    if (!agree)
        agree = CTaskComplex::RequestAbort(ped, urgency, event);
    if (agree) {
        ped->SetPedFlag(PED_FLAG_FALLING, false);
        ped->SetPedFlag(PED_FLAG_LANDING, false);
    }
    return agree;
}
