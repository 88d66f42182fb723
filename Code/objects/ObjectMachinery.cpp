/*
 * Moves the special models, picked by comparing name keys: launchers track and fire at the player,
 * crossings react to trains, and cranes have their rope attached again at the current position of
 * the arm. UpdateSpecialModel chooses the branch on each call. Launchers and barrier arms keep no
 * angle of their own: they read it from the object's matrix, change it by at most a step scaled
 * with the frame time, and write the matrix to the render object.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kArmRaised = 1.3508849f;
// Per unit of time step: the full swing of 1.35 radians takes about 270 units.
constexpr float kArmSpeed = 0.005f;
constexpr float kIdleTurn = 0.005f;
constexpr float kAimTurn = 0.05f;
constexpr float kLauncherRange = 120.0f;
constexpr float kCrossingRange = 120.0f;
constexpr float kWestOfX = -1000.0f;
constexpr uint32_t kFirePeriodMs = 4000;
constexpr int32_t kHeatSeekingRocket = 20;
constexpr float kRoadBlockHalfSize = 12.0f;

bool Named(const CModelDef* model, const char* name) { return model && model->nameKey == NameKeyUpperCase(name); }

float FlatDistance(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// What a launcher aims at: the player's vehicle unless it is a boat or a bike, else the player flying a jetpack.
CPhysicalEntity* LauncherTarget()
{
    CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
    if (vehicle) {
        const int32_t category = vehicle->HandlingCategory();
        if (category != 1 && category != 2)
            return vehicle;
    }
    // The driver of a boat or bike also gets here, and gives a target only with the jetpack flag
    // set.
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (ped && ped->HasPedFlag(PED_FLAG2_USING_JETPACK))
        return ped;
    return nullptr;
}

// A crane's rope kind and the offset of its top in the crane's frame; 0 for other models.
int32_t CraneRope(const CModelDef* model, float x, CVec3& offset)
{
    if (Named(model, "MagnoCrane_03")) {
        offset = CVec3(0.0f, 36.64f, -1.69f);
        return 4;
    }
    if (Named(model, "TwrCrane_M_02")) {
        offset = CVec3(0.0f, 0.0f, 0.0f);
        return x < 0.0f ? 5 : 7;
    }
    if (Named(model, "quarry_cranearm")) {
        offset = CVec3(0.0f, 0.0f, 59.0f);
        return 6;
    }
    return 0;
}

}   // namespace

void CObjectEntity::UpdateSpecialModel()
{
    const CModelDef* model = GetModel();
    if (Named(model, "mil_samsite") || Named(model, "samsite_SFXRF")) {
        UpdateLauncher();
    } else if (Named(model, "traincross1") || Named(model, "traincross2")) {
        UpdateCrossingBarrier();
    } else {
        CVec3 offset;
        if (const int32_t kind = CraneRope(model, GetPosition().x, offset)) {
            const uintptr_t id = reinterpret_cast<uintptr_t>(this);
            const int32_t rope = CRopeManager::FindRopeForEntity(id);
            int32_t segments = 0;
            float raise = 0.0f;
            if (rope >= 0) {
                // The live rope's values are read back so that the call below passes its present
                // state on; a length of 0.5 becomes 16 segments. Without a rope both stay 0.
                segments = static_cast<int32_t>(CRopeManager::Query(rope, CRopeManager::kQueryLength) * 32.0f);
                raise = CRopeManager::Query(rope, CRopeManager::kQueryExtraLength);
            }
            CVec3 top = MultiplyPoint(GetFullMatrix(), offset);
            top.z += raise;
            CRopeManager::AttachRope(id, kind, false, segments, false, this, 20000, top.x, top.y, top.z);
        }
    }
    if (CGarageManager::IsGarageDoorModel(m_modelIndex))
        CGarageManager::UpdateDoorObject(this);
}

void CObjectEntity::UpdateLauncher()
{
    if (objectFlags & kBrokenIntoPieces)
        return;
    CPlacementMatrix& m = GetFullMatrix();
    const bool west = m.position.x < kWestOfX;
    if (west ? westMissileSitesHeld : eastMissileSitesHeld)
        return;
    // Angle of the forward axis from the x axis; a heading counts from the y axis, hence the
    // quarter turn taken off when it is written back.
    const float a = std::atan2(m.forward.y, m.forward.x);
    CPhysicalEntity* target = LauncherTarget();
    if (target && (target->GetPosition().z < m.position.z - 2.0f || target->GetPosition().y > 2100.0f))
        target = nullptr;

    float heading;
    float d = 0.0f;
    if (!target) {
        heading = a + CFrameClock::timeStep * kIdleTurn;
    } else {
        const CVec3 to = target->GetPosition() - m.position;
        const float b = std::atan2(to.y, to.x);
        // Wrapped so that the launcher turns the short way: from a = 3.0 to b = -3.0 the
        // difference is 0.28, not -6. Within the limit the heading becomes b itself, so it does
        // not swing past the target.
        d = WrapAngleToPi(b - a);
        const float limit = CFrameClock::timeStep * kAimTurn;
        heading = std::fabs(d) > limit ? a + (d > 0.0f ? limit : -limit) : b;
    }
    m.SetHeadingRotation(heading - kPi * 0.5f);
    WritePlacementToRenderObject();

    // d is the error before this turn. The shot also needs a 4000 ms boundary between history[0]
    // and now (3990 and 4010 divide to 0 and 1); a launcher not yet aimed then waits for the next
    // boundary.
    if (target && FlatDistance(target->GetPosition(), m.position) < kLauncherRange && std::fabs(d) < 0.1f &&
        CFrameClock::gameTimeMs / kFirePeriodMs != CFrameClock::history[0] / kFirePeriodMs) {
        const CVec3 direction = m.forward + m.up;
        const CVec3 start = MultiplyPoint(m, CVec3(0.0f, 2.0f, 4.0f));
        CProjectileManager::LaunchProjectile(this, kHeatSeekingRocket, &direction, target, start, 0.0f);
    }
}

void CObjectEntity::UpdateCrossingBarrier()
{
    const CVec3 position = GetPosition();
    const bool wasClosed = (objectFlags & kCrossingClosed) != 0;
    // The search runs for 16 frame numbers out of each 32 and the last answer holds for the
    // others; m_random shifts the phase from object to object.
    if (((CFrameClock::frameCounter + m_random) & 16) == 0) {
        const CWorldEntity* train = CTrainService::FindNearestTrain(false, position.x, position.y);
        if (train && FlatDistance(train->GetPosition(), position) < kCrossingRange)
            objectFlags |= kCrossingClosed;
        else
            objectFlags &= ~kCrossingClosed;
    }
    const bool closed = (objectFlags & kCrossingClosed) != 0;

    const CModelDef* model = GetModel();
    if (Named(model, "traincross1")) {
        // Roads are switched only when the state changes, in a box of 24 units a side around the
        // dummy.
        if (closed != wasClosed && sourceDummy) {
            const CVec3& p = sourceDummy->GetPosition();
            CRoadNetwork::SwitchRoadsInBox(closed ? 1 : 0, 1, false, p.x - kRoadBlockHalfSize,
                                           p.x + kRoadBlockHalfSize, p.y - kRoadBlockHalfSize,
                                           p.y + kRoadBlockHalfSize, p.z - kRoadBlockHalfSize,
                                           p.z + kRoadBlockHalfSize);
        }
        return;
    }

    CPlacementMatrix& m = GetFullMatrix();
    // Rounding may push up.z just past 1, for which acos gives NaN, hence the clamp.
    float angle = std::acos(std::clamp(m.up.z, -1.0f, 1.0f));
    if (closed)
        angle = std::max(angle - CFrameClock::timeStep * kArmSpeed, 0.0f);
    else
        angle = std::min(angle + CFrameClock::timeStep * kArmSpeed, kArmRaised);
    m.SetPitch(angle);
    WritePlacementToRenderObject();
}
