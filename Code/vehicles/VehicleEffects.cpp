// What vehicles leave in the world as they move: tyre smoke, surface particles, rim sparks and tyre marks, the dirt on
// the body, exhaust smoke and bubbles, rain splashing on the body and the spray of hulls on water.
#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/SkidMarks.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr uint64_t kFarWheelEffects = 1ull << 40;   // vehicle flag word
constexpr uint32_t kTwinExhaustsModelFlag = 1u << 13;
constexpr uint32_t kOptionSoftGround = 1u << 1;
constexpr uint32_t kOptionFrontWheel = 1u << 2;
constexpr int32_t kEffectsExhaustDummy = 6;
constexpr int32_t kOffsetMarksModel = 471;
constexpr int32_t kAmphibiousPlaneModel = 460;
constexpr int32_t kCameraModeInVehicleAim = 16;

// Surface table columns the vehicle effects read: the water and dust flags, the particle column, the six particle
// classes A-F and the cleaning flag.
constexpr int32_t kSurfaceDusty = 14;
constexpr int32_t kSurfaceWater = 15;
constexpr int32_t kSurfaceParticles = 31;
constexpr int32_t kSurfaceClassA = 32;
constexpr int32_t kSurfaceClassB = 33;
constexpr int32_t kSurfaceClassC = 34;
constexpr int32_t kSurfaceClassD = 35;
constexpr int32_t kSurfaceClassE = 36;
constexpr int32_t kSurfaceClassF = 37;
constexpr int32_t kSurfaceCleaning = 38;

bool SurfaceHas(int32_t surface, int32_t column) { return CSurfaceTable::ms_table.GetFlagBit(surface, column) != 0; }
bool IsWaterLike(int32_t surface) { return SurfaceHas(surface, kSurfaceWater); }
bool IsHard(int32_t surface) { return CSurfaceTable::ms_table.GetFrictionEffect(surface) == 1; }

float FlatSpeed(const CVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float CameraDistance(const CVehicleEntity* v) { return (v->GetPosition() - CGameCamera::GetPosition()).Length(); }

bool IsDrawn(const CVehicleEntity* v) { return (v->m_flags & ENTITY_FLAG_VISIBLE) != 0; }

// Whether the water surface lies above a point of a vehicle flagged as near water.
bool UnderWaves(const CVehicleEntity* v, const CVec3& p)
{
    // The flag test comes first, so vehicles away from water skip the height query.
    if (!(v->m_physicalFlags & PHYS_TOUCHING_WATER))
        return false;
    float height = 0.0f;
    return CWaterSurface::SampleHeight(p.x, p.y, p.z, &height) && height > p.z;
}

// A successful rain draw keeps the sand down.
bool RainDraw()
{
    // Above 0.5 rain the draw succeeds whatever the random value. At 0.25 it needs a value over
    // 0.25 / 0.76, about 0.33, so roughly two draws in three succeed.
    const float r = CWeatherSystem::rain;
    return r > 0.0f && r + (1.01f - r) * GameRandomUnit() > 0.5f;
}

void Emit(int32_t effect, const CVec3& position, const CVec3& velocity, const CFxParticleParams& params)
{
    // A particle is silently dropped when its effect has no instance.
    if (CFxEffectInstance* fx = CFxSystem::PreCreated(effect))
        fx->EmitParticle(position, velocity, params, 0, 0.0f, -1.0f, 1.2f, 0.6f);
}

const CVehicleStructure* StructureOf(const CVehicleEntity* v)
{
    CModelDef* def = CModelDefStore::Get(v->m_modelIndex);
    // The type check must come before the cast, since other model types have no vehicle structure.
    // Callers must handle null.
    if (!def || def->GetModelType() != MODEL_TYPE_VEHICLE)
        return nullptr;
    return static_cast<const CVehicleModelDef*>(def)->structure;
}

} // namespace

bool CVehicleEntity::HasTwinExhausts() const { return handling && (handling->modelFlags & kTwinExhaustsModelFlag); }

float CVehicleEntity::IdleExhaustDrift()
{
    // Drawn once, on the first call, and then shared by all vehicles for the rest of the run. It
    // lies between -1.8 and -0.9, so multiplied by a forward vector it points backwards.
    static const float factor = GameRandomUnit() * 0.9f - 1.8f;
    return factor;
}

// Runs the effects of one wheel for one step, in a fixed order: sparks, dirt, smoke and surface
// particles, then the tyre mark. The early returns for undrawn, distant or airborne wheels also
// skip the dirt update. skidState picks the smoke pattern and slipAmount its strength, while
// skidActive can keep a mark going after the skid has ended.
void CVehicleEntity::ProcessWheelEffects(int32_t skidState, bool rimOnGround, const CCollisionContact& contact,
                                         const CVec3& contactPoint, int32_t wheel, uint32_t skidKind,
                                         uint8_t& skidActive, float compression, float slipAmount, uint32_t options)
{
    // 1. Drawn and near enough; particles thinned by distance and frame.
    if (!IsDrawn(this))
        return;
    const float d = CameraDistance(this);
    if (d > 25.0f && !HasVehicleFlag(kFarWheelEffects))
        return;
    // Adding the model index spreads the work, so that vehicles of different models need not all
    // smoke on the same frame.
    const uint32_t h = CFrameClock::frameCounter + static_cast<uint32_t>(m_modelIndex);
    bool emits;
    // emits thins only the tyre smoke; sparks, surface particles and marks do not consult it.
    // Within 8 units, smoke comes on each frame only if GetVehicle returns a vehicle, and
    // otherwise falls under the next rule, every second frame.
    if (d <= 8.0f && CPlayerRecord::GetVehicle(-1, false))
        emits = true;
    else if (d <= 20.0f)
        emits = (h & 1u) == 0;
    else
        emits = (h & 3u) == 0;

    // 2. A wheel in the air.
    if (compression >= 1.0f)
        return;

    // 3. Water under the wheel.
    const int32_t surface = contact.surfaceB;
    // Either source of water turns surface particles into splashes and prevents a tyre mark.
    const bool inWater = IsWaterLike(surface) || UnderWaves(this, contactPoint);

    // 4. A burst wheel on its rim scrapes sparks from hard ground.
    const CPlacementMatrix& m = GetFullMatrix();
    if (rimOnGround && (skidState == 1 || slipAmount > 0.1f) && IsHard(surface)) {
        CVec3 direction = moveSpeed * -50.0f + CVec3(0.0f, 0.0f, 2.5f);
        float strength = slipAmount * 32.0f;
        // A wheel in state 1 with little slip would give almost no sparks from slip alone (0.1 *
        // 32 = 3), so the pedal sets the direction and the strength is fixed at 10. A positive
        // pedal throws them backwards, a negative one forwards.
        if (skidState == 1 && slipAmount < 0.2f) {
            direction = m.forward * (-12.0f * gasPedal);
            strength = 10.0f;
        }
        CFxSystem::EmitSparks(contactPoint, direction, static_cast<int32_t>(strength), 1, 1.0f, moveSpeed, 0.1f, 1.0f);
        CAudioSystem::ReportCollision(this, nullptr, contact.surfaceA, contact.surfaceB, contact.point, &contact.normal,
                                      false, slipAmount, 1.0f, true);
    }

    // 5.
    UpdateDirtLevel(contact);

    // 6. Smoke and surface particles by skid state.
    const float speed = moveSpeed.Length();
    CFxParticleParams smoke(1.0f, 1.0f, 1.0f, 0.5f, speed > 0.15f ? 1.0f : 0.5f, 1.0f, 1.0f);
    // The base alpha of 0.5 falls to 0.25 for kinds 2 and 9, and to 0.1 for kind 10.
    if (vehicleKind == 2 || vehicleKind == 9) {
        smoke.alpha *= 0.5f;
    } else if (vehicleKind == 10) {
        smoke.alpha *= 0.2f;
        smoke.sizeFactor *= 0.3f;
    }
    const float dt = CFrameClock::timeStep;
    bool mark = true;
    switch (skidState) {
    case 2:
    case 3:
        // This return leaves out the tyre mark as well as the smoke.
        if (skidState == 2 && (options & kOptionFrontWheel))
            return;
        // WheelSurfaceParticles must stand before emits: it has to run even on frames without
        // smoke, and its result says whether the surface allows smoke at all.
        if (slipAmount > 0.03f && WheelSurfaceParticles(contact, false, contactPoint, inWater) && emits) {
            const CVec3 path = moveSpeed * dt;
            // Puffs are spaced back along this step's travel, so a fast slide leaves a trail
            // without gaps. Slip 2 over a path of 3 units gives 6 puffs, at 0, 1/6 and so on up to
            // 5/6 of the way back; a small slip still gives one.
            const int32_t n = std::max(1, static_cast<int32_t>(slipAmount * path.Length()));
            for (int32_t i = 0; i < n; ++i)
                Emit(CFxSystem::FX_SMOKE_EXPAND, contactPoint - path * (static_cast<float>(i) / static_cast<float>(n)),
                     CVec3(0.0f, 0.0f, 0.0f), smoke);
        }
        break;
    case 1:
        if (WheelSurfaceParticles(contact, true, contactPoint, inWater) && emits) {
            const float r = GameRandomUnit();
            // Smoke is thrown against the motion in proportion to the pedal, whatever its sign. On
            // a vehicle at rest this is zero and the smoke only rises.
            const CVec3 flat = moveSpeed * (-30.0f * std::fabs(gasPedal) * r);
            Emit(CFxSystem::FX_SMOKE_EXPAND, contactPoint, CVec3(flat.x, flat.y, GameRandomUnit() * 0.8f), smoke);
        }
        break;
    default:
        if (slipAmount > 0.03f)
            WheelSurfaceParticles(contact, false, contactPoint, inWater);
        // Without a skid, a mark is left in three cases: an odd-numbered wheel of a flagged
        // vehicle that is moving, a mark already in progress, or a tyre on ground flagged as soft.
        mark = ((wheel & 1) && HasVehicleFlag(kFarWheelEffects) && FlatSpeed(moveSpeed) > 0.04f) || skidActive ||
               (!rimOnGround && (options & kOptionSoftGround));
        break;
    }

    // 7. The tyre mark.
    if (!mark || rimOnGround || inWater)
        return;
    CVec3 at = contactPoint;
    // On this model the marks of wheels 0 and 1 shift right by 0.15 and those of wheels 2 and 3
    // shift left.
    if (m_modelIndex == kOffsetMarksModel)
        at += m.right * (wheel >= 2 ? -0.15f : 0.15f);
    // The wheel number is added to the vehicle's address so that each wheel has its own mark
    // strip. The key is tied to the object staying at that address.
    const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)) + static_cast<uint32_t>(wheel);
    CSkidMarks::AddPoint(owner, at, skidKind, skidActive, m.forward.x, m.forward.y, WheelWidth((wheel & 1) != 0));
}

// Emits what the surface throws up and returns true when tyre smoke may be added. Gravel emits and
// still returns true; grass, mud, sand, dust and splashes return false, so the caller leaves out
// its smoke.
bool CVehicleEntity::WheelSurfaceParticles(const CCollisionContact& contact, bool forced, const CVec3& point,
                                           bool water)
{
    const int32_t surface = contact.surfaceB;
    // This comes before the water test, so an unforced wheel in water splashes only if its surface
    // has the particle flag.
    if (!forced && !SurfaceHas(surface, kSurfaceParticles))
        return true;
    const float light = m_lightLevel;
    bool spray = true;
    if (!water) {
        // The first class that matches wins, so the order matters for a surface flagged with more
        // than one.
        if (SurfaceHas(surface, kSurfaceClassA)) {
            CFxSystem::EmitWheelGrass(this, point.x, point.y, point.z, light);
            return false;
        }
        if (SurfaceHas(surface, kSurfaceClassB)) {
            CFxSystem::EmitWheelGravel(this, point.x, point.y, point.z, light);
            return true;
        }
        if (SurfaceHas(surface, kSurfaceClassC)) {
            CFxSystem::EmitWheelMud(this, point.x, point.y, point.z, light);
            return false;
        }
        if (SurfaceHas(surface, kSurfaceClassD)) {
            // When rain holds the sand down nothing is emitted, yet the result is still false: a
            // wet sandy surface gives no tyre smoke either. Dust below works the same way.
            if (!RainDraw())
                CFxSystem::EmitWheelSand(this, 0, forced, point.x, point.y, point.z, light);
            return false;
        }
        if (SurfaceHas(surface, kSurfaceClassE)) {
            if (!RainDraw())
                CFxSystem::EmitWheelDust(this, 0, forced, point.x, point.y, point.z, light);
            return false;
        }
        // A class F surface becomes a wet road only above 0.4 rain and with the camera outside a
        // no-weather zone. It then gets the splash without the spray; otherwise it allows plain
        // tyre smoke.
        if (!SurfaceHas(surface, kSurfaceClassF) || CWeatherSystem::rain <= 0.4f)
            return true;
        if (CAttributeZones::CameraInNoWeatherZone())
            return true;
        spray = false;
    }
    // The wet splash, with its spray in water.
    CFxSystem::EmitBoatSplash(this, forced, spray, point.x, point.y, point.z, light);
    return false;
}

void CVehicleEntity::UpdateDirtLevel(const CCollisionContact& contact)
{
    const int32_t surface = contact.surfaceB;
    const float dt = CFrameClock::timeStep;
    if (!IsWaterLike(surface) && CWeatherSystem::rain < 0.2f) {
        const float speed = FlatSpeed(moveSpeed);
        if (SurfaceHas(surface, kSurfaceDusty)) {
            if (speed > 0.06f)
                dirtLevel = std::min(dirtLevel + dt * 0.003f, 15.0f);
        } else if (SurfaceHas(surface, kSurfaceCleaning)) {
            // The test for more than 4 is needed besides the max: without it, a body at 2 would
            // jump up to 4 on a cleaning surface.
            if (speed > 0.04f && dirtLevel > 4.0f)
                dirtLevel = std::max(dirtLevel - dt * 0.02f, 4.0f);
        }
    } else if (dirtLevel > 1.0f) {
        // Speed is not tested here, so a parked vehicle is washed too. The last step may end
        // slightly below 1.
        dirtLevel -= dt * 0.01f;
    }
}

void CVehicleEntity::EmitExhaust()
{
    if (!IsDrawn(this))
        return;
    const float d = CameraDistance(this);
    if (d > 16.0f)
        return;
    // Between 8 and 16 units the exhaust runs every second frame, with odd and even models taking
    // turns.
    if (d > 8.0f && (CFrameClock::frameCounter & 1u) == (static_cast<uint32_t>(m_modelIndex) & 1u))
        return;
    const CVehicleStructure* structure = StructureOf(this);
    if (!structure)
        return;

    // The exhaust points: a two-wheeler's come from its leaning frame and its extras.
    CVec3 first = structure->dummies[kEffectsExhaustDummy];
    bool twin = HasTwinExhausts();
    const CPlacementMatrix* frame = &GetFullMatrix();
    // The kind must be checked before the cast, since only kind 9 is treated as a motorbike. Its
    // lean matrix makes the exhaust points tilt with the frame.
    if (vehicleKind == 9) {
        frame = &static_cast<CMotorbikeEntity*>(this)->leanMatrix;
        // On these models the fitted extra decides the pipes: it adds a second one, or moves the
        // single one to the other side by flipping x.
        if (m_modelIndex == 581 && extras[0] == 2)
            twin = true;
        else if (m_modelIndex == 522 && extras[0] <= 1)
            first.x = -first.x;
        else if (m_modelIndex == 521 && (extras[0] == 1 || extras[0] == 2))
            twin = true;
    }
    // The second point mirrors the first across the vehicle's middle. It is worked out in all
    // cases but used only when twin is set.
    const CVec3 points[2] = {MultiplyPoint(*frame, first), MultiplyPoint(*frame, CVec3(-first.x, first.y, first.z))};
    const bool underWater[2] = {UnderWaves(this, points[0]), twin && UnderWaves(this, points[1])};

    // Below 0.05 forward speed, which includes reversing, the smoke drifts out behind the vehicle.
    // Above that it is carried along with the motion.
    CVec3 velocity = CVec3::Dot(moveSpeed, frame->forward) < 0.05f ? frame->forward * IdleExhaustDrift()
                                                                     : moveSpeed * 30.0f;
    velocity.z = 0.0f;
    const float speed = moveSpeed.Length();
    // Smoke thins out with speed: the alpha is 0.25 at rest, 0.2 at speed 0.1, and reaches zero at
    // 0.5.
    const CFxParticleParams smoke(1.0f, 1.0f, 1.0f, std::max(0.0f, 0.25f - speed * 0.5f),
                                  std::max(0.0f, 0.2f - speed * 0.5f), 1.0f, 1.0f);
    auto puff = [&](int32_t i) {
        if (underWater[i])
            Emit(CFxSystem::FX_BUBBLE, points[i], velocity, CFxParticleParams());
        else
            Emit(CFxSystem::FX_SMOKE_EXPAND, points[i], velocity, smoke);
    };
    for (int32_t round = 0; round < 2; ++round) {
        // More throttle makes a puff likelier. At pedal 0 the draw must exceed about 0.64, so
        // roughly one round in three puffs; at full pedal it need only exceed about 0.1. A pedal
        // below about -0.27 can never pass.
        if ((gasPedal + 1.1f) * (1.0f + 2.0f * GameRandomUnit()) <= 2.5f)
            continue;
        puff(0);
        if (twin)
            puff(1);
        // Hard throttle in a low gear adds one puff, from either pipe at random. With a single
        // pipe, half of these draws give nothing.
        if (gasPedal > 0.5f && gear <= 2) {
            if (GameRandom() & 1)
                puff(0);
            else if (twin)
                puff(1);
        }
    }
}

// Scatters drops over the triangles of the collision shape, which stands in for the visible body.
// Each triangle gets the same number whatever its size, so the cost grows with the triangle count
// and finely divided areas look wetter.
void CVehicleEntity::EmitRainOnBody()
{
    if (CameraDistance(this) > 10.0f)
        return;
    const CCollisionShape* shape = GetCollisionShape();
    const CCollisionShapeData* data = shape ? shape->data : nullptr;
    if (!data || !data->triangles || !data->vertices)
        return;
    const CPlacementMatrix& m = GetFullMatrix();
    // Rain of 0.6 gives 1 + 1 = 2 drops per triangle. Zero rain still gives one, so the caller
    // must decide whether it is raining.
    const int32_t perTriangle = 1 + static_cast<int32_t>(CWeatherSystem::rain * 2.0f);
    for (int32_t t = 0; t < data->numTriangles; ++t) {
        const CCollisionTriangle& tri = data->triangles[t];
        const CVec3 a = MultiplyPoint(m, data->GetVertex(tri.a));
        const CVec3 ab = MultiplyPoint(m, data->GetVertex(tri.b)) - a;
        const CVec3 ac = MultiplyPoint(m, data->GetVertex(tri.c)) - a;
        for (int32_t k = 0; k < perTriangle; ++k) {
            float u = GameRandomUnit(), v = GameRandomUnit();
            // Draws whose sum exceeds 1 would land outside the triangle, in the other half of the
            // parallelogram. Folding them back keeps the spread even: (0.8, 0.7) becomes (0.2,
            // 0.3).
            if (u + v > 1.0f) {
                u = 1.0f - u;
                v = 1.0f - v;
            }
            const CFxParticleParams drop(1.0f, 1.0f, 1.0f, 0.35f, 0.02f + 0.01f * GameRandomUnit(), 1.0f, 1.0f);
            Emit(CFxSystem::FX_SPLASH, a + ab * u + ac * v, CVec3(0.0f, 0.0f, 0.0f), drop);
        }
    }
}

void CVehicleEntity::EmitHullSpray(float strength)
{
    const float speed = moveSpeed.Length();
    if (speed <= 0.05f)
        return;
    const CPlacementMatrix& m = GetFullMatrix();
    // No spray is made once the hull has rolled onto its side or over.
    if (m.up.z <= 0.0f || CGameCamera::ActiveView().mode == kCameraModeInVehicleAim || !IsDrawn(this))
        return;
    const float d = CameraDistance(this);
    if (d >= 80.0f)
        return;
    const bool mission1 = driveState.driveMission == 1;
    const uint32_t frame = CFrameClock::frameCounter;
    // Together with the every-third-frame test below, this leaves frames 0 and 9 of each 12 for
    // mission 1, against 0, 3, 6 and 9 for the others.
    if (mission1 && (frame & 2u))
        return;
    const bool plane = m_modelIndex == kAmphibiousPlaneModel;
    float s = speed * 0.075f * strength;
    s = plane ? std::min(s * 3.0f, 0.5f) : std::min(s, 1.0f);
    // The cut-off applies before the scaling below. Speed times strength must exceed 2 for a boat,
    // but only about 0.67 for the plane, whose value was tripled.
    if (s <= 0.15f || frame % 3u != 0)
        return;
    s = mission1 ? std::min(s * 2.0f, 1.0f) : s * 0.75f;

    const CCollisionShape* shape = GetCollisionShape();
    if (!shape)
        return;
    const CBoundingBox& box = shape->box;
    // The box is wider than the line where spray should start, so x is drawn in towards the
    // middle, much further for the plane. The plane's spray also starts near the bottom of its box
    // instead of at the origin's height.
    const float across = plane ? 0.25f : 0.7f;
    const float z = plane ? box.min.z * 0.85f : 0.0f;
    float alpha = std::min(128.0f * s, 64.0f) / 255.0f;
    // The fade starts at full strength at 50 units, is half at 65, and reaches zero at 80, where
    // the early return takes over, so the spray does not vanish abruptly.
    if (d > 50.0f)
        alpha *= (80.0f - d) / 30.0f;
    const CFxParticleParams spray(1.0f, 1.0f, 1.0f, alpha, 1.0f, 1.0f, 1.0f);
    for (int32_t side = 0; side < 2; ++side) {
        const float x = (side == 0 ? box.min.x : box.max.x) * across;
        const CVec3 out = side == 0 ? m.right * -1.0f : m.right;
        const float a = 0.8f + 0.4f * GameRandomUnit();
        const float b = 0.3f + 0.4f * GameRandomUnit();
        const float c = 0.8f + 0.4f * GameRandomUnit();
        const CVec3 velocity = (m.forward * -a - out * b + m.up * c) * (10.0f * s);
        Emit(CFxSystem::FX_BOATSPLASH, MultiplyPoint(m, CVec3(x, box.max.y * 0.5f, z)), velocity, spray);
    }
}
