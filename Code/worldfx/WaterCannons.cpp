/*
 * Keeps a small fixed pool of water jets, each a ring of moving points, and turns them into
 * dousing, pushed peds, ribbons, splashes and sound. FireFromVehicle aims the cannon and hands one
 * point at a time to AddPoint, which stores it at the head of that vehicle's jet. Update moves the
 * heads on, lets the points fly and gives a record back once its ring is empty; Render walks a
 * ring from its newest point backwards. They share the jets array, and Init has to run first,
 * because it clears the records and sets up their sounds.
 */
#include "Code/worldfx/WaterCannons.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgRenderState.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxInstance.h"
#include "Code/worldfx/FxSystem.h"

namespace {

constexpr int32_t kJetPoints = CWaterCannon::kPoints;
constexpr uint32_t kHeadDelayMs = 150;
constexpr float kGravity = 0.004f;
constexpr float kDouseRadius = 2.0f;
constexpr float kDouseAmount = 0.5f;
constexpr float kPedReachSquared = 5.0f;
constexpr float kLinkSquared = 25.0f;   // points farther apart than 5 are not joined
constexpr float kSideLength = 0.05f;
constexpr int32_t kCannonViewMode = 18;

// The per-model constants of the cannon.
struct CannonModel {
    float pitchOffset;
    float pitchMin;
    float pitchMax;
    float pushOut;
    float launchFactor;
    int32_t frame;   // the car part whose frame is the nozzle
};
constexpr CannonModel kModel601 = {0.383972f, -0.174533f, 0.610865f, 2.0f, 0.4f, 21};
constexpr CannonModel kModel407 = {0.261799f, -0.349066f, 0.349066f, 1.2f, 0.5f, 20};

// Model 601 has its own numbers and any other vehicle gets those of 407, so a further cannon model
// needs a case here.
const CannonModel& ModelOf(const CVehicleEntity* vehicle)
{
    return vehicle->m_modelIndex == 601 ? kModel601 : kModel407;
}

float CannonStepTowards(float value, float target, float maxStep)
{
    return value + std::clamp(target - value, -maxStep, maxStep);
}

// One particle of a pre-created effect at the point with its velocity.
void EmitJetParticle(int32_t effectIndex, const CVec3& at, const CVec3& velocity, const CFxParticleParams& params)
{
    if (CFxEffectInstance* effect = CFxSystem::PreCreated(effectIndex))
        effect->EmitParticle(at, velocity, params, 0, 0.0f, -1.0f, 1.2f, 0.6f);
}

CVec3 JetUnit(CVec3 v)
{
    v.MakeUnit();
    return v;
}

// A vector of three uniform [0, 1) components at the side vectors' length.
CVec3 RandomSide()
{
    // Separate locals fix the order of the draws as x, y, z; as constructor arguments their order
    // would be unspecified.
    const float x = GameRandomUnit();
    const float y = GameRandomUnit();
    const float z = GameRandomUnit();
    return JetUnit(CVec3(x, y, z)) * kSideLength;
}

// Three separate quads of four vertices, two triangles each. The pattern 0-1-2, 1-3-2 relies on
// RenderJet's corner order: from minus, from plus, to minus, to plus.
constexpr uint16_t kRibbonIndices[18] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6, 8, 9, 10, 9, 11, 10};

} // namespace

void CWaterCannons::Reset(CWaterCannon& jet)
{
    // Points and velocities keep their old values, since they are read only where the active flag
    // is set. The sound is left alone too, so reusing a record needs no second sound Init.
    jet.owner = nullptr;
    jet.ownerHandle = -1;
    jet.head = 0;
    jet.startTime = CFrameClock::gameTimeMs;
    for (int32_t i = 0; i < kJetPoints; ++i)
        jet.active[i] = 0;
}

void CWaterCannons::Init()
{
    for (CWaterCannon& jet : jets) {
        Reset(jet);
        jet.sound.Init(&jet);
    }
}

void CWaterCannons::StopSounds()
{
    for (CWaterCannon& jet : jets)
        jet.sound.Stop();
}

void CWaterCannons::Update()
{
    for (int32_t r = 0; r < kJets; ++r) {
        CWaterCannon& jet = jets[r];
        jet.sound.Update();
        if (jet.owner)
            UpdateJet(jet, r);
    }
}

void CWaterCannons::AddPoint(CVehicleEntity* owner, const CVec3& position, const CVec3& velocity)
{
    // The search for the owner's own jet comes first, so a vehicle holds at most one record. The
    // owner must not be null, because null is the mark of a free record.
    CWaterCannon* jet = nullptr;
    for (CWaterCannon& j : jets)
        if (j.owner == owner) {
            jet = &j;
            break;
        }
    if (!jet) {
        for (CWaterCannon& j : jets)
            if (!j.owner) {
                jet = &j;
                break;
            }
        if (!jet)
            return;
        Reset(*jet);
        jet->owner = owner;
        jet->ownerHandle = CEntityPools::VehicleHandle(owner);
    }
    // The head is not moved here but in UpdateJet. A second point added before the head moves
    // replaces the first one.
    jet->points[jet->head] = position;
    jet->velocities[jet->head] = velocity;
    jet->active[jet->head] = 1;
}

void CWaterCannons::FireFromVehicle(CVehicleEntity* vehicle, const CVec3* target)
{
    if (!vehicle)
        return;
    const CannonModel& model = ModelOf(vehicle);
    const float dt = CFrameClock::timeStep;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();

    if (vehicle == CPlayerRecord::GetVehicle(-1, false)) {
        if (CGameCamera::GetActiveMode() == kCannonViewMode) {
            // The transposed matrix brings the camera direction into the vehicle's own axes.
            // Heading 0 is straight ahead along y and grows towards negative x: a local direction
            // of (-1, 0, 0) gives atan2(1, 0), a quarter turn.
            const CVec3 d = MultiplyDirectionTransposed(CGameCamera::cameraMatrix.forward, m);
            const float heading = std::atan2(-d.x, d.y);
            const float pitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)) + model.pitchOffset;
            // Wrapping the difference makes the cannon take the short way round. From 3.1 to -3.1
            // the raw difference is -6.2, which wraps to about 0.08, so it turns slightly onwards
            // instead of nearly a full circle back.
            const float turn = WrapAngleToPi(heading - vehicle->cannonHeading);
            vehicle->cannonHeading += std::clamp(turn, -0.05f * dt, 0.05f * dt);
            vehicle->cannonPitch = CannonStepTowards(vehicle->cannonPitch, pitch, 0.02f * dt);
        }
        // This runs in any camera mode, so the stored angles stay in range even when the view does
        // not steer them. It also comes before the fire test: the cannon follows the camera while
        // the button is up.
        vehicle->cannonHeading = WrapAngleToPi(vehicle->cannonHeading);
        vehicle->cannonPitch = std::clamp(vehicle->cannonPitch, model.pitchMin, model.pitchMax);
        CControlPad* pad = CControlPad::ForPlayer(0);
        if (!pad || pad->GetVehicleFire(0, 0) == 0)
            return;
    } else {
        if (!target || vehicle->GetStatus() != VEHICLE_STATUS_PHYSICS)
            return;
        const CVec3 position = vehicle->GetPosition();
        const float toTarget = WrapAngleToPi(std::atan2(-(target->x - position.x), target->y - position.y));
        // The bearing to the target is a world angle; taking off the vehicle's heading makes it
        // relative to the body, as cannonHeading is.
        const float wanted = WrapAngleToPi(toTarget - WrapAngleToPi(m.GetHeading()));
        const float turn = WrapAngleToPi(wanted - vehicle->cannonHeading);
        vehicle->cannonHeading += std::clamp(turn, -0.01f * dt, 0.01f * dt);
        vehicle->cannonHeading = WrapAngleToPi(vehicle->cannonHeading);
        // The pitch ignores the target's height and swings up and down once per 4096 ms. At 1024
        // ms into the cycle it is about 0.15, which lies inside both models' limits, so no clamp
        // is needed.
        vehicle->cannonPitch =
            0.15f * std::sin(6.28f * static_cast<float>(CFrameClock::gameTimeMs & 4095u) / 4096.0f);
    }

    const float h = vehicle->cannonHeading;
    const float p = vehicle->cannonPitch;
    // The inverse of the atan2 formulas above: heading 0 and pitch 0 give (0, 1, 0) in vehicle
    // axes, which is then turned into world space.
    const CVec3 d = MultiplyDirection(m, CVec3(-std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), std::sin(p)));
    CVec3 nozzle;
    const auto* car = dynamic_cast<const CCarEntity*>(vehicle);
    SgFrame* frame = car ? car->partFrames[model.frame] : nullptr;
    if (frame) {
        const SgMatrix* world = SgFrameGetWorldMatrix(frame);
        nozzle = CVec3(world->pos.x, world->pos.y, world->pos.z);
        nozzle += d * model.pushOut;
        // Adds one step of the vehicle's own motion at the nozzle, so the water starts where the
        // moving nozzle is heading.
        nozzle += vehicle->GetSpeedAtPoint(nozzle - vehicle->GetPosition()) * dt;
    } else {
        nozzle = MultiplyPoint(m, CVec3(0.0f, 1.5f, 1.8f));
    }

    const CVec3& move = vehicle->moveSpeed;
    const float lift = static_cast<float>(GameRandom() & 15) * 0.001f;
    // The jet inherits the vehicle's horizontal speed but only 0.3 of its vertical speed. For
    // model 601 at rest and aiming level along y, the largest lift of 0.015 gives (0, 0.4, 0.006).
    const CVec3 velocity(d.x * model.launchFactor + move.x, d.y * model.launchFactor + move.y,
                         (d.z + lift) * model.launchFactor + 0.3f * move.z);
    AddPoint(vehicle, nozzle, velocity);
}

void CWaterCannons::UpdateJet(CWaterCannon& jet, int32_t index)
{
    // Until the delay has passed the head stays put and new points overwrite one slot. After that
    // each update moves on and clears the slot it reaches, which expires the oldest point. With no
    // firing, the sweep empties the whole ring within 32 updates and the record is freed below.
    if (CFrameClock::gameTimeMs > jet.startTime + kHeadDelayMs) {
        jet.head = static_cast<int16_t>((jet.head + 1) % kJetPoints);
        jet.active[jet.head] = 0;
    }
    const float dt = CFrameClock::timeStep;
    // The owner pointer serves only for comparison; the entity passed on as the water's source is
    // looked up again from the handle.
    const CWorldEntity* source = CEntityPools::VehicleFromHandle(jet.ownerHandle);
    bool any = false;
    for (int32_t i = 0; i < kJetPoints; ++i) {
        if (!jet.active[i])
            continue;
        any = true;
        jet.velocities[i].z -= kGravity * dt;
        jet.points[i] += jet.velocities[i] * dt;
        CFireRegistry::DouseInSphere(jet.points[i].x, jet.points[i].y, jet.points[i].z, kDouseRadius, kDouseAmount,
                                     source);
    }
    // Each jet runs the ped pass on one frame in four. The index shifts that frame, so jets 0, 1
    // and 2 take remainders 0, 3 and 2 and never share a frame.
    if (any && ((CFrameClock::frameCounter + static_cast<uint32_t>(index)) & 3u) == 0)
        PushPeds(jet);
    if (!any) {
        jet.owner = nullptr;
        jet.ownerHandle = -1;
    }
}

void CWaterCannons::PushPeds(CWaterCannon& jet)
{
    // The inverted start values let the first active point set both corners. The box then rejects
    // distant peds before the costlier test against single points.
    CVec3 lo(1e30f, 1e30f, 1e30f);
    CVec3 hi(-1e30f, -1e30f, -1e30f);
    for (int32_t i = 0; i < kJetPoints; ++i) {
        if (!jet.active[i])
            continue;
        const CVec3& p = jet.points[i];
        lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float dt = CFrameClock::timeStep;
    const int32_t count = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    for (int32_t n = 0; n < count; ++n) {
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(n));
        if (!ped || !ped->HasFlag(ENTITY_FLAG_USES_COLLISION))
            continue;
        const CVec3 at = ped->GetPosition();
        if (!(at.x > lo.x && at.x < hi.x && at.y > lo.y && at.y < hi.y && at.z > lo.z && at.z < hi.z))
            continue;
        for (int32_t i = 0; i < kJetPoints; ++i) {
            // The first active point in reach, about 2.24 units, handles the ped and the loop
            // ends, so a ped is pushed at most once per pass.
            if (!jet.active[i] || (jet.points[i] - at).LengthSquared() >= kPedReachSquared)
                continue;
            const CVec3& v = jet.velocities[i];
            if (ped->mind)
                ped->mind->eventQueue.Post(CEventKind64(jet.points[i], v), 0);
            ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
            ped->SetPedFlag(PED_FLAG_WAS_ON_GROUND, false);
            ped->ApplyMoveImpulse(CVec3(0.0f, 0.0f, 0.0f) * dt);
            CVec3& s = ped->moveSpeed;
            // Moves the ped's speed a tenth of the way towards a tenth of the water's, but only
            // along the water's direction. With v.x 0.4, a resting ped gains 0.004; one already
            // moving at 0.1 gets -0.006, which the sign test drops, so water never slows it.
            const float gx = (0.1f * v.x - s.x) * 0.1f;
            if (v.x * gx > 0.0f)
                s.x += gx;
            const float gy = (0.1f * v.y - s.y) * 0.1f;
            if (v.y * gy > 0.0f)
                s.y += gy;
            const CFxParticleParams smoke(1.0f, 1.0f, 1.0f, 0.6f, 0.75f, 0.0f, 0.2f);
            EmitJetParticle(CFxSystem::FX_SMOKE_EXPAND, at, CVec3(0.3f * s.x, 0.3f * s.y, 0.3f * s.z), smoke);
            EmitJetParticle(CFxSystem::FX_SMOKE_EXPAND, at, CVec3(-0.3f * s.x, -0.3f * s.y, 0.5f - 0.3f * s.z), smoke);
            break;
        }
    }
}

void CWaterCannons::Render()
{
    for (CWaterCannon& jet : jets)
        if (jet.owner)
            RenderJet(jet);
}

void CWaterCannons::RenderJet(CWaterCannon& jet)
{
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_ALPHA_FUNC, 5);   // passes alpha greater than the reference
    SgRenderStateSet(RS_ALPHA_REF, 0);

    jet.sound.ClearHit();
    CVec3 sides[3] = {CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f)};
    // The walk starts at the newest point and stops at the first gap. If no point was added since
    // the head last moved, nothing is drawn, though older points still fly and douse.
    int32_t b = jet.head;
    for (int32_t i = 1; i < kJetPoints; ++i) {
        const int32_t c = (b + kJetPoints - 1) % kJetPoints;
        if (!jet.active[b] || !jet.active[c])
            break;
        const CVec3 from = jet.points[b];
        const CVec3 to = jet.points[c];
        if ((to - from).LengthSquared() >= kLinkSquared)
            break;
        if (i == 1) {
            // The first side is square to both the stream and the view direction, so that ribbon
            // faces the camera; the other two are random and give volume. They are chosen once per
            // draw and reused, which keeps neighbouring segments joined.
            sides[0] = JetUnit(CVec3::Cross(to - from, CGameCamera::cameraMatrix.forward)) * kSideLength;
            sides[1] = RandomSide();
            sides[2] = RandomSide();
        }
        // The ribbon widens and fades with age. Segment 1 has width 3, or 0.15 to each side, and
        // alpha 64; segment 31 has 31.125, about 1.56 to each side, and alpha 4, so the byte
        // cannot go below zero.
        const float width = static_cast<float>((i - 1) * (i - 1)) / 32.0f + 3.0f;
        const uint8_t alpha = static_cast<uint8_t>(64 - 2 * (i - 1));
        SgIm3DVertex vertices[12] = {};
        for (int32_t r = 0; r < 3; ++r) {
            const CVec3 w = sides[r] * width;
            const CVec3 corners[4] = {from - w, from + w, to - w, to + w};
            for (int32_t k = 0; k < 4; ++k) {
                SgIm3DVertex& vx = vertices[r * 4 + k];
                vx.position = {corners[k].x, corners[k].y, corners[k].z};
                vx.colour[0] = 200;
                vx.colour[1] = 200;
                vx.colour[2] = 255;
                vx.colour[3] = alpha;
            }
        }
        if (SgIm3DTransform(vertices, 12, nullptr, 0)) {
            SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, kRibbonIndices, 18);
            SgIm3DEnd();
        }

        CCollisionContact hit{};
        CWorldEntity* hitEntity = nullptr;
        // The segment is tested after it is drawn, and a hit ends the walk: older points past the
        // obstacle are not shown, and the sound gets this one place.
        if (CWorldGrid::TraceLine(to, from, hit, hitEntity, true, false, false, false, false)) {
            const float sx = GameRandomUnit() * 1.6f + 0.2f;
            const float sy = GameRandomUnit() * 1.6f + 0.2f;
            const float sz = GameRandomUnit() * 1.6f + 0.2f;
            const CVec3 splash(hit.normal.x * 3.0f * sx, hit.normal.y * 3.0f * sy, hit.normal.z * 3.0f * sz);
            const CFxParticleParams params(1.0f, 1.0f, 1.0f, 0.15f, 0.75f, 1.0f, 0.2f);
            for (int32_t k = 0; k < 2; ++k)
                EmitJetParticle(CFxSystem::FX_WATERSPLASH, hit.point, splash, params);
            for (int32_t k = 0; k < 2; ++k)
                EmitJetParticle(CFxSystem::FX_SMOKE_EXPAND, hit.point, splash * 0.6f, params);
            jet.sound.SetHit(hit.point);
            break;
        }
        b = c;
    }

    // Depth writing goes back on, vertex alpha and fog go off. The blend factors, raster and alpha
    // test stay as set above.
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
}
