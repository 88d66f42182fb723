/*
 * Runs one player record's frame: fares, stunt timing, hunger, the money counter, health, entering
 * and leaving vehicles, the end of remote control, travel statistics and the chaos level. Process
 * reads the vehicle pointer and the frame length once and hands them to the helpers below it,
 * which write back into the record, the ped's task manager and the statistics. Getting in, getting
 * out and fetching objects are started as tasks or events, after the ped's current primary task
 * has agreed to stop or is treated as absent. Hunger, the pick-up cooldown and the chaos samples
 * are statics, not fields of a record. The vehicle search needs a fresh scan value claimed before
 * its cells are walked.
 */
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/WorldRenderer.h"
#include "OS/OsDevice.h"

// The clock hour last counted by UpdateHunger; -1 means none yet, so the first unblocked call
// takes the current hour as its start and counts nothing.
int32_t CPlayerRecord::ms_hungerHour = -1;
uint8_t CPlayerRecord::ms_hungerWarned = 0;
// Hours without food that must be exceeded before muscle is lost; 0 means no such delay has been
// set.
uint8_t CPlayerRecord::ms_muscleThreshold = 0;
// Milliseconds, lowered in ProcessEnterExit and held at zero or above; a pick-up starts only at
// zero.
int32_t CPlayerRecord::ms_pickupCooldown = 0;
uint8_t CPlayerRecord::ms_missionParachuteState = 0;
uint8_t CPlayerRecord::ms_missionOnePlayerEntry = 0;

namespace {

constexpr int32_t kStatFat = 21;
constexpr int32_t kStatMuscle = 23;
constexpr int32_t kStatFlyingSkill = 223;
constexpr int32_t kJetpackModel = 371;

// Turret aim trail: per player, five aim points (newest first) with their times.
struct TrailEntry {
    float x, y;
    uint32_t time;
};
// Indexed by player, then by age. The entries start as zeros, which DrawTurretAim maps to the
// middle of the screen.
TrailEntry g_turretTrail[2][5];

// Chaos statics, refreshed every 20 seconds of game time.
CVec3 g_chaosPosition{0.0f, 0.0f, 0.0f};
// Set when two successive samples lie less than 10 units apart; while set, the chaos level cannot
// rise.
uint8_t g_chaosNearPrevious = 0;
uint8_t g_chaosNoRoadNode = 0;
// Number of the 20-second period last sampled. The all-ones start value matches no quotient of a
// 32-bit time by 20000, so the first use takes a sample.
uint32_t g_chaosPeriod = 0xFFFFFFFFu;

// The order is the wheel index passed to IsWheelOnGround: both left wheels first, then both right
// ones.
enum { WHEEL_FRONT_LEFT, WHEEL_REAR_LEFT, WHEEL_FRONT_RIGHT, WHEEL_REAR_RIGHT };

// Binds one kind of stunt to the record's own fields. The members are references, so the helpers
// change the record directly and a Stunt can be rebuilt on each call without losing the run.
struct Stunt {
    uint32_t& time;
    float& distance;
    uint32_t& lastTime;
    float& lastDistance;
    uint32_t recordFrom; // recorded when the time is at least this
    int32_t timeStat, distanceStat;
};

// Adds a frame to the running stunt and pays back part of the grace already used. With 300 ms
// used, a 20 ms frame and a factor of 0.2, the grace falls to 296, so brief recoveries do not wipe
// out a long wobble.
void AccumulateStunt(Stunt& s, uint32_t& grace, uint32_t m, float distance, float graceFactor)
{
    s.time += m;
    s.distance += distance;
    // Worked out in floating point because grace is unsigned: taking 4 from 2 must give zero, not
    // a huge count that would end the stunt at once.
    float lowered = static_cast<float>(grace) - graceFactor * static_cast<float>(m);
    grace = lowered > 0.0f ? static_cast<uint32_t>(lowered) : 0;
}

// A running stunt whose posture is lost ends once the grace time passes 499 ms.
void GraceStunt(Stunt& s, uint32_t& grace, uint32_t m)
{
    // The grace counter is shared by the stunts of a vehicle, so one that is not running must
    // leave before touching it. Otherwise the idle stoppie would use up the grace of a wheelie in
    // progress.
    if (s.time == 0)
        return;
    grace += m;
    if (grace <= 499)
        return;
    // Shorter runs are dropped without a trace. A qualifying run overwrites the last values
    // without comparing them, while the statistics go through SetIfGreater. The time is stored in
    // whole seconds, so 7650 ms counts as 7.
    if (s.time >= s.recordFrom) {
        s.lastTime = s.time;
        s.lastDistance = s.distance;
        CStatTracker::SetIfGreater(s.timeStat, static_cast<float>(s.time / 1000));
        CStatTracker::SetIfGreater(s.distanceStat, s.distance);
    }
    s.time = 0;
    s.distance = 0.0f;
    grace = 0;
}

// Picks the money counter's step from the size of the gap. A gap of 1500 closes by 123 a call
// until 885 is left, then by 42 until 45 is left, then by 1. No step is larger than the smallest
// non-zero gap of its band, so the counter cannot overshoot.
int32_t MoneyStep(int32_t difference)
{
    int32_t d = difference < 0 ? -difference : difference;
    if (d <= 50)
        return 1;
    if (d <= 1000)
        return 42;
    if (d <= 10000)
        return 123;
    if (d <= 100000)
        return 1234;
    return 12345;
}

} // namespace

// Counts changes of the clock hour, not elapsed time: a jump of several hours adds one. The early
// returns leave ms_hungerHour alone, so an hour that changes while hunger is suspended is counted
// once when it resumes.
void CPlayerRecord::UpdateHunger()
{
    if (CCheatCodes::flags[CCheatCodes::kNeverHungry] || CTwoPlayerGame::IsActive() || remoteVehicle || !ped ||
        ped->IsInSpecialState() || CCutscenePlayer::cutsceneRunning || CMenuBoxes::count > 0)
        return;
    CControlPad* pad = CControlPad::ForPlayer(0);
    if (pad && pad->disableFlags)
        return;
    if (ms_hungerHour < 0)
        ms_hungerHour = CTimeOfDay::hours;
    if (CTimeOfDay::hours == ms_hungerHour)
        return;
    // A zero count is the start of a new fast, so the muscle delay of the previous one is cleared.
    if (hoursWithoutFood == 0)
        ms_muscleThreshold = 0;
    ++hoursWithoutFood;
    if (hoursWithoutFood <= 48) {
        ms_hungerWarned = 0;
    } else {
        ped->Speak(337);
        if (pad)
            pad->StartRumble(400, 110, 0);
        // The 49th hour shows the help text and costs nothing; losses begin with the 50th.
        if (!ms_hungerWarned) {
            CHudDisplay::ShowHelp("NOTEAT", nullptr);
            ms_hungerWarned = 1;
        } else {
            bool fatReduced = false;
            if (CStatTracker::ReadValue(kStatFat) > 0.0f) {
                CStatTracker::SubtractValue(kStatFat, 25.0f);
                CStatTracker::DisplayStatIncrease(0, kStatFat, 25.0f);
                fatReduced = true;
                // The first fat loss postpones muscle loss by a day. Set at hour 50 the threshold
                // is 74, and the strict comparison below lets muscle go from hour 75.
                if (ms_muscleThreshold == 0)
                    ms_muscleThreshold = static_cast<uint8_t>(hoursWithoutFood + 24);
            }
            // With the threshold at 0, when no fat was there to lose, muscle goes at once. If the
            // fat runs out before the threshold has passed, neither is taken and the hour costs
            // health instead.
            if (CStatTracker::ReadValue(kStatMuscle) > 0.0f &&
                (ms_muscleThreshold == 0 || ms_muscleThreshold < hoursWithoutFood)) {
                CStatTracker::SubtractValue(kStatMuscle, 20.0f);
                CStatTracker::DisplayStatIncrease(0, kStatMuscle, 25.0f);
            } else if (!fatReduced) {
                ped->health -= 1.6f;
            }
        }
    }
    ms_hungerHour = CTimeOfDay::hours;
}

// ---------------------------------------------------------------------------------------------------------------
// Jetpack model hold, pick-ups and vehicles to enter

void CPlayerRecord::UpdateJetpackHold(bool flying)
{
    // The hold on the model is taken once and released once, with holdingJetpackModel keeping the
    // two calls paired. jetpackHoldTime is also read when the player leaves a vehicle, where a
    // non-zero value is one condition for receiving weapon 46.
    const uint32_t now = CFrameClock::gameTimeMs;
    const CVehicleEntity* vehicle = ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
    bool high = false;
    if (flying && vehicle) {
        const CVec3& p = vehicle->GetPosition();
        uint8_t found = 0;
        const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, p.x, p.y, p.z);
        // Where no ground is found, the height is measured from z = 0.
        high = p.z - (found ? ground : 0.0f) > 50.0f;
    }
    if (high) {
        if (!holdingJetpackModel) {
            CResourceStreamer::RequestResource(kJetpackModel, RESFLAG_GAME_HOLD);
            holdingJetpackModel = 1;
        }
        jetpackHoldTime = now;
        return;
    }
    // Low or landed: the hold outlives the height by five seconds of flight.
    if (holdingJetpackModel && (!flying || now - jetpackHoldTime > 5000)) {
        CResourceStreamer::ReleaseGameHold(kJetpackModel);
        holdingJetpackModel = 0;
        jetpackHoldTime = 0;
    }
}

namespace {

struct PickupSearch {
    CVec3 point;
    CWorldEntity* found;
};

// Tests the exact sphere of 1.5 units, since the scanned rectangle also covers its corners. A
// later match replaces an earlier one, so the result is the last one visited, not the nearest. The
// cast relies on the scan being limited to SCAN_OBJECTS.
bool VisitPickupCandidate(CWorldEntity* e, void* user)
{
    PickupSearch& s = *static_cast<PickupSearch*>(user);
    const CObjectEntity* o = static_cast<const CObjectEntity*>(e);
    if ((o->objectFlags & CObjectEntity::kRemembered) && (e->GetPosition() - s.point).Length() < 1.5f)
        s.found = e;
    return true;
}

CVec3 Forward(const CWorldEntity* e)
{
    if (e->m_matrix)
        return e->m_matrix->forward;
    // Without a matrix the heading alone gives the direction: 0 faces +y, and a quarter turn of
    // pi/2 faces -x.
    const float h = e->m_placement.heading;
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

// Whether the ped stands within a unit of the vehicle's collision box in the plane.
bool StandsBeside(CVehicleEntity* v, const CVec3& at)
{
    const CCollisionShape* shape = v->GetCollisionShape();
    if (!shape)
        return false;
    // For orthonormal axes the transposed product is the inverse rotation, so this expresses the
    // offset in the vehicle's own axes, where the box is aligned. A box reaching x = 1.5 accepts
    // positions up to, but not including, 2.5.
    const CVec3 local = MultiplyDirectionTransposed(at - v->GetPosition(), v->GetFullMatrix());
    return local.x > shape->box.min.x - 1.0f && local.x < shape->box.max.x + 1.0f &&
           local.y > shape->box.min.y - 1.0f && local.y < shape->box.max.y + 1.0f;
}

} // namespace

CWorldEntity* CPlayerRecord::FindPickupObject(CPedEntity* ped)
{
    if (!ped)
        return nullptr;
    // The search centre lies 0.75 units ahead of the ped, so objects in front are reached further
    // away than those behind.
    PickupSearch s{ped->GetPosition() + Forward(ped) * 0.75f, nullptr};
    const CRectF rect{s.point.x - 1.5f, s.point.y + 1.5f, s.point.x + 1.5f, s.point.y - 1.5f};
    CWorldGrid::ScanRect(rect, SCAN_OBJECTS, VisitPickupCandidate, &s);
    return s.found;
}

// Replaces the best vehicle so far if this one scores at least as high and has a driver's door to
// go to. The door search comes last so that it runs only for vehicles that could win.
void CPlayerRecord::FindVehicleToEnter(CVehicleEntity* vehicle, CPedEntity* ped, float* bestScore,
                                       CVehicleEntity** chosen, float distance)
{
    const CVec3 to = vehicle->GetPosition() - ped->GetPosition();
    // atan2(-x, y) uses the same heading convention as Forward, so the difference is the turn the
    // ped needs to face the vehicle.
    const float a = WrapAngleRadians(std::atan2(-to.x, to.y) - ped->GetHeading());
    // Facing away halves the score. A vehicle 4 units straight ahead gets 6, one 2 units directly
    // behind gets 8 x 0.5 = 4, so the one ahead wins.
    const float score = (10.0f - distance) * (1.0f - std::fabs(a) / (2.0f * kPi));
    // Equal scores pass. The search starts from 0, so a vehicle at the full 10 units, which scores
    // 0, can still be chosen when nothing scores higher.
    if (score < *bestScore)
        return;
    CVec3 entry;
    int32_t value = 0;
    if (!CCarDoorAccess::FindDriverDoor(ped, vehicle, &entry, &value))
        return;
    *bestScore = score;
    *chosen = vehicle;
}

void CPlayerRecord::ScanVehiclesToEnter(CEntityDListNode* list, CPedEntity* ped, float* bestScore,
                                        CVehicleEntity** chosen)
{
    // The caller must have claimed this value for the current search. A vehicle listed in several
    // cells is marked on its first visit and skipped after that, even if that visit rejected it.
    const uint16_t mark = CWorldGrid::scanCounter;
    const CVec3 at = ped->GetPosition();
    for (CEntityDListNode* n = list; n; n = n->next) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(n->item);
        if (v->m_scanMark == mark)
            continue;
        v->m_scanMark = mark;
        const uint8_t status = v->GetStatus();
        // The handbrake bit (0x20) is no test here: a parked or abandoned car always has it off.
        if (status == 5 || status == 6)
            continue;
        // Rejects vehicles tilted more than about 72 degrees from upright (cosine 0.3); kind 9 may
        // lie at any angle. Written as a negated comparison, it also rejects a NaN.
        if (!(v->GetFullMatrix().up.z > 0.3f) && v->vehicleKind != 9)
            continue;
        const CVec3 pos = v->GetPosition();
        float height = pos.z;
        // For this model the door's height replaces that of the origin, so the level test below
        // compares the ped with the place where it would get in.
        if (v->m_modelIndex == 577) {
            CVec3 entry;
            int32_t value = 0;
            if (CCarDoorAccess::FindDriverDoor(ped, v, &entry, &value))
                height = entry.z;
        }
        bool level = std::fabs(height - at.z) < 2.0f;
        // Kind 5 gets a second chance: the ped may stand anywhere from the bottom of the collision
        // box to 4 units above it, even if the origin is more than 2 units away in height.
        if (!level && v->vehicleKind == 5) {
            const CCollisionShape* shape = v->GetCollisionShape();
            const float bottom = pos.z + (shape ? shape->box.min.z : 0.0f);
            level = at.z >= bottom && at.z <= bottom + 4.0f;
        }
        if (!level)
            continue;
        float d = std::sqrt((pos.x - at.x) * (pos.x - at.x) + (pos.y - at.y) * (pos.y - at.y));
        // The distance is taken to the vehicle's origin, which on a large vehicle can be far from
        // its side. A ped beside the box still qualifies, with the distance held at 10 so that the
        // score cannot go negative.
        if (d > 10.0f) {
            if (!StandsBeside(v, at))
                continue;
            d = 10.0f;
        }
        FindVehicleToEnter(v, ped, bestScore, chosen, d);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Turret aim

void CPlayerRecord::UpdateTurretAim(CTurretAim& aim, int32_t playerIndex, int32_t padIndex)
{
    CControlPad* pad = CControlPad::ForPlayer(padIndex);
    if (!pad)
        return;
    const float step = CFrameClock::timeStep / 3000.0f;
    const float sy = static_cast<float>(pad->GetVehicleSteerY());
    aim.x += static_cast<float>(pad->GetVehicleSteerX()) * step;
    aim.y += (CControlPad::InvertLook() ? -sy : sy) * step;
    // Aim is in screen units from -1 to 1 with 0 in the centre; the limit of 0.9 keeps the sight
    // off the screen edge.
    aim.x = std::fmax(-0.9f, std::fmin(0.9f, aim.x));
    aim.y = std::fmax(-0.9f, std::fmin(0.9f, aim.y));
    if (pad->GetVehicleFire(0, 0) == 0)
        return;
    // Screen y grows downward, so a positive aim y lowers the shot.
    const CVec3 from = CGameCamera::GetViewPosition();
    const CVec3 forward = CGameCamera::GetViewDirection();
    CVec3 right = CVec3::Cross(forward, CVec3(0.0f, 0.0f, 1.0f));
    // Looking straight up or down makes the cross product vanish, and normalising it would give no
    // usable axis, so a fixed one stands in.
    if (right.LengthSquared() < 1e-6f)
        right = CVec3(1.0f, 0.0f, 0.0f);
    right.MakeUnit();
    const CVec3 up = CVec3::Cross(right, forward);
    // The target lies 200 units ahead, with the aim as a sideways share of that: an aim x of 0.9
    // puts it 180 units to the right, about 42 degrees off the view axis.
    const CVec3 to = from + (forward + right * aim.x - up * aim.y) * 200.0f;
    CWeaponInstance weapon(31, 1);
    weapon.ShootInstantHit(Get(playerIndex).ped, from, from, nullptr, &to, nullptr, true, true);
}

void CPlayerRecord::DrawTurretAim(const CTurretAim& aim, int32_t player)
{
    if (!aim.on)
        return;
    const int32_t i = player == 1 ? 1 : 0;
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, 8);
    SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(CCoronaRegistry::TextureRaster(8)));

    TrailEntry* trail = g_turretTrail[i];
    // Shifts from the oldest end so that no entry is overwritten before it has been copied. The
    // trail advances one step per call, not per unit of time.
    for (int32_t k = 4; k > 0; --k)
        trail[k] = trail[k - 1];
    trail[0] = TrailEntry{aim.x, aim.y, CFrameClock::gameTimeMs};

    int32_t r = i == 1 ? 50 : 0, g = i == 1 ? 0 : 255, b = i == 1 ? 255 : 50;
    // The factor is 2 pi / 1024, so the sine completes one cycle in 1024 ms and joins up where the
    // mask wraps.
    const float p = std::sin(static_cast<float>(CFrameClock::gameTimeMs & 1023) * 0.0061359233f);
    const float w = static_cast<float>(OsScreenWidth()), h = static_cast<float>(OsScreenHeight());
    for (int32_t k = 0; k < 5; ++k) {
        // Maps -1..1 to the full width or height: an x of 0.9 on a 640-pixel screen lands at 608.
        const float sx = (trail[k].x + 1.0f) * w * 0.5f, sy = (trail[k].y + 1.0f) * h * 0.5f;
        for (int32_t j = 0; j < 3; ++j) {
            // Three rings of base radius 20, 30 and 40 pulse between 0.8 and 1.2 times that size.
            // Multiplying by 0.7071 puts the four quads on the diagonals at that radius.
            const float radius = (p * 0.2f + 1.0f) * static_cast<float>(j * 10 + 20);
            const float d = radius * 0.70710677f;
            const float offsets[4][2] = {{d, d}, {d, -d}, {-d, -d}, {-d, d}};
            for (const auto& o : offsets)
                CScreenSprite::QueueRotatedQuad(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                                static_cast<uint8_t>(b), 255, 255, sx + o[0], sy + o[1], 10.0f, 15.0f,
                                                15.0f, 0.0f, 0.0f);
        }
        // Each older point is drawn at half the colour of the one before, which fades the tail.
        r >>= 1, g >>= 1, b >>= 1;
    }
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
}

// ---------------------------------------------------------------------------------------------------------------
// The per-frame step

namespace {

// A task that agrees to stop urgently.
bool AgreesToStop(CPedEntity* ped, CTask* task) { return task->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr); }

// This is a request, not a mere test: a task that agrees may already be stopping, so call it only
// when a replacement is ready to be assigned.
bool PrimaryAgreesOrAbsent(CPedEntity* ped, CTask* primary) { return !primary || AgreesToStop(ped, primary); }

// A task the full task pool could not make is simply not given.
void AssignPrimaryIfMade(CPedTaskManager& tasks, CTask* task, int32_t slot)
{
    if (task)
        tasks.AssignPrimary(task, slot, 0);
}

// The vehicle another player is getting into, from the car-entry task of its urgent slot.
const CVehicleEntity* EntryTarget(const CPedEntity* ped)
{
    const CTask* t = ped->mind ? ped->mind->taskManager.GetPrimary(3) : nullptr;
    if (!t)
        return nullptr;
    // The type number is checked before each cast because the two entry tasks are separate
    // classes, each with its own vehicle member.
    if (t->GetTypeId() == 700)
        return static_cast<const CTaskComplexCarEntry700*>(t)->vehicle;
    if (t->GetTypeId() == 701)
        return static_cast<const CTaskComplexCarEntry701*>(t)->vehicle;
    return nullptr;
}

// Turns the chosen vehicle into an entry task if the pad asks for it and the ped's current
// activity allows it. Nothing is assigned on the early returns, so the choice is simply made again
// on a later frame.
void EnterChosenVehicle(CPlayerRecord& record, CVehicleEntity* chosen, CControlPad* pad)
{
    CPedEntity* ped = record.ped;
    if (chosen->vehicleKind == 11 && chosen->tower)
        chosen = chosen->tower;
    if (!chosen->CanBeEntered(ped) || !ped->mind)
        return;
    CPedTaskManager& tasks = ped->mind->taskManager;
    CTask* primary = tasks.CurrentPrimary();
    if (chosen->vehicleKind == 5) {
        if (!chosen->driver && PrimaryAgreesOrAbsent(ped, primary) && pad &&
            pad->IsEnterVehicleRequested(1, chosen, 1, nullptr))
            AssignPrimaryIfMade(tasks, new CTaskComplexCarEntry701(chosen), 3);
        return;
    }
    bool absent = primary == nullptr;
    const int32_t model = chosen->m_modelIndex;
    auto* swim = static_cast<CTaskSimpleSwim*>(ped->mind->SwimTask());
    if (swim && (model == 417 || model == 447 || model == 460 || model == 539) &&
        pad && pad->IsEnterVehicleRequested(1, chosen, ped->onFootMode, nullptr)) {
        CVec3 entry;
        int32_t value = 0;
        if (CCarDoorAccess::FindDriverDoor(ped, chosen, &entry, &value)) {
            swim->ApproachPoint(entry, 5000);
            // The swim task carries the ped to the door, so it is treated as absent: the checks
            // below neither refuse entry because of it nor ask it to stop.
            absent = true;
        }
    }
    // The primary task is asked to stop only once the entry is asked for: asked every frame, it would end the
    // player's weapon tasks whenever a car is near.
    if (!absent) {
        const int32_t type = primary->GetTypeId();
        if (type == 1022 || type == 1303 || type == 504 || type == 401)
            return;
    }
    if (CCutscenePlayer::cutsceneRunning || CMenuBoxes::count > 0)
        return;
    const int32_t weapon = ped->CurrentWeaponType();
    if ((weapon == 37 || weapon == 38) && tasks.GetSecondary(0))
        return;
    if (ped->mind && ped->mind->JetpackTask())
        return;
    if (!pad)
        return;
    // The other player is found by address, so record must be an element of ms_players, not a
    // copy.
    const CPlayerRecord& other = &record == &CPlayerRecord::ms_players[0] ? CPlayerRecord::ms_players[1]
                                                                          : CPlayerRecord::ms_players[0];
    const CPedEntity* otherPed = other.ped;
    if (!otherPed || CPlayerRecord::ms_missionOnePlayerEntry) {
        if (pad->IsEnterVehicleRequested(1, chosen, ped->onFootMode, nullptr) &&
            (absent || AgreesToStop(ped, primary)))
            AssignPrimaryIfMade(tasks, new CTaskComplexCarEntry701(chosen), 3);
        return;
    }
    // Two players: join the vehicle the other player drives or is getting into; take any other one.
    const bool othersPlan = (otherPed->IsInVehicle() && otherPed->vehicle == chosen) || EntryTarget(otherPed) == chosen;
    if (!pad->IsEnterVehicleRequested(1, chosen, ped->onFootMode, nullptr) ||
        (!absent && !AgreesToStop(ped, primary)))
        return;
    // Task 700 joins a vehicle the other player already has or is heading for; task 701 takes one
    // for this player.
    if (othersPlan)
        AssignPrimaryIfMade(tasks, new CTaskComplexCarEntry700(chosen, 0, false), 3);
    else
        AssignPrimaryIfMade(tasks, new CTaskComplexCarEntry701(chosen), 3);
}

// Tries three things in order and stops at the first that applies: leaving the current vehicle,
// fetching an object in front of the ped, then getting into a nearby vehicle.
void ProcessEnterExit(CPlayerRecord& record, CVehicleEntity* vehicle, int32_t padIndex, uint32_t frameMs)
{
    CPedEntity* ped = record.ped;
    // A vehicle view blocks the whole step for a driver but not for a passenger.
    const bool passenger = vehicle && vehicle->driver != ped;
    if ((CGameCamera::IsVehicleView(ped) && !passenger) || ped->enterExitBlocked) {
        record.enterExitLatch = 0;
        return;
    }
    record.enterExitLatch = 0;
    CControlPad* pad = CControlPad::ForPlayer(padIndex);
    if (!ped->mind)
        return;
    CPedTaskManager& tasks = ped->mind->taskManager;

    if (vehicle && !record.remoteVehicle && pad && pad->IsEnterVehicleRequested(1, vehicle, 0, nullptr)) {
        const uint8_t status = vehicle->GetStatus();
        if (status == 5 || status == 6 || vehicle->doorLock == 4)
            return;
        if (!PrimaryAgreesOrAbsent(ped, tasks.CurrentPrimary())) {
            record.enterExitLatch = 1;
            return;
        }
        // Kind 5 may be left while moving; others must be at rest or pass CanLeaveNow. If neither
        // holds and the status is 0, only the latch is set and no exit task is given.
        if (vehicle->vehicleKind == 5) {
            AssignPrimaryIfMade(tasks, new CTaskComplexGetOutOfCar(vehicle, 0, 0), 3);
            ped->leavingBoat = 1;
        } else if (vehicle->IsAtRest(false) || vehicle->CanLeaveNow(ped)) {
            AssignPrimaryIfMade(tasks, new CTaskComplexGetOutOfCar(vehicle, 0, 0), 3);
            record.enterExitLatch = 1;
            if (record.jetpackHoldTime != 0 && CPlayerRecord::ms_missionParachuteState == 1) {
                ped->ReceiveWeapon(46, 1);
                ped->SelectWeapon(46);
            }
            record.playerData.flags &= ~0x8u;
        } else if (status == 0) {
            record.enterExitLatch = 1;
        }
        return;
    }

    const CTask* leaf = tasks.CurrentLeaf();
    if (ped->IsInSpecialState() || (leaf && leaf->GetTypeId() == 254))
        return;
    if (ped->mind) {
        if (ped->mind->SecondaryTask1016())
            return;
        const CTaskSimpleHoldEntity* carry = ped->mind->Task307To309(false);
        if (carry && carry->entity)
            return;
    }
    CPlayerRecord::ms_pickupCooldown -= static_cast<int32_t>(frameMs);
    if (CPlayerRecord::ms_pickupCooldown < 0)
        CPlayerRecord::ms_pickupCooldown = 0;

    // An object within reach takes precedence: the function returns even while the cooldown runs
    // or the current task refuses, so no vehicle is looked for until the object is out of reach.
    if (CWorldEntity* object = CPlayerRecord::FindPickupObject(ped)) {
        CTask* primary = tasks.CurrentPrimary();
        // The cooldown is tested first, so the current task is not asked to stop when no fetch
        // could follow. Type 310 is never interrupted.
        if (CPlayerRecord::ms_pickupCooldown == 0 &&
            !(primary && (primary->GetTypeId() == 310 || !AgreesToStop(ped, primary)))) {
            if (CTask* fetch = new CTaskComplexFetchObject(object, 81)) {
                CEventScriptOrder order(0, fetch, 0);
                ped->mind->eventQueue.Post(order, 0);
                record.fetchingObject = 1;
            }
        }
        return;
    }

    // Vehicles of the cells within 10 units, each once.
    float best = 0.0f;
    CVehicleEntity* chosen = nullptr;
    const CVec3 at = ped->GetPosition();
    // Must come before the loops: the marks left by an earlier search would otherwise hide
    // vehicles from this one.
    CWorldGrid::ClaimScanValue();
    const int32_t c0 = CWorldGrid::SectorColumn(at.x - 10.0f), c1 = CWorldGrid::SectorColumn(at.x + 10.0f);
    const int32_t r0 = CWorldGrid::SectorRow(at.y - 10.0f), r1 = CWorldGrid::SectorRow(at.y + 10.0f);
    for (int32_t row = r0; row <= r1; row = CWorldGrid::NextCellIndex(row, r0, r1))
        for (int32_t col = c0; col <= c1; col = CWorldGrid::NextCellIndex(col, c0, c1))
            CPlayerRecord::ScanVehiclesToEnter(CWorldGrid::GetRepeatSector(col, row)->vehicles, ped, &best, &chosen);

    // Dropping the jetpack is handled before entry because EnterChosenVehicle refuses while a
    // jetpack task exists.
    if (ped->mind) {
        if (CTask* jetpack = ped->mind->JetpackTask()) {
            if (pad && pad->IsDropItemPressed())
                static_cast<CTaskSimpleJetpackFlight*>(jetpack)->DropJetpack(ped);
        }
    }
    if (chosen)
        EnterChosenVehicle(record, chosen, pad);
}

// Maps a handling category to its distance statistic; -1 tells the caller that no distance is to
// be added.
int32_t DistanceStat(int32_t category)
{
    switch (category) {
    case 3: return 8;
    case 5: return 9;
    case 1: return 4;
    case 2: return 5;
    case 4: return 6;
    default: return -1;
    }
}

// Adds this frame's distance, speed times time step, to the statistic for the way of travelling.
// On foot, walking, jetpack flight and swimming exclude one another.
void CountTravel(CPlayerRecord& record, CVehicleEntity* vehicle, int32_t padIndex)
{
    CPedEntity* ped = record.ped;
    const float step = CFrameClock::timeStep;
    if (vehicle) {
        const float speed = vehicle->moveSpeed.Length();
        const float d = speed * step;
        const int32_t category = vehicle->HandlingCategory();
        if (vehicle->m_modelIndex == 457) {
            CStatTracker::AddValue(7, d);
        } else if (vehicle->vehicleKind == 10) {
            CStatTracker::AddValue(27, d);
        } else {
            const int32_t stat = DistanceStat(category);
            if (stat >= 0)
                CStatTracker::AddValue(stat, d);
            if ((category == 3 || category == 5) && speed > 0.2f)
                CStatTracker::AddValue(169, step * 16.0f);
        }
        // The distance statistics above are already added here; this only keeps the trackers from
        // running for physics class 6 or a vehicle that is not moving.
        if (vehicle->physicsClass == 6 || !(d > 0.0f))
            return;
        if (category == 2) {
            if (vehicle->vehicleKind != 10)
                CStatTracker::TrackTwoWheeler(vehicle);
        } else if (category == 3 || category == 5) {
            CStatTracker::TrackThirdVehicleClass(vehicle);
        } else if (category != 4) {
            CStatTracker::TrackDriving(vehicle);
        }
        return;
    }
    const float d = ped->moveSpeed.Length() * step;
    if (!(d > 0.0f))
        return;
    const CPedMind* mind = ped->mind;
    if (!mind || !mind->SwimTask()) {
        if (mind && mind->JetpackTask())
            CStatTracker::AddValue(173, step * 16.0f);
        else
            CStatTracker::AddValue(3, d);
        return;
    }
    CControlPad* pad = CControlPad::ForPlayer(padIndex);
    // The type check guards the cast, since only a player ped has the sprint multiplier.
    const float sprint =
        ped->IsPlayerType() ? static_cast<CPlayerPedEntity*>(ped)->GetSprintMultiplier(2) : 0.0f;
    // Drifting in water does not count as swimming: some movement input, sprinting or a movement
    // value above one half is needed.
    if ((pad && pad->GetPedMoveX() != 0) || sprint >= 1.0f || record.playerData.movementValue > 0.5f)
        CStatTracker::AddValue(26, d);
}

} // namespace

void CPlayerRecord::Process(int32_t padIndex)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    CVehicleEntity* vehicle = ped && ped->IsInVehicle() ? ped->vehicle : nullptr;

    // Fares: one unit per whole second driven in a fare-paying cab.
    if (earnsFares && vehicle && vehicle->driver == ped &&
        (vehicle->m_modelIndex == 438 || vehicle->m_modelIndex == 420) && vehicle->IsFareLightOn()) {
        // The timer advances by whole seconds, so the remainder carries over: 2300 ms pays 2 units
        // and leaves 300 ms for later. The reset in the other branch keeps time outside the cab
        // from being paid.
        while (now - fareTimer >= 1000) {
            ++money;
            fareTimer += 1000;
        }
    } else {
        fareTimer = now;
    }

    // Stunts.
    const uint32_t m = CFrameClock::WholeMs(CFrameClock::timeStep / 50.0f * 1000.0f);
    Stunt wheelie{wheelieTime, wheelieDistance, bestWheelieTime, bestWheelieDistance, 5000, 17, 10};
    Stunt stoppie{stoppieTime, stoppieDistance, bestStoppieTime, bestStoppieDistance, 2000, 18, 11};
    Stunt twoWheels{twoWheelsTime, twoWheelsDistance, bestTwoWheelsTime, bestTwoWheelsDistance, 2000, 19, 12};
    if (vehicle && (vehicle->vehicleKind == 9 || vehicle->vehicleKind == 0)) {
        const uint8_t w[4] = {vehicle->IsWheelOnGround(0), vehicle->IsWheelOnGround(1), vehicle->IsWheelOnGround(2),
                              vehicle->IsWheelOnGround(3)};
        const float distance = vehicle->moveSpeed.Length() * CFrameClock::timeStep;
        const bool condition = vehicle->stuntCondition != 0;
        if (vehicle->vehicleKind == 9) {
            // At least one wheel at the other end must touch, so a bike in the air is doing
            // neither stunt and uses up the grace.
            bool isWheelie = !w[WHEEL_FRONT_LEFT] && !w[WHEEL_FRONT_RIGHT] && (w[WHEEL_REAR_LEFT] || w[WHEEL_REAR_RIGHT]);
            bool isStoppie = !w[WHEEL_REAR_LEFT] && !w[WHEEL_REAR_RIGHT] && (w[WHEEL_FRONT_LEFT] || w[WHEEL_FRONT_RIGHT]);
            if (isWheelie && condition)
                AccumulateStunt(wheelie, stuntGrace, m, distance, 0.2f);
            else
                GraceStunt(wheelie, stuntGrace, m);
            if (isStoppie && condition)
                AccumulateStunt(stoppie, stuntGrace, m, distance, 0.2f);
            else
                GraceStunt(stoppie, stuntGrace, m);
        } else {
            bool leftOff = !w[WHEEL_FRONT_LEFT] && !w[WHEEL_REAR_LEFT];
            bool rightOff = !w[WHEEL_FRONT_RIGHT] && !w[WHEEL_REAR_RIGHT];
            bool isTwoWheels = (leftOff && (w[WHEEL_FRONT_RIGHT] || w[WHEEL_REAR_RIGHT])) ||
                               (rightOff && (w[WHEEL_FRONT_LEFT] || w[WHEEL_REAR_LEFT]));
            if (isTwoWheels && condition)
                AccumulateStunt(twoWheels, stuntGrace, m, distance, 0.5f);
            else
                GraceStunt(twoWheels, stuntGrace, m);
            int32_t touching = w[0] + w[1] + w[2] + w[3];
            // Unlike the stunts this timer has no grace: a single frame with three wheels down
            // clears it.
            fewWheelsTime = touching <= 2 ? fewWheelsTime + m : 0;
        }
    } else {
        // Leaving the vehicle, or changing to another kind, discards a running stunt without
        // recording it.
        wheelieTime = stoppieTime = twoWheelsTime = fewWheelsTime = 0;
        wheelieDistance = stoppieDistance = twoWheelsDistance = 0.0f;
        stuntGrace = 0;
    }

    UpdateHunger();

    // The displayed money runs toward the real amount.
    if (displayedMoney != money) {
        const int32_t d = money - displayedMoney;
        const int32_t step = MoneyStep(d);
        displayedMoney += d > 0 ? (d < step ? d : step) : (-d < step ? d : -step);
    }

    // Maximum health from the ability value; the jetpack model stays held while a skilled pilot flies high.
    if (ped) {
        const float maxHp = CStatTracker::GetAbilityModifier(9);
        ped->maxHealth = maxHp;
        // The record keeps a byte, so the value is clamped first; converting a float outside the
        // byte's range is undefined. The ped keeps the unclamped float.
        maxHealth = static_cast<uint8_t>(maxHp < 0.0f ? 0.0f : (maxHp > 255.0f ? 255.0f : maxHp));
    }
    UpdateJetpackHold(vehicle && (vehicle->vehicleKind == 3 || vehicle->vehicleKind == 4) &&
                      CStatTracker::ReadValue(kStatFlyingSkill) >= 400.0f);

    // Road density: read every 16th frame, easing back toward 1.0 between readings.
    float v = densityFactor;
    if (CFrameClock::frameCounter % 16 == 0 && ped) {
        const CVec3 at = vehicle ? vehicle->GetPosition() : ped->GetPosition();
        v = CRoadNetwork::LaneDensityAround(at.x, at.y);
    }
    // Each frame keeps 60% of the deviation from 1.0. A reading of 2.0 gives 1.6, held to 1.45;
    // the next frames give 1.27 and then 1.162.
    densityFactor = std::fmax(0.5f, std::fmin(1.45f, 1.0f + (v - 1.0f) * 0.6f));

    if (ped)
        ProcessEnterExit(*this, vehicle, padIndex, m);

    // End of remote control: fade out after a second, hand the camera back after two.
    if (remoteEndPending) {
        // Signed 64-bit differences keep a remoteEndTime later than the clock negative instead of
        // wrapping to a huge age.
        const int64_t t = static_cast<int64_t>(now) - remoteEndTime;
        const int64_t before = static_cast<int64_t>(CFrameClock::history[0]) - remoteEndTime;
        const bool fade = deathState == 0 && remoteEndFade;
        // Comparing with the previous clock value starts the fade only on the frame that crosses
        // one second, for example from 990 to 1010 ms, and not again on each later frame.
        if (t > 999 && before <= 999 && fade) {
            CGameCamera::SetFadeTint(0, 0, 0);
            CGameCamera::StartFade(0, 1.0f);
        }
        if (t > 2000) {
            if (fade) {
                // The camera goes back to the player before models are requested, because the
                // request is for what is in view.
                CGameCamera::RestoreToPlayer();
                CGameCamera::SetFadeTint(0, 0, 0);
                CGameCamera::StartFade(1, 1.0f);
                CGameCamera::Update();
                CFrameClock::ResetHistory();
                CWorldRenderer::RequestModelsInView(nullptr, 0);
                CResourceStreamer::LoadRequestedNow(false);
                CFrameClock::Update();
            }
            remoteEndPending = 0;
            CPlayerRecord& current = Get(-1);
            if (current.remoteVehicle) {
                current.remoteVehicle->m_flags |= 0x800;
                current.remoteVehicle = nullptr;
            }
            CPedEntity* currentPed = current.ped;
            if (currentPed && currentPed->IsInVehicle() && currentPed->vehicle)
                currentPed->vehicle->SetStatus(0);
        }
    }

    // Upside-down vehicles, every 32nd frame.
    if (CFrameClock::frameCounter % 32 == 0 && this == &Get(-1) && vehicle) {
        const CPlacementMatrix& mat = vehicle->GetFullMatrix();
        if (mat.up.z < 0.0f && vehicle->moveSpeed.Length() < 0.05f &&
            (vehicle->physicsClass == 0 || vehicle->physicsClass == 5) && !(vehicle->vehicleFlags & 1))
            upsideDownCount += mat.up.z < -0.5f ? 2 : 1;
        else
            upsideDownCount = 0;
        if (upsideDownCount > 6 && (vehicle->vehicleFlags & 0x20)) {
            if (vehicle->health > 249.0f)
                vehicle->health = 249.0f;
            if (CCarEntity* car = vehicle->physicsClass == 0 ? dynamic_cast<CCarEntity*>(vehicle) : nullptr) {
                car->damageState.SetEngineDamage(225);
                car->burnTimer = 0.0f;
            }
        }
    }

    if (ped)
        CountTravel(*this, vehicle, padIndex);

    // Chaos level toward the target of the wanted level.
    const CWantedState* wanted = playerData.wanted;
    const int32_t level = wanted ? wanted->level : 0;
    if (level == 0 || CScriptEngine::IsOnMission()) {
        chaosLevel = 0.0f;
    } else {
        const CVec3 at = vehicle ? vehicle->GetPosition() : (ped ? ped->GetPosition() : CVec3(0, 0, 0));
        // Position and road distance are sampled once per period, so the node search does not run
        // each frame.
        if (now / 20000 != g_chaosPeriod) {
            g_chaosPeriod = now / 20000;
            g_chaosNearPrevious = (at - g_chaosPosition).Length() < 10.0f;
            g_chaosPosition = at;
            g_chaosNoRoadNode =
                CRoadNetwork::FindNearestNode(0, false, false, false, false, at.x, at.y, at.z, 60.0f).IsNone();
        }
        static const float kTargets[7] = {0, 31, 62, 125, 250, 500, 1000};
        const float target = level >= 1 && level <= 6 ? kTargets[level] : 0.0f;
        // The approach slows as the gap closes: from 25 toward 125 with a time step of 2, the
        // level moves by 0.02.
        const float step = (target - chaosLevel) * CFrameClock::timeStep / 10000.0f;
        // A fall is always applied. A rise also needs the player to have moved between samples, be
        // near a road node, be outside both zone types and be in area 0.
        if (step < 0.0f || (!g_chaosNearPrevious && !g_chaosNoRoadNode && !CAttributeZones::PlayerInNoPoliceZone() &&
                            !CAttributeZones::PlayerInPursuitStopZone() && currentArea == 0))
            chaosLevel += step;
    }

    if (turretAim.on)
        UpdateTurretAim(turretAim, this == &ms_players[1] ? 1 : 0, padIndex);

    // Capping comes last so that money added earlier in the call, such as fares, is covered too.
    if (money > kMoneyCap)
        money = kMoneyCap;
    if (displayedMoney > kMoneyCap)
        displayedMoney = kMoneyCap;
}
