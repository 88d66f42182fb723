/*
 * Populates the roads around the player with moving vehicles, one attempt at a time. An attempt
 * runs from the traffic caps through the choice of class and model, a spawn point found by walking
 * the road graph, construction and placement on the lane curve, to occupants. It may give up at
 * almost every stage and leave no vehicle behind, so the per-frame update simply tries again.
 * Attempts share static state: the cached seed nodes, the link order, the time of the last police
 * car and the chase timer. The link order has to be set before it is read, and a vehicle belongs
 * to the attempt until it enters the world grid.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/AircraftTraffic.h"
#include "Code/vehicles/BigWheelTruckEntity.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/QuadBikeEntity.h"
#include "Code/vehicles/TrailerEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/gameplay/RestrictedAreas.h"

using namespace traffic;

namespace {

// Also the size of the visited array in FindSpawnPoint, so the walk must stop once this many nodes
// are stored.
constexpr int32_t kMaxWalkNodes = 30;
// Upper bound on the summed 2D length of the links walked from the start node in FindSpawnPoint.
constexpr float kMaxWalkLength = 230.0f;

// A missing wanted state counts as level 0, so callers can switch on the result without a null
// check.
int32_t WantedLevel()
{
    const CWantedState* w = CPlayerRecord::GetWanted(-1);
    return w ? w->level : 0;
}

// The ten gang classes are consecutive, which lets ChooseTrafficModel form a class as
// kClassFirstGang plus a gang index from 0 to 9.
bool IsGangClass(int32_t c) { return c >= CTrafficControl::kClassFirstGang && c < CTrafficControl::kClassFirstGang + 10; }

// Link positions are stored in eighths of a unit: a posX of 804 becomes 100.5. The height is
// always 0, so the result suits 2D distances only, and an unresolved link yields the origin.
CVec3 NavLinkPoint(CNavLinkAddress link)
{
    const CNavLink* l = CRoadNetwork::NavLinkAt(link);
    return l ? CVec3(l->posX * 0.125f, l->posY * 0.125f, 0.0f) : CVec3(0.0f, 0.0f, 0.0f);
}

} // namespace

// Traces the column once from 1000 units above z and once from 1000 below, then keeps the hit
// closer to z. With z at 10, a bridge hit at 25 and a road hit at 9, the road wins. When neither
// trace hits, out is set to 0 and the result is false, so the return value has to be checked
// before the height is used.
bool traffic::GroundNear(float x, float y, float z, float* out)
{
    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    bool found = false;
    float best = 0.0f;
    if (CWorldGrid::TraceVertical(CVec3(x, y, z + 1000.0f), hit, entity, true, false, false, false, false,
                                  z - 1000.0f)) {
        best = hit.point.z;
        found = true;
    }
    if (CWorldGrid::TraceVertical(CVec3(x, y, z - 1000.0f), hit, entity, true, false, false, false, false,
                                  z + 1000.0f)) {
        if (!found || std::fabs(hit.point.z - z) < std::fabs(best - z))
            best = hit.point.z;
        found = true;
    }
    *out = best;
    return found;
}

namespace {

// Extent of the collision box along y, the vehicle's forward axis. A model without a definition or
// shape gives 0, which callers treat as a short vehicle.
float CollisionLength(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    if (!def || !def->colShape)
        return 0.0f;
    return def->colShape->box.max.y - def->colShape->box.min.y;
}

} // namespace

void CTrafficControl::Update()
{
    // Keeps the countdown armed for as long as the cutscene runs. Afterwards the first eligible
    // update takes it from 2 to 1 and the second to 0, which fires the burst of 100 attempts that
    // refills the streets.
    if (CCutscenePlayer::cutsceneRunning) {
        burstCountdown = 2;
        return;
    }
    // Leaves before the timer and the countdown are touched, so a pending burst waits until the
    // gang war is over and the player is back in area 0.
    if (CGangWarManager::IsActive() || currentArea != 0)
        return;
    // A timer set outside a riot area can be as high as 1200. On entering one it is cut to the 240
    // to 480 range used there, so that a staged chase comes sooner.
    if (IsPlayerInRiotArea() && chaseTimer > 480.0f)
        chaseTimer = 240.0f + RandomTimes(240.0f);
    chaseTimer -= CFrameClock::timeStep / 50.0f;
    if (randomVehicleCount <= 44) {
        if (burstCountdown != 0) {
            if (--burstCountdown == 0) {
                for (int32_t i = 0; i < 100; ++i)
                    GenerateRandomVehicle();
                CParkedCarSpawners::spawnAllFrames = 20;
            }
        } else {
            GenerateRandomVehicle();
            GenerateRandomVehicle();
        }
    }
    CTrainService::Update();
    CAircraftTraffic::Update();
    const uint32_t now = CFrameClock::gameTimeMs;
    // The XOR reaches 4096 only if the two times differ in bit 12 or higher, which happens when a
    // 4096 ms boundary lies between them. For 4090 and 4100 it gives 8190 and dispatches; for 4100
    // and 4110 it gives 10 and does not.
    if ((now ^ CFrameClock::history[0]) >= 4096)
        DispatchEmergencyServices();
}

int32_t CTrafficControl::ChooseCopVehicleModel(bool noBike)
{
    // Each response tier answers to its level or to the wanted state's forced flag for it, tested in turn.
    const CWantedState* w = CPlayerRecord::GetWanted(-1);
    if (w && w->NeedsLevel4Units() && ModelLoaded(427) && ModelLoaded(285)) {
        // Two draws out of three miss here and go straight to the streamer's ordinary choice at
        // the end, because the other tiers hang on the else branches and are not tried after this
        // one matched.
        if (static_cast<int32_t>(Rand16() * 3.0f) == 2)
            return 427;
    } else if (w && w->NeedsLevel5Units() && ModelLoaded(490) && ModelLoaded(286)) {
        return 490;
    } else if (w && w->NeedsLevel6Units() && ModelLoaded(432) && ModelLoaded(433) && ModelLoaded(287)) {
        return (GameRandom() & 1) ? 433 : 432;
    }
    return CResourceStreamer::ChooseCopCarModel(noBike);
}

// Draws a class by weight, then a model within it. The class may already be written when the model
// turns out to be missing, so callers must test for -1 before they use either.
int32_t CTrafficControl::ChooseTrafficModel(int32_t* trafficClass)
{
    const float w25 = CPedSpawner::carWeightSpecial, wGang = CPedSpawner::carWeightGang;
    const float wPolice = CPedSpawner::carWeightPolice, wOrdinary = CPedSpawner::carWeightOrdinary;
    // Dividing by the truncated sum makes the class shares cumulative. Weights 1, 2, 1 and 6 give
    // n = 10: x below 0.1 is special, below 0.3 gang, below 0.4 police and the rest ordinary. A
    // sum under 1 means no traffic, and also keeps n from being a zero divisor.
    const int32_t n = static_cast<int32_t>(w25 + wGang + wPolice + wOrdinary);
    if (n < 1)
        return -1;
    if (CCheatCodes::flags[kCheatFewCars] && !OneIn(100))
        return -1;
    const float x = RandomTimes(1.0f);
    const bool everywhere = CCheatCodes::flags[kCheatGangsEverywhere] != 0;
    if (x < w25 / n && !everywhere) {
        *trafficClass = kClassSpecial;
        const int32_t model = CCarModelGroups::groups[28].ids[0];
        return ModelLoaded(model) ? model : -1;
    }
    if (everywhere || x < (w25 + wGang) / n) {
        if (CPedSpawner::noGangCars)
            return -1;
        int32_t total = 0;
        for (uint8_t d : CPedSpawner::gangDensities)
            total += d;
        // Guards the weighted draw below, and applies even with the gangs cheat on: without any
        // gang density no gang car is made.
        if (total == 0)
            return -1;
        // Weighted walk over the densities. With densities 0, 5, 3 and r = 6, gang 0 takes nothing
        // off, gang 1 takes 5 and leaves 1, and 1 is below 3, so gang 2 is chosen. The limit on g
        // keeps the index within the ten gangs.
        int32_t r = static_cast<int32_t>(Rand16() * total);
        int32_t g = 0;
        while (g < 9 && r >= CPedSpawner::gangDensities[g])
            r -= CPedSpawner::gangDensities[g++];
        if (everywhere)
            g = static_cast<int32_t>(Rand16() * 9.0f);
        *trafficClass = kClassFirstGang + g;
        // This pick is only a test that the gang has a usable car; its result is dropped. The
        // model itself is drawn from the gang's group below, group 21 for gang 3.
        const CModelIdList* own = CPedSpawner::gangCarLists[g];
        if (!own || own->PickWeighted(false, false) < 0)
            return -1;
        const CModelIdList& group = CCarModelGroups::groups[18 + g];
        // Empty entries are drawn again without counting; the draws stay bounded for a group of nothing else.
        for (int32_t tries = 0, draws = 0; tries < 10 && draws < 1000; ++draws) {
            const int32_t id = group.ids[static_cast<int32_t>(Rand16() * 23.0f)];
            if (id == 2000)
                continue;
            ++tries;
            if (ModelLoaded(id))
                return id;
        }
        return -1;
    }
    if (x < (w25 + wGang + wPolice) / n) {
        if (CPedSpawner::noPoliceCars || CGangWarManager::IsFightInProgress())
            return -1;
        *trafficClass = kClassPolice;
        return ChooseCopVehicleModel(false);
    }
    *trafficClass = kClassOrdinary;
    // A forced model is returned without a check that it is loaded, so whoever sets it has to see
    // to that.
    if (forcedTrafficModel >= 0)
        return forcedTrafficModel;
    return CPedSpawner::ordinaryCars ? CPedSpawner::ordinaryCars->PickWeighted(false, false) : -1;
}

// Levels 1 and 2 use fixed speeds, while 3 to 6 scale the vehicle's own top speed, from 0.9 up to
// 1.3 times. Without handling data the top speed counts as 0, and so does the cruise speed from
// level 3 upwards.
uint8_t CTrafficControl::CopCruiseSpeed(CVehicleEntity* vehicle)
{
    const float top = vehicle->handling ? vehicle->handling->transmission.topSpeed * 60.0f : 0.0f;
    switch (WantedLevel()) {
    case 0: return static_cast<uint8_t>(12.0f + RandomTimes(4.0f));
    case 1: return 25;
    case 2: return 34;
    case 3: return static_cast<uint8_t>(top * 0.9f);
    case 4: return static_cast<uint8_t>(top * 1.2f);
    case 5: return static_cast<uint8_t>(top * 1.25f);
    case 6: return static_cast<uint8_t>(top * 1.3f);
    default: return 0;
    }
}

// Shifts from intercepting to ramming as the level rises: a quarter of the draws ram at level 2,
// half at level 3 and three quarters from 4 to 6. Every other level only intercepts.
int8_t CTrafficControl::CopCarMission()
{
    switch (WantedLevel()) {
    case 4:
    case 5:
    case 6: return (GameRandom() & 3) != 0 ? DriveMission::RamPlayerOnRoads : DriveMission::InterceptPlayerOnRoads;
    case 3: return (GameRandom() & 1) ? DriveMission::RamPlayerOnRoads : DriveMission::InterceptPlayerOnRoads;
    case 2: return (GameRandom() & 3) != 0 ? DriveMission::InterceptPlayerOnRoads : DriveMission::RamPlayerOnRoads;
    default: return DriveMission::InterceptPlayerOnRoads;
    }
}

// Only a player in a vehicle gets a different mission from level 2 on; against a player on foot
// the level makes no difference.
int8_t CTrafficControl::CopBoatMission()
{
    const bool inVehicle = CPlayerRecord::GetVehicle(-1, false) != nullptr;
    const int32_t level = WantedLevel();
    if (level >= 2 && level <= 6)
        return inVehicle ? 21 : 64;
    return inVehicle ? 4 : 64;
}

// A model without a vehicle definition falls to type 0 and becomes a plain car. The result can be
// null, so the caller must test it, and the caller owns the new vehicle until it is added to the
// world.
CVehicleEntity* CTrafficControl::CreateVehicleOfModel(int32_t model, uint8_t creationSource)
{
    const CVehicleModelDef* def = VehicleDefOf(model);
    const int32_t type = def ? def->vehicleType : 0;
    // Every class takes its slot through the vehicle pool, which answers null when it is full.
    switch (type) {
    case 1: return new CBigWheelTruckEntity(model, creationSource);
    case 2: return new CQuadBikeEntity(model, creationSource);
    case 3: return new CHelicopterEntity(model, creationSource);
    case 4: return new CPlaneEntity(model, creationSource);
    case 11: return new CTrailerEntity(model, creationSource);
    case 5: return new CBoatEntity(model, creationSource);
    case 6: return new CTrainEntity(model, creationSource);
    case 9: {
        CMotorbikeEntity* bike = new CMotorbikeEntity(model, creationSource);
        if (bike)
            bike->madeByTraffic = 1;
        return bike;
    }
    case 10: {
        CBicycleEntity* bike = new CBicycleEntity(model, creationSource);
        if (bike)
            bike->madeByTraffic = 1;
        return bike;
    }
    default: return new CCarEntity(model, creationSource, 1);
    }
}

// Tries 16 random entries instead of scanning the group, so -1 means that no unloaded model turned
// up in the draws, not that every model is loaded.
int32_t CTrafficControl::PickUnloadedGroupModel(int32_t group)
{
    if (group < 0 || group >= CCarModelGroups::kGroupCount || CCarModelGroups::counts[group] <= 0)
        return -1;
    const int32_t count = std::min(CCarModelGroups::counts[group], CModelIdList::kSize);
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t id = CCarModelGroups::groups[group].ids[static_cast<int32_t>(Rand16() * count)];
        if (!ModelLoaded(id))
            return id;
    }
    return -1;
}

// Fixes a random start and direction for one pass over n links; RandomLinkIndex then turns a step
// number into a link. The order is shared static state, so a second call before the pass is over
// would change it midway.
void CTrafficControl::SetRandomLinkOrder(int32_t n)
{
    linkOrderCount = n;
    linkOrderStart = n > 0 ? GameRandom() % n : GameRandom();
    linkOrderForward = (GameRandom() & 0x10) != 0;
}

// For k from 0 to n - 1 each link comes up exactly once. With n = 4, start 1 and backward order
// the indices are 1, 0, 3, 2. Adding n before subtracting k keeps the left side of the modulo
// positive.
int32_t CTrafficControl::RandomLinkIndex(int32_t k)
{
    const int32_t n = linkOrderCount;
    if (n <= 0)
        return 0;
    return linkOrderForward ? (linkOrderStart + k) % n : (linkOrderStart + n - k) % n;
}

// Walks a random path from a seed node until a link crosses the far or near circle around the
// focus. On success the vehicle drives from nodeA to nodeB, fraction is measured from nodeA, and
// point lies on the link. The outputs are written only when the result is true.
bool CTrafficControl::FindSpawnPoint(bool ahead, CVec3* point, CNodeAddress* nodeA, CNodeAddress* nodeB,
                                     float* fraction, bool avoidSwitchedOff, bool roadsOnly, float focusX,
                                     float focusY, float focusZ, float dirX, float dirY, float cosLimit,
                                     float farRadius, float nearRadius)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // Seed cache.
    const float fdx = focusX - seedFocusX, fdy = focusY - seedFocusY;
    // The seeds are looked up again once the focus has moved more than 10 units in the plane (100
    // is the square) or 5 seconds have passed. Many attempts run from nearly the same focus, so
    // most reuse them.
    if (fdx * fdx + fdy * fdy > 100.0f || now > seedExpiry) {
        CRoadNetwork::FindSpawnNodePair(true, focusX, focusY, focusZ, &seedNodes[0], &seedNodes[1]);
        CRoadNetwork::FindSpawnNodePair(false, focusX, focusY, focusZ, &seedNodes[2], &seedNodes[3]);
        seedFocusX = focusX;
        seedFocusY = focusY;
        seedExpiry = now + 5000;
        if (const CRoadNode* s = CRoadNetwork::NodeAt(seedNodes[0])) {
            // The dense traffic flag is only renewed together with the seeds. If the first seed
            // does not resolve, it keeps its previous value.
            bool dense = false;
            if (s->LinkCount() > 0) {
                const CNavLink* l = CRoadNetwork::NavLinkAt(CRoadNetwork::LinkNavLink(seedNodes[0].area, s->firstLink));
                if (l && (l->laneBits & 0x36) != 0) {
                    const float dx = l->posX * 0.125f - focusX, dy = l->posY * 0.125f - focusY;
                    dense = dx * dx + dy * dy < 40.0f * 40.0f && (s->flags & (1u << 13)) != 0;
                }
            }
            CPedSpawner::denseTraffic = dense ? 1 : 0;
        }
    }

    // Start node.
    CNodeAddress b;
    // Fifteen draws in sixteen start from a cached seed, the first of its pair three times out of
    // four. The remaining draw starts at the nearest node and widens the far circle by half,
    // unless roadsOnly rules it out.
    if ((GameRandom() & 15) != 4 || roadsOnly) {
        const int32_t pair = avoidSwitchedOff ? 0 : 2;
        b = (GameRandom() & 3) != 0 ? seedNodes[pair] : seedNodes[pair + 1];
    } else {
        b = CRoadNetwork::FindNearestNode(0, false, false, true, true, focusX, focusY, focusZ, 50.0f);
        farRadius *= 1.5f;
    }
    CRoadNode* bNode = CRoadNetwork::NodeAt(b);
    if (!bNode)
        return false;

    CNodeAddress visited[kMaxWalkNodes];
    int32_t visitedCount = 0;
    visited[visitedCount++] = b;
    float sum = 0.0f;
    while (sum < kMaxWalkLength) {
        const int32_t n = bNode->LinkCount();
        SetRandomLinkOrder(n);
        if (n == 0)
            return false;
        CNodeAddress c;
        CRoadNode* cNode = nullptr;
        // Takes the first neighbour in random order that resolves, has its link data loaded and
        // was not visited yet. Skipping visited nodes keeps the walk from circling; if none is
        // left, the attempt fails.
        for (int32_t k = 0; k < n && !cNode; ++k) {
            const int32_t i = RandomLinkIndex(k);
            const CNodeAddress target = CRoadNetwork::LinkTargetOf(b, i);
            CRoadNode* t = CRoadNetwork::NodeAt(target);
            if (!t)
                continue;
            const CNavLinkAddress nav = CRoadNetwork::LinkNavLink(b.area, bNode->firstLink + i);
            if (nav.IsNone() || !CRoadNetwork::IsAreaLoaded(nav.Area()))
                continue;
            bool seen = false;
            for (int32_t v = 0; v < visitedCount; ++v)
                seen = seen || visited[v] == target;
            if (seen)
                continue;
            c = target;
            cNode = t;
        }
        if (!cNode)
            return false;

        // With avoidSwitchedOff both ends of the link must be switched on; without it every link
        // qualifies. A link that does not qualify is still walked across to reach those beyond it.
        const bool consider = cNode->IsSwitchedOff() ? !avoidSwitchedOff
                                                      : !(avoidSwitchedOff && bNode->IsSwitchedOff());
        if (consider) {
            const CVec3 pb = bNode->Position(), pc = cNode->Position();
            const float dB = Dist2D(pb, CVec3(focusX, focusY, 0.0f)), dC = Dist2D(pc, CVec3(focusX, focusY, 0.0f));
            bool candidate = false;
            CVec3 p;
            float f = 0.0f;
            // Interpolates where the link meets the circle of radius r. With dB = 155, dC = 175
            // and r = 160 the weights are 15 for b and 5 for c, so f is 0.25, a quarter of the way
            // from b to c. The sum cannot be 0, because callers first check that the ends lie
            // strictly on opposite sides.
            auto blend = [&](float r) {
                const float wb = std::fabs(dC - r), wc = std::fabs(dB - r);
                p = (pb * wb + pc * wc) * (1.0f / (wb + wc));
                f = wc / (wb + wc);
            };
            // The product is negative only if one end is inside the circle and the other outside.
            // Points on the far circle must be in view, where distance hides the appearance;
            // points on the near circle must be out of view.
            if ((dB - farRadius) * (dC - farRadius) < 0.0f) {
                blend(farRadius);
                candidate = CGameCamera::SphereInView(p, 5.0f);
            } else if ((dB - nearRadius) * (dC - nearRadius) < 0.0f) {
                blend(nearRadius);
                candidate = !CGameCamera::SphereInView(p, 5.0f);
            }
            // Links that climb more than one unit for every two in the plane are passed over, and
            // the walk goes on.
            if (candidate && std::fabs(pb.z - pc.z) <= 0.5f * Dist2D(pb, pc)) {
                CNodeAddress a2 = b, b2 = c;
                // Half of the points get the opposite driving direction. The fraction has to be
                // mirrored along with the ends, 0.25 becoming 0.75, so that it still counts from
                // the first node.
                if ((GameRandom() & 8) == 0) {
                    a2 = c;
                    b2 = b;
                    f = 1.0f - f;
                }
                const CRoadNode* nb = CRoadNetwork::NodeAt(b2);
                if (nb->Has(NODE_RESTRICTED_ENTRY) && CRoadNetwork::IsDeadEndAhead(b2, a2) && avoidSwitchedOff)
                    return false;
                float kx = p.x - focusX, ky = p.y - focusY;
                const float len = std::sqrt(kx * kx + ky * ky);
                if (len > 0.0f)
                    kx /= len, ky /= len;
                // Cosine of the angle between the wanted direction and the line from the focus to
                // the point. Ahead means inside the cone, otherwise anywhere outside it. A miss
                // ends the whole attempt rather than continuing the walk.
                const float k = kx * dirX + ky * dirY;
                if (ahead ? !(k > cosLimit) : (k > cosLimit))
                    return false;
                std::snprintf(debugText, sizeof debugText, "tell Halm it happened again %d/%d %d/%d", a2.area,
                              a2.index, b2.area, b2.index);
                *point = p;
                *nodeA = a2;
                *nodeB = b2;
                *fraction = f;
                return true;
            }
        }
        visited[visitedCount++] = c;
        sum += Dist2D(bNode->Position(), cNode->Position());
        // Stops as soon as the array is full, so the next round never writes past its end.
        if (visitedCount >= kMaxWalkNodes)
            return false;
        b = c;
        bNode = cNode;
    }
    return false;
}

// Makes at most one vehicle. The cheap tests come before construction; after it, position,
// visibility, room and direction of approach can still reject the vehicle, and each such exit
// deletes it.
void CTrafficControl::GenerateRandomVehicle()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    const int32_t level = wanted ? wanted->level : 0;

    // Caps.
    const int32_t total =
        randomCopCount + randomVehicleCount + missionVehicleCount + medicVehicleCount + firefighterVehicleCount;
    float m = carDensityMultiplier;
    if (CAttributeZones::PlayerInSparseTrafficZone())
        m *= 0.6f;
    const float f = CPedSpawner::DenseTrafficFactor();
    const float weights = CPedSpawner::carWeightSpecial + CPedSpawner::carWeightGang + CPedSpawner::carWeightPolice +
                          CPedSpawner::carWeightOrdinary;
    if (total >= f * m * maxRandomVehicles || total >= m * f * weights)
        return;

    // Class and model: the police first.
    int32_t trafficClass = kClassOrdinary;
    int32_t model = -1;
    // Pursuit cars are rationed by time: from level 4 there is no wait, at level 3 more than 5
    // seconds must have passed since the last police car, and at level 2 more than 8.
    if (wanted && level > 1 && randomCopCount < wanted->maxPoliceCars && wanted->pursuerCount < wanted->maxPursuers &&
        currentArea == 0 && !CGangWarManager::IsFightInProgress() &&
        (level >= 4 || (level == 3 && now > lastCopCarTime + 5000) || now > lastCopCarTime + 8000)) {
        trafficClass = kClassPolice;
        model = ChooseCopVehicleModel(false);
    } else {
        model = ChooseTrafficModel(&trafficClass);
        if (model == -1)
            return;
        // While the player is wanted, a police car that comes up in the ordinary draw is dropped,
        // so that it cannot get around the limits and waiting times tested above.
        if ((trafficClass == kClassPolice || trafficClass == kClassPoliceBoat) && level > 0)
            return;
    }
    // In a riot area 55 draws out of 128, about 43 percent, replace whatever was chosen with
    // police.
    if (IsPlayerInRiotArea() && !CRestrictedAreas::secondRiotFlag && (GameRandom() & 127) < 55) {
        trafficClass = kClassPolice;
        model = ChooseCopVehicleModel(false);
    }
    // No police model loaded: nothing to make.
    if (model < 0)
        return;

    // Direction of interest.
    const CVec3 front = CGameCamera::GetViewDirection();
    // These defaults serve the camera that looks almost straight down: a limit of -1 accepts
    // practically every direction.
    float dirX = 0.707f, dirY = 0.707f, cosLimit = -1.0f;
    bool ahead = true, topDown = false;
    const CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    const float playerSpeed =
        playerVehicle ? std::sqrt(playerVehicle->moveSpeed.x * playerVehicle->moveSpeed.x +
                                  playerVehicle->moveSpeed.y * playerVehicle->moveSpeed.y)
                      : 0.0f;
    const uint32_t frame = CFrameClock::frameCounter;
    if (front.z < -0.9f) {
        topDown = true;
    } else if (playerVehicle && playerSpeed > 0.1f) {
        dirX = playerVehicle->moveSpeed.x / playerSpeed;
        dirY = playerVehicle->moveSpeed.y / playerSpeed;
        // The frame number rotates through the cones. Above speed 0.4, three frames in four look
        // ahead, two within about 32 degrees (0.85) and one within 45 (0.707), and the fourth
        // looks elsewhere. At lower speed the split is even, as more traffic reaches the player
        // from other sides.
        const uint32_t phase = frame & 3;
        if (playerSpeed > 0.4f) {
            ahead = phase != 3;
            cosLimit = phase <= 1 ? 0.85f : 0.707f;
        } else {
            ahead = phase <= 1;
            cosLimit = phase == 0 ? 0.85f : 0.707f;
        }
    } else {
        const float h = std::sqrt(front.x * front.x + front.y * front.y);
        dirX = h > 0.0f ? front.x / h : 0.0f;
        dirY = h > 0.0f ? front.y / h : 1.0f;
        ahead = (frame & 1) == 0;
        cosLimit = 0.707f;
    }

    // Spawn point.
    const float scale = CGameCamera::lodScale;
    const CVec3 focus = CPlayerRecord::GetFocusPosition(-1);
    CVec3 p;
    CNodeAddress a, b;
    float t = 0.0f;
    // Only police after a wanted player may use switched-off nodes. The radii match the visibility
    // test further down: about 160 for places in view, 38 for those out of view.
    if (!FindSpawnPoint(ahead, &p, &a, &b, &t, !(trafficClass == kClassPolice && level > 0), false, focus.x, focus.y,
                        focus.z, dirX, dirY, cosLimit, 160.0f * scale, 38.0f))
        return;
    const CRoadNode* nodeA = CRoadNetwork::NodeAt(a);
    const CRoadNode* nodeB = CRoadNetwork::NodeAt(b);
    if (!nodeA || !nodeB)
        return;
    // The lower rate of the two nodes is the chance in sixteenths, less one: rate 7 passes for
    // draws 0 to 7, half the time, and rate 15 always passes.
    if (std::min(nodeA->SpawnRate(), nodeB->SpawnRate()) < (GameRandom() & 15))
        return;

    // Water.
    bool boat = false;
    float clearRadius = 8.0f;
    // On water the road model chosen earlier is replaced. Police become the police boat class;
    // other classes keep theirs and are marked by the boat flag alone, which later steps test.
    if (nodeA->IsWaterNode()) {
        if (trafficClass == kClassPolice) {
            trafficClass = kClassPoliceBoat;
            model = kPoliceBoatModel;
            if (!ModelLoaded(model)) {
                // Only asks for the model and gives up; a later attempt can use it once it has
                // been loaded.
                CResourceStreamer::RequestResource(model, 8);
                return;
            }
        } else {
            model = CPedSpawner::boats ? CPedSpawner::boats->FindLeastUsed(1) : -1;
            if (model < 0 || !ModelLoaded(model))
                return;
        }
        boat = true;
        clearRadius = 40.0f;
    }
    if (AnythingWithin(p, clearRadius))
        return;

    // Lanes.
    const CNavLinkAddress navL = CRoadNetwork::NavLinkBetween(a, b);
    const CNavLink* link = CRoadNetwork::NavLinkAt(navL);
    if (!link)
        return;
    // Counts the lanes that lead from a to b. A link stores its lanes relative to its own node A,
    // so the side to read depends on which end b is.
    const int32_t lanes = link->NodeA() == b ? link->LanesToA() : link->LanesFromA();
    const CVehicleModelDef* def = VehicleDefOf(model);
    const int32_t vehicleType = def ? def->vehicleType : 0;
    // Without a lane in this direction nothing may spawn, which also protects the modulo by lanes
    // below. Models 431 and 437 need at least two lanes, while bicycles, type 10, are kept off
    // such roads.
    if (lanes < 2 ? (model == 431 || model == 437 || lanes == 0) : vehicleType == 10)
        return;

    // Zone.
    bool special = false;
    const CZoneInfo* playerInfo = CZoneMap::GetZoneInfoAt(focus, nullptr);
    if (playerInfo) {
        if (const CZoneInfo* info = CZoneMap::GetZoneInfoAt(p, nullptr)) {
            // Zones of kinds 17, 18 and 19 only receive traffic while the player is in a zone of
            // the same kind. Vehicles there are marked special and get neither a fast driver nor a
            // staged chase.
            const int32_t kind = info->GetFlags() & 31;
            if (kind == 17 || kind == 18 || kind == 19) {
                if (kind != (playerInfo->GetFlags() & 31))
                    return;
                special = true;
            }
        }
    }

    // Create.
    CVehicleEntity* v = CreateVehicleOfModel(model, 1);
    // From here until AddEntity nothing else holds the vehicle, so every early return has to
    // delete it.
    if (!v)
        return;
    CVehicleDriveState& d = v->driveState;
    d.previousNode = CNodeAddress{};
    d.currentNode = a;
    d.nextNode = b;
    switch (trafficClass) {
    case kClassPoliceBoat:
        d.manoeuvre = 0;
        d.cruiseSpeed = static_cast<uint8_t>(14.0f + RandomTimes(4.0f));
        d.driveStyle = DriveStyle::Evasive;
        d.driveMission = CopBoatMission();
        v->SetVehicleFlag(VehicleFlag::copCreatedByTraffic, true);
        break;
    case kClassPolice:
        d.manoeuvre = 0;
        if (level == 0) {
            d.cruiseSpeed = static_cast<uint8_t>(18.0f + RandomTimes(6.0f));
            d.driveStyle = DriveStyle::Cautious;
            d.driveMission = DriveMission::Cruise;
        } else {
            d.cruiseSpeed = CopCruiseSpeed(v);
            d.driveMission = v->HandlingCategory() == 2 ? 43 : CopCarMission();
            d.driveStyle = DriveStyle::Evasive;
        }
        if (model == 490)
            v->colours[0] = v->colours[1] = 0;
        v->SetVehicleFlag(VehicleFlag::copCreatedByTraffic, true);
        break;
    default: {
        int32_t speed = static_cast<int32_t>(13.0f + RandomTimes(8.0f));
        // Vehicles longer than 10 units drive at three quarters speed, 20 becoming 15. For boats
        // the value is then overwritten.
        if (CollisionLength(model) > 10.0f)
            speed = speed * 3 / 4;
        if (boat)
            speed = (model == 446 || model == 452 || model == 493) ? static_cast<int32_t>(25.0f + RandomTimes(10.0f))
                                                                    : static_cast<int32_t>(15.0f + RandomTimes(9.0f));
        d.cruiseSpeed = static_cast<uint8_t>(speed);
        d.manoeuvre = 0;
        d.driveStyle = DriveStyle::Cautious;
        d.driveMission = DriveMission::Cruise;
        break;
    }
    }
    if (model == 423)
        v->SetVehicleFlag(VehicleFlag::sirenOn, true);

    d.nextNavLink = navL.value;
    // The same lane is used for the current and the next link, so the starting curve involves no
    // lane change.
    const int32_t lane = GameRandom() % lanes;
    d.currentLane = d.nextLane = static_cast<int8_t>(lane);

    // Fast driver.
    int32_t odds = 200;
    if (IsPlayerInRiotArea())
        odds = 80;
    else if (v->HandlingCategory() == 2)
        odds = 50;
    else if (v->HandlingCategory() == 4)
        odds = 10;
    bool fastDriver = false;
    // The cheat makes every eligible vehicle fast instead of one in odds. Moving t to 1 aims at
    // the end of the link; the clamp below pulls it back by the vehicle's margin.
    if (!special && !boat && trafficClass != kClassPolice &&
        (CCheatCodes::flags[kCheatFastTraffic] || OneIn(odds))) {
        fastDriver = true;
        t = 1.0f;
    }

    // Fraction clamp.
    const CVec3 pa = nodeA->Position(), pb = nodeB->Position();
    // Half the length plus one unit is kept free at both ends. A vehicle of length 6 has w = 4, so
    // on a link of 40 t stays within 0.1 and 0.9. On a link of 7 the margins would overlap and the
    // middle is taken.
    const float w = CollisionLength(model) * 0.5f + 1.0f;
    const float linkLength = Dist2D(pa, pb);
    if (w <= linkLength * 0.5f) {
        t = std::max(t, w / linkLength);
        t = std::min(t, 1.0f - w / linkLength);
    } else {
        t = 0.5f;
    }

    // The link A came from.
    d.nextLinkDir = NodeBelow(a, b) ? -1 : 1;
    const int32_t aLinks = nodeA->LinkCount();
    // A node whose only link leads to B offers no link the vehicle could have arrived by, and the
    // lane curve needs one.
    if (aLinks == 1) {
        delete v;
        return;
    }
    CNavLinkAddress navC;
    int32_t k = 0;
    // Draws until the link differs from the one to B. The draws are bounded, so the result is
    // compared once more afterwards. k must stay the index of navC, because the direction below is
    // worked out from it.
    for (int32_t draws = 0; draws < 64; ++draws) {
        k = GameRandom() % aLinks;
        navC = CRoadNetwork::LinkNavLink(a.area, nodeA->firstLink + k);
        if (!(navC == navL))
            break;
    }
    if (navC == navL || navC.IsNone() || !CRoadNetwork::IsAreaLoaded(navC.Area())) {
        delete v;
        return;
    }
    d.currentNavLink = navC.value;
    d.currentLinkDir = NodeBelow(CRoadNetwork::LinkTargetOf(a, k), a) ? -1 : 1;

    // Matrix.
    if (!v->m_matrix)
        v->EnsureMatrix();
    CPlacementMatrix& mat = *v->m_matrix;
    CVec3 fwd = pb - pa;
    const float fl = std::sqrt(fwd.x * fwd.x + fwd.y * fwd.y + fwd.z * fwd.z);
    fwd = fl > 0.0f ? fwd * (1.0f / fl) : CVec3(1.0f, 0.0f, 0.0f);
    float hx = pb.x - pa.x, hy = pb.y - pa.y;
    const float hl = std::sqrt(hx * hx + hy * hy);
    hx = hl > 0.0f ? hx / hl : 1.0f;
    hy = hl > 0.0f ? hy / hl : 0.0f;
    mat.forward = fwd;
    // The heading turned clockwise in the plane: driving along (0, 1) gives right = (1, 0). It has
    // no height part, so the vehicle does not start with a roll on a sloping link.
    mat.right = CVec3(hy, -hx, 0.0f);
    mat.up = CVec3(0.0f, 0.0f, 1.0f);

    // Progress on the coupling curve.
    CVec3 pc = NavLinkPoint(navC), pn = NavLinkPoint(navL);
    float u;
    const float pnA = Dist2D(pn, pa), pnB = Dist2D(pn, pb);
    // The curve runs from one link's point to the next, around the node between them. If the next
    // link's point is at or before t on the way from A to B, the vehicle is already past it: with
    // the point at 0.5 and t at 0.7 the drive state is moved on, and both links are read from it
    // again.
    if (pnA + pnB > 0.0f && pnA / (pnA + pnB) <= t) {
        CruiseNextLink(v);
        pc = NavLinkPoint(CNavLinkAddress{d.currentNavLink});
        pn = NavLinkPoint(CNavLinkAddress{d.nextNavLink});
        const float den = Dist2D(pn, pb) + Dist2D(pc, pb);
        // Progress around B: with the current link's point 20 units before B, p 12 before it and
        // the next point 20 beyond, u is (20 - 12) / 40 = 0.2. The lower limit catches a p that
        // lies farther from B than the link's point.
        u = den > 0.0f ? std::max((Dist2D(pc, pb) - Dist2D(p, pb)) / den, 0.0f) : 0.0f;
    } else {
        // Progress around A: with the current link's point 20 units before A, p 5 past it and the
        // next point 20 past it, u is 25 / 40 = 0.625.
        const float den = pnA + Dist2D(pc, pa);
        u = den > 0.0f ? (Dist2D(p, pa) + Dist2D(pc, pa)) / den : 0.0f;
    }
    u = std::min(u, 1.0f);

    // Path timing.
    d.nextNodeSignal = static_cast<int8_t>((nodeB->flags >> 12) & 3);
    d.speedFactor = d.nextNodeSignal == 0 ? 0.65f : d.nextNodeSignal == 2 ? 2.3f : 1.0f;
    d.pathSpeed = d.speedFactor * d.cruiseSpeed;
    const bool bicycle = v->vehicleKind == 10;
    CVec3 from, fromDir, to, toDir;
    LanePoint(CNavLinkAddress{d.currentNavLink}, d.currentLinkDir, d.currentLane, bicycle, &from, &fromDir);
    LanePoint(CNavLinkAddress{d.nextNavLink}, d.nextLinkDir, d.nextLane, bicycle, &to, &toDir);
    const float duration = d.pathSpeed > 0.0f ? 1000.0f / d.pathSpeed * CurveLength(from, to, fromDir, toDir) : 0.0f;
    // Milliseconds needed for the curve: length 26 at path speed 13 takes 2000. At least 1 is kept
    // because the duration is used as a divisor below.
    d.linkDuration = std::max(static_cast<int32_t>(duration), 1);
    // Dates the start back so that the vehicle appears in the middle of its curve: with u = 0.25
    // and 2000 ms it began 500 ms ago. Early in a game this can be negative; going through a
    // signed type lets it wrap, and the unsigned subtraction below undoes the wrap.
    d.linkStartTime = static_cast<uint32_t>(static_cast<int64_t>(now - u * d.linkDuration));
    CVec3 q, vel;
    CurvePoint(from, to, fromDir, toDir, static_cast<float>(d.linkDuration), &q, &vel,
               static_cast<float>(now - d.linkStartTime) / d.linkDuration);

    // Position.
    CVec3 back = pa - pb;
    const float bl = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
    if (bl > 0.0f)
        back = back * (1.0f / bl);
    // Set 2 units back from the curve point against the driving direction. The height is only a
    // first guess between the two nodes, replaced by the water or ground height below.
    CVec3 pos(q.x + back.x * 2.0f, q.y + back.y * 2.0f, (1.0f - t) * pa.z + t * pb.z);
    if (boat) {
        float water = 0.0f;
        if (!CWaterSurface::SampleHeight(pos.x, pos.y, pos.z, &water)) {
            delete v;
            return;
        }
        pos.z = water;
        v->cullDistance = 255;
    } else {
        float ground = 0.0f;
        // Ground more than 7 units from the interpolated height is taken to be another level, such
        // as a road above or below, and the vehicle is dropped.
        if (!GroundNear(pos.x, pos.y, pos.z, &ground) || std::fabs(ground - pos.z) > 7.0f) {
            delete v;
            return;
        }
        pos.z = ground + v->RideHeight();
    }
    v->SetPosition(pos);
    v->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);

    // Status.
    uint8_t status;
    // Boats and pursuing police run with full physics from the start, while police on a plain
    // cruise follow the cheaper traffic status.
    if (trafficClass == kClassPoliceBoat || boat)
        status = VEHICLE_STATUS_PHYSICS;
    else if (trafficClass == kClassPolice)
        status = d.driveMission == DriveMission::Cruise ? VEHICLE_STATUS_TRAFFIC : VEHICLE_STATUS_PHYSICS;
    else
        status = v->GetStatus() == VEHICLE_STATUS_PHYSICS ? VEHICLE_STATUS_PHYSICS : VEHICLE_STATUS_TRAFFIC;
    v->SetStatus(status);

    SetVehicleAlpha(v, 0);
    if (CCheatCodes::flags[kCheatTrafficUpgrade] && v->vehicleKind == 0 && CCheatCodes::trafficUpgradeId >= 0)
        v->AddUpgrade(CCheatCodes::trafficUpgradeId);

    // Visibility.
    const float dist = Dist2D(focus, pos);
    const float r = static_cast<float>(std::max<int32_t>(v->cullDistance, 170));
    // In view, a vehicle may only appear far off, between 150 and r, and at least 120 from the
    // camera, all scaled by the detail factor. Out of view it must be close: within 45 units for r
    // = 170, or 67.5 for a boat with 255. The view from above skips the second limit.
    if (v->IsBoundingSphereInView()) {
        if (!(150.0f * scale <= dist && dist <= r * scale) || Dist2D(CGameCamera::GetPosition(), pos) < 120.0f * scale ||
            topDown || model == 484) {
            delete v;
            return;
        }
    } else if (!topDown && dist > r / 170.0f * 45.0f) {
        delete v;
        return;
    }

    // Room at the final place, and coming towards the player.
    CVec3 centre;
    v->GetBoundingSphere(centre);
    const CCollisionShape* shape = v->GetCollisionShape();
    if (AnythingWithin(centre, shape ? shape->sphere.radius : 0.0f)) {
        delete v;
        return;
    }
    const CVec3* pv = CPlayerRecord::GetVelocity(-1);
    const CVec3 playerVelocity = pv ? *pv : CVec3(0.0f, 0.0f, 0.0f);
    // Relative velocity times the offset from the player, negative when the gap closes. The curve
    // velocity is per second, hence the division by 60. At offset 100, a car coming at 12 against
    // a player moving at 0.3 gives (-0.2 - 0.3) * 100 = -50 and stays. Zero is refused too.
    const float approach = (vel.x / 60.0f - playerVelocity.x) * (p.x - focus.x) +
                           (vel.y / 60.0f - playerVelocity.y) * (p.y - focus.y);
    if (!(approach < 0.0f)) {
        delete v;
        return;
    }

    // Accepted.
    if (CVehicleModelDef* vdef = VehicleDefOf(model))
        vdef->ChooseColours(&v->colours[0], &v->colours[1], &v->colours[2], &v->colours[3], 1);
    // The last rejection is behind us: once the grid holds the vehicle, no path below deletes it.
    CWorldGrid::AddEntity(v);
    if (model == 531 || model == 532 || v->vehicleKind == 10)
        d.cruiseSpeed = static_cast<uint8_t>(d.cruiseSpeed / 3);
    if (IsPlayerInRiotArea())
        v->health = static_cast<float>(GameRandom() % 1000);
    if (trafficClass == kClassPolice)
        lastCopCarTime = now;
    if (model == 457) {
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        d.driveStyle = DriveStyle::Evasive;
    }

    // The static_cast checks nothing itself, so this test must come first: other vehicle classes
    // can reach this point as well.
    if (v->physicsClass == 0) {
        if (IsGangClass(trafficClass)) {
            if (OneIn(8))
                static_cast<CCarEntity*>(v)->DamageRandomly(true);
        } else if (trafficClass == kClassOrdinary || trafficClass == kClassPolice) {
            if (OneIn(20))
                static_cast<CCarEntity*>(v)->DamageRandomly(false);
        }
    }
    if (v->vehicleKind == 9 && d.driveStyle == DriveStyle::Cautious) {
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        d.driveStyle = DriveStyle::EvasivePedSafe;
    }

    // Occupants.
    if (trafficClass != kClassPolice && !boat && level == 0 && !special &&
        (CCheatCodes::flags[kCheatFastTraffic] || chaseTimer <= 0.0f) && StagePoliceChase(v, trafficClass, a)) {
        // The timer is only set again after a chase was really staged. If staging fails, it stays
        // expired, the vehicle gets its occupants from the branches below, and the next suitable
        // vehicle tries again.
        chaseTimer = IsPlayerInRiotArea() ? 240.0f + RandomTimes(240.0f) : 600.0f + RandomTimes(600.0f);
    } else if (fastDriver) {
        const bool convoyModel = model == 461 || model == 463 || model == 521 || model == 522 || model == 581 ||
                                 model == 586;
        // When a convoy forms, its leader gets a driver but keeps normal traffic behaviour. If it
        // does not, the vehicle falls through to the ordinary fast driver setup.
        if (convoyModel && !CRestrictedAreas::riotFlag && OneIn(7) && AddConvoy(v, trafficClass)) {
            AddOccupants(v, trafficClass, 1, 1, 0, 99);
        } else {
            AddOccupants(v, trafficClass, 1, 1, 0, 99);
            v->SetStatus(VEHICLE_STATUS_PHYSICS);
            d.driveStyle = DriveStyle::Evasive;
            d.cruiseSpeed = static_cast<uint8_t>(d.cruiseSpeed + 10);
            // Gives the vehicle speed at once, so it does not start from rest: a cruise speed of
            // 20 raised to 30 becomes 0.6 along the forward axis.
            v->moveSpeed = mat.forward * (d.cruiseSpeed * 0.02f);
            if (v->driver && (CCheatCodes::flags[kCheatFastTraffic] || IsPlayerInRiotArea()))
                v->driver->SetPedFlag(PED_FLAG2_RECKLESS_DRIVER, true);
            v->SetVehicleFlag(VehicleFlag::recklessDriver, true);
        }
    } else if (trafficClass == kClassPolice || trafficClass == kClassPoliceBoat) {
        AddPoliceOccupants(v, false);
    } else {
        // The flag is up only during this call and has to be lowered right after it, or occupants
        // created elsewhere would count as traffic too.
        creatingTrafficOccupants = true;
        AddOccupants(v, trafficClass, 0, 0, 0, 99);
        creatingTrafficOccupants = false;
    }

    if (trafficClass == kClassPolice || trafficClass == kClassPoliceBoat)
        v->SetCountedAsPolice(true);
    // The cap of 120 also keeps the counter from wrapping around in its uint8_t.
    if (CVehicleModelDef* vdef = VehicleDefOf(model))
        vdef->recentUses = static_cast<uint8_t>(std::min(vdef->recentUses + 1, 120));
}
