// The police and news helicopters above a wanted player, the frame's search lights and the pilot-hit test.
#include "Code/vehicles/PoliceHeliManager.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgIm3d.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"

// Keeps up to kSlots helicopters hunting the player, spawning, retiring and deleting them to match
// the wanted state's allowance. It also draws the search light beams queued for the frame and
// decides whether a shot hits a pilot. Update runs the whole life cycle and empties the light
// list, so lights must be added after it and before DrawSearchLights in the same frame. The slots
// hold tracked references: one is released before its helicopter is deleted, and a wrecked
// helicopter merely leaves its slot and lives on outside this code.
CHelicopterEntity* CPoliceHeliManager::helis[kSlots] = {};
uint32_t CPoliceHeliManager::nextSpawnTime = 0;
uint8_t CPoliceHeliManager::policeHelisEnabled = 1;
CSearchLightRecord CPoliceHeliManager::searchLights[kSearchLights] = {};
uint32_t CPoliceHeliManager::searchLightCount = 0;

namespace {

constexpr uint32_t kWrecked = 1u << 29;         // second entity flag word
constexpr uint64_t kSunk = 1ull << 30;          // vehicle flag word
constexpr int16_t kNoHelicopterWeather = 19;
constexpr float kConeLength = 100.0f;
constexpr int32_t kConeSteps = 40;

bool IsWreckedOrSunk(const CHelicopterEntity* h)
{
    return (h->m_physicalFlags & kWrecked) || (h->vehicleFlags & kSunk);
}

// Slots are filled through RetargetRef rather than plain assignment, to pair with the UntrackRef
// calls that release them.
void Track(CHelicopterEntity*& slot, CHelicopterEntity* heli) { RetargetRef(slot, heli); }

} // namespace

// Releases the slot references without deleting the helicopters. A spawn time of 0 lets the first
// Update with game time above zero try a spawn at once.
void CPoliceHeliManager::Init()
{
    for (CHelicopterEntity*& slot : helis)
        UntrackRef(slot);
    for (CSearchLightRecord& r : searchLights)
        r = CSearchLightRecord{};
    searchLightCount = 0;
    nextSpawnTime = 0;
    policeHelisEnabled = 1;
}

// Returns false and drops the record when the list is full; the lights already queued stay as they
// are.
bool CPoliceHeliManager::AddSearchLight(const CSearchLightRecord& record)
{
    if (searchLightCount >= kSearchLights)
        return false;
    searchLights[searchLightCount++] = record;
    return true;
}

// The order matters: count the slots, settle the allowance, perhaps spawn, clean up, then send
// away the surplus. The count is taken before the clean-up, so wrecked and fleeing helicopters
// still in a slot hold back a spawn in this call.
void CPoliceHeliManager::Update()
{
    searchLightCount = 0;
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    int32_t allowed = (wanted ? wanted->AllowedAirUnits() : 0);

    int32_t count = 0;
    bool livePolice = false, anyNews = false;
    for (CHelicopterEntity* h : helis) {
        if (!h)
            continue;
        ++count;
        if (h->m_modelIndex == kPoliceModel && !IsWreckedOrSunk(h))
            livePolice = true;
        if (h->m_modelIndex == kNewsModel)
            anyNews = true;
    }
    // A news helicopter joins only while an intact police one is flying, and only one at a time. A
    // wrecked news helicopter still blocks the next until its slot is released.
    const bool news = livePolice && !anyNews && wanted && CWantedState::helicopterPermission;

    // Zeroing the allowance does two jobs: it prevents a spawn below and makes the last loop send
    // every remaining helicopter away.
    if (CAttributeZones::PlayerInNoWeatherZone() || currentArea != 0 || !policeHelisEnabled ||
        CWeatherSystem::oldWeatherType == kNoHelicopterWeather ||
        CWeatherSystem::newWeatherType == kNoHelicopterWeather)
        allowed = 0;

    const uint32_t now = CFrameClock::gameTimeMs;
    // The chosen model must be loaded, so while a news helicopter is due but its model is not
    // loaded, no police helicopter spawns in its place. The timer then stays put and the test
    // repeats on the next call.
    if (CResourceStreamer::IsModelLoaded(news ? kNewsModel : kPoliceModel) && now > nextSpawnTime) {
        // The timer restarts even when the count already meets the allowance, so a rise in the
        // allowance can wait up to 15 seconds for its helicopter.
        nextSpawnTime = now + 15000;
        if (count < allowed) {
            if (CPedEntity* player = CPlayerRecord::GetPed(-1)) {
                for (CHelicopterEntity*& slot : helis) {
                    if (slot)
                        continue;
                    if (CHelicopterEntity* heli = CreatePoliceHeli(player, news))
                        Track(slot, heli);
                    break;
                }
            }
        }
    }

    const CVec3 playerPosition = CPlayerRecord::GetPosition(-1);
    for (CHelicopterEntity*& slot : helis) {
        CHelicopterEntity* h = slot;
        if (!h)
            continue;
        // The wreck is not deleted here; giving up the slot makes room for a replacement.
        if (IsWreckedOrSunk(h)) {
            h->driveState.driveMission = DriveMission::HeliFleePlayer;
            // Only a helicopter already fleeing is deleted, once it is more than 170 units from
            // the player. The local copy h is needed because the slot is released first, and the
            // grid must let go of the entity before the delete.
            UntrackRef(slot);
        } else if (h->driveState.driveMission == DriveMission::HeliFleePlayer &&
                   (h->GetPosition() - playerPosition).LengthSquared() > 170.0f * 170.0f) {
            UntrackRef(slot);
            CWorldGrid::RemoveEntity(h);
            delete h;
        }
    }

    // Earlier slots have priority. With an allowance of 1 and two active helicopters, the first
    // uses it up and the second is told to flee. Helicopters already fleeing use none of the
    // allowance, and nothing here calls them back.
    for (CHelicopterEntity* h : helis) {
        if (!h || h->driveState.driveMission == DriveMission::HeliFleePlayer)
            continue;
        if (allowed >= 1) {
            --allowed;
        } else {
            h->driveState.driveMission = DriveMission::HeliFleePlayer;
            h->flightHeight = 100.0f;
            h->minGroundClearance = 100.0f;
        }
    }
}

CHelicopterEntity* CPoliceHeliManager::CreatePoliceHeli(CPedEntity* player, bool news)
{
    const int32_t model = news ? kNewsModel : kPoliceModel;
    CHelicopterEntity* heli = new CHelicopterEntity(model, 4);
    if (!heli)
        return nullptr;

    const CVec3 p = player->GetPosition();
    // Turns a random byte into an angle from 0 to about 6.26 radians, nearly a full circle, for a
    // start point 250 units from the player.
    float e = static_cast<float>(GameRandom() & 255) * 0.02453125f;
    float x = p.x + 250.0f * std::cos(e), y = p.y + 250.0f * std::sin(e);
    // A point outside the 3000-unit bounds moves to the opposite side of the player. With the
    // player at x = 2900 and angle 0, x = 3150 is rejected and becomes 2650.
    if (y < -3000.0f || y > 3000.0f || x < -3000.0f || x > 3000.0f) {
        e += kPi;
        x = p.x + 250.0f * std::cos(e);
        y = p.y + 250.0f * std::sin(e);
    }
    float z;
    const float dx = x - -2322.0f, dy = y - -1653.0f;
    // Within 350 units of this spot the start moves straight above the player, at a height of at
    // least 560, instead of out on the circle.
    if (dx * dx + dy * dy < 350.0f * 350.0f) {
        x = p.x;
        y = p.y;
        z = std::max(p.z + 200.0f, 560.0f);
    } else {
        z = p.z + 50.0f;
    }
    // Keeps at least 20 units above the ground at the final x and y, so it must follow the choice
    // of position.
    z = std::max(z, CWorldGrid::GroundHeightAt(x, y) + 20.0f);

    heli->EnsureMatrix();
    CPlacementMatrix& m = heli->GetFullMatrix();
    // The start lies at angle e from the player, so adding half a turn points the nose back at the
    // player.
    const float h = e + kPi;
    m.right = CVec3(std::sin(h), -std::cos(h), 0.0f);
    m.forward = CVec3(std::cos(h), std::sin(h), 0.0f);
    m.up = CVec3(0.0f, 0.0f, 1.0f);
    m.position = CVec3(x, y, z);
    heli->SetStatus(VEHICLE_STATUS_PHYSICS);
    heli->vehicleFlags |= VehicleFlag::placedVehicle;
    heli->rotorSpeed = 0.165f;
    if (news) {
        heli->driveState.driveMission = DriveMission::HeliFollowEntityCareful;
        heli->driveState.cruiseSpeed = 35;
        heli->flightHeight = 30.0f;
        heli->minGroundClearance = 27.0f;
    } else {
        heli->driveState.driveMission = DriveMission::HeliToEntity;
        heli->driveState.cruiseSpeed = 70;
        heli->flightHeight = 20.0f;
        heli->minGroundClearance = 12.0f;
    }
    heli->driveState.SetTargetEntity(player);
    // The matrix is complete before this call, so the grid receives the helicopter at its real
    // position.
    CWorldGrid::AddEntity(heli);
    heli->EnsureDriver(6);
    return heli;
}

void CPoliceHeliManager::SetSearchLightStates()
{
    static constexpr int32_t kStates[][2] = {{8, 0},  {6, 1}, {10, 2}, {11, 2}, {12, 1},
                                             {1, 0},  {14, 0}, {7, 2},  {29, 7}, {30, 0}};
    for (const auto& s : kStates)
        SgRenderStateSet(s[0], s[1]);
}

// Writes fixed values, not ones saved by SetSearchLightStates, so a caller's own different
// settings are not brought back.
void CPoliceHeliManager::RestoreRenderStates()
{
    static constexpr int32_t kStates[][2] = {{8, 1}, {6, 1}, {10, 5}, {11, 6}, {12, 0}, {20, 2}, {29, 5}, {30, 2}};
    for (const auto& s : kStates)
        SgRenderStateSet(s[0], s[1]);
}

// Sets no render states itself, so the caller has to put them in place around this call. Each
// record's spot centre and edges are written back as its beam is drawn.
void CPoliceHeliManager::DrawSearchLights()
{
    for (uint32_t i = 0; i < searchLightCount && i < kSearchLights; ++i) {
        CSearchLightRecord& r = searchLights[i];
        DrawSearchLight(r.ownerId, r.drawSpot != 0, &r.spotCentre, &r.spotEdgeA, &r.spotEdgeB, r.origin, r.aim,
                        r.farRadius, r.intensity, 0.05f);
    }
}

// Returns 2 when a ground spot was queued and 0 otherwise; the glow and cone are drawn in both
// cases. The farRadius applies 100 units along the beam, so a beam cut shorter is narrower at its
// end.
int32_t CPoliceHeliManager::DrawSearchLight(uint32_t ownerId, bool drawSpot, CVec3* spotCentre, CVec3* spotEdgeA,
                                            CVec3* spotEdgeB, const CVec3& origin, const CVec3& aim, float farRadius,
                                            float intensity, float nearRadius)
{
    CVec3 dir = aim - origin;
    dir.MakeUnit();
    // Reaching 3 units past the aim point lets the trace meet a surface lying just behind it;
    // without a hit the beam ends there.
    CVec3 end = aim + dir * 3.0f;
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    if (CWorldGrid::TraceLine(origin, end, hit, hitEntity, true, false, false, false, false))
        end = hit.point;

    // The glow, brightest when the light points at the camera.
    const CVec3 camera = CGameCamera::GetPosition();
    CVec3 toCamera = camera - origin;
    toCamera.MakeUnit();
    const float facing = std::max(CVec3::Dot(dir, toCamera), 0.0f);
    // The sixth power narrows the glow sharply: a facing of 0.9 gives about 0.53, and 0.5 only
    // about 0.016.
    const float b = facing * facing * facing * facing * facing * facing;
    CCoronaRegistry::RequestCorona(ownerId, nullptr, 200, 200, 255, static_cast<uint8_t>(b * 255.0f),
                                   origin + toCamera * 15.0f, 0, b * 20.0f, 100.0f, 0.0f, 1.5f, 15.0f, 0, 1);

    // The cone: a near ring around the origin and a far ring brought down to the end's height.
    CVec3 a = CVec3::Cross(dir, CVec3(0.0f, 0.0f, 1.0f));
    a.MakeUnit();
    CVec3 bv = CVec3::Cross(a, dir);
    bv.MakeUnit();
    SgIm3DVertex vertices[2 * (kConeSteps + 1)] = {};
    float nearLevel[kConeSteps + 1] = {};
    CVec3 farPoints[4];
    float maxW = 0.0f;
    for (int32_t i = 0; i <= kConeSteps; ++i) {
        // The step is a fortieth of a full turn, so the last pair of vertices repeats the first
        // and closes the ring.
        const float angle = static_cast<float>(i) * 0.15707964f;
        const CVec3 ring = a * std::sin(angle) + bv * std::cos(angle);
        const CVec3 n = origin + ring * nearRadius;
        const CVec3 f = origin + dir * kConeLength + ring * farRadius;
        CVec3 far = f;
        // Slides the far point along its edge to the height of the end point. With the near point
        // at 50, the far one at -50 and the end at 10, t is 0.4. A level edge has no such crossing
        // and would divide by zero, so it keeps its full length.
        if (f.z != n.z) {
            const float t = (end.z - n.z) / (f.z - n.z);
            far = n + (f - n) * t;
        }
        CVec3 span = far - n;
        // Edges close to level would meet that height very far away, so each is cut to 100 units.
        if (span.LengthSquared() > kConeLength * kConeLength) {
            span.MakeUnit();
            far = n + span * kConeLength;
        }
        vertices[2 * i].position = SgV3d{n.x, n.y, n.z};
        vertices[2 * i + 1].position = SgV3d{far.x, far.y, far.z};
        // Keeps the points at each quarter turn; the bound on i leaves out the repeated last
        // point, which would overrun the four entries.
        if (i % 10 == 0 && i < kConeSteps)
            farPoints[i / 10] = far;
        CVec3 out = n - origin;
        out.MakeUnit();
        // Squaring makes the sides facing toward and away from the camera equally bright, and
        // those at right angles to it dark.
        const float w = CVec3::Dot(out, toCamera) * CVec3::Dot(out, toCamera);
        nearLevel[i] = w;
        maxW = std::max(maxW, w);
    }
    const float level = 0.15f * gDayNightFactor + 0.1f;
    for (int32_t i = 0; i <= kConeSteps; ++i) {
        // Dividing by the largest weight gives the brightest vertex exactly the wanted level. With
        // a day-night factor of 1 that is 0.25, or a colour of 50, 50, 63. Far vertices keep their
        // zero colour, so the beam fades out along its length.
        const float l = maxW > 0.0f ? level * nearLevel[i] / maxW : 0.0f;
        uint8_t* c = vertices[2 * i].colour;
        c[0] = static_cast<uint8_t>(200.0f * l);
        c[1] = static_cast<uint8_t>(200.0f * l);
        c[2] = static_cast<uint8_t>(255.0f * l);
        c[3] = 0;
    }
    uint16_t indices[6 * kConeSteps];
    int32_t count = 0;
    for (int32_t i = 0; i < kConeSteps; ++i) {
        // Even vertices are near and odd ones far, so step 0 gives triangles 0, 3, 1 and 0, 2, 3.
        // A near radius of zero shrinks the ring to a point and the second triangle to nothing, so
        // it is skipped.
        const uint16_t v = static_cast<uint16_t>(2 * i);
        indices[count++] = v;
        indices[count++] = static_cast<uint16_t>(v + 3);
        indices[count++] = static_cast<uint16_t>(v + 1);
        if (nearRadius > 0.0f) {
            indices[count++] = v;
            indices[count++] = static_cast<uint16_t>(v + 2);
            indices[count++] = static_cast<uint16_t>(v + 3);
        }
    }
    if (SgIm3DTransform(vertices, 2 * (kConeSteps + 1), nullptr, SG_IM3D_TRANSFORM_ADDED)) {
        SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, indices, count);
        SgIm3DEnd();
    }

    // These two points lie a quarter turn apart, so their offsets from the end serve as the two
    // half-axes of the spot. They are handed out before the early returns, so callers get them
    // even when no spot is drawn.
    const CVec3 edgeA = farPoints[2] - end;
    const CVec3 edgeB = farPoints[3] - end;
    if (spotCentre)
        *spotCentre = end;
    if (spotEdgeA)
        *spotEdgeA = edgeA;
    if (spotEdgeB)
        *spotEdgeB = edgeB;

    if (!drawSpot)
        return 0;
    const CVec3 centre(end.x, end.y, end.z + 5.0f);
    const float ax = 1.2f * edgeA.x, ay = 1.2f * edgeA.y, bx = 1.2f * edgeB.x, by = 1.2f * edgeB.y;
    // A shallow beam stretches the spot, so one with a half-axis of 100 units or more is not
    // drawn.
    if (ax * ax + ay * ay >= 100.0f * 100.0f || bx * bx + by * by >= 100.0f * 100.0f)
        return 0;
    const float distance = CVec3(camera.x - end.x, camera.y - end.y, 0.0f).Length();
    if (distance >= 25.0f)
        return 0;
    // Fades the spot to nothing at the 25-unit cut-off, so it does not pop out of view. At
    // distance 10 and intensity 1, s is 0.3.
    const float s = (1.0f - 0.04f * distance) * intensity * 0.5f;
    CShadowStore::QueueFrameShadow(2, CShadowStore::textures[CShadowStore::TEX_HEADLIGHT1], centre,
                                   static_cast<int16_t>(255.0f * s), static_cast<uint8_t>(128.0f * s),
                                   static_cast<uint8_t>(200.0f * s), static_cast<uint8_t>(200.0f * s), true, ax, ay, bx,
                                   by, 15.0f, 1.0f, nullptr, false);
    return 2;
}

// One shot can hit several helicopters, since the loop does not stop at the first. The wreck is
// credited to the player's ped whoever fired.
bool CPoliceHeliManager::TestShotHitsPilot(const CVec3& start, const CVec3& end)
{
    const CVec3 shot = end - start;
    // Rejects shots climbing at 30 degrees or more, such as a rise of 10 over a length of 20. A
    // shot of zero length is rejected too.
    if (shot.z >= 0.5f * shot.Length())
        return false;
    bool any = false;
    for (CHelicopterEntity* h : helis) {
        if (!h || (h->m_physicalFlags & PHYS_IMMUNE_TO_BULLETS))
            continue;
        // The pilot is a sphere of radius 0.8 around a point fixed in the helicopter's own space,
        // so it turns with the body.
        const CVec3 pilot = h->LocalToWorld(-0.43f, 1.49f, 1.5f);
        if (CCollisionTests::DistanceToSegment(start, end, pilot) >= 0.8f)
            continue;
        h->pilotHit = (GameRandom() & 1) ? 0.05f : -0.05f;
        h->Wreck(CPlayerRecord::GetPed(-1), false);
        h->ropeDescentsLeft = 0;
        any = true;
    }
    return any;
}
