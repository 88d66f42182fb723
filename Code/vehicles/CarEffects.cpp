// The car's own effects outside the draw: nitro flames, rotor wash, the crop cutter and wheels running over bodies.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

constexpr int32_t kExhaustDummy = 6;
// A plant is cut only while the first flag is set and the second is clear; ProcessCutter tests
// both.
constexpr uint64_t kEntityPlantFlag = 1ull << 7;
constexpr uint64_t kEntityPlantSpent = 1ull << 9;

// Random in -range..range.
float EffectsRandom(float range) { return (GameRandomUnit() * 2.0f - 1.0f) * range; }

// Gives the exhaust point in the model's own space, so a caller that wants a world position must
// transform it. The model type is checked before the cast, and an absent model, wrong type or
// absent structure gives the origin.
CVec3 ExhaustPoint(const CWorldEntity* car)
{
    CModelDef* model = CModelDefStore::Get(car->m_modelIndex);
    if (!model || model->GetModelType() != MODEL_TYPE_VEHICLE)
        return CVec3(0.0f, 0.0f, 0.0f);
    const CVehicleStructure* structure = static_cast<CVehicleModelDef*>(model)->structure;
    return structure ? structure->dummies[kExhaustDummy] : CVec3(0.0f, 0.0f, 0.0f);
}

bool IsPlantModel(int32_t model)
{
    // An id that is not set is ruled out before the comparison, so an empty table entry never
    // matches a model.
    const int16_t a = CModelIdTable::ids[CModelIdTable::GrassPlant];
    const int16_t b = CModelIdTable::ids[CModelIdTable::GrassHouse];
    return (CModelIdTable::IsSet(a) && model == a) || (CModelIdTable::IsSet(b) && model == b);
}

// In the strip across the front of the car that the cutter reaches.
bool InCutterStrip(const CPlacementMatrix& m, const CVec3& point)
{
    // Dot products with the car's axes turn the offset into distances ahead, sideways and up, so
    // the strip turns and tilts with the car. The bounds are strict: 4.5 ahead and 1 to the side
    // is inside, exactly 4 ahead is not.
    const CVec3 d = point - m.position;
    const float ahead = CVec3::Dot(d, m.forward);
    return ahead > 4.0f && ahead < 5.0f && std::fabs(CVec3::Dot(d, m.right)) < 4.0f &&
           std::fabs(CVec3::Dot(d, m.up)) < 4.0f;
}

} // namespace

// Creates each flame on first need and afterwards only scales, stops or restarts it. The sign of
// strength is dropped, so -0.5 and 0.5 burn alike.
void CCarEntity::UpdateNitroFlames(float strength)
{
    const CVec3 left = ExhaustPoint(this);
    // The second exhaust mirrors the first across the car's length: x of -0.4 becomes 0.4, y and z
    // stay.
    const CVec3 points[2] = {left, CVec3(-left.x, left.y, left.z)};
    CFxEffectInstance** flames[2] = {&nitroFlameLeft, &nitroFlameRight};
    const int32_t count = HasTwinExhausts() ? 2 : 1;
    const CPlacementMatrix& m = GetFullMatrix();
    const float s = std::fabs(strength);
    for (int32_t i = 0; i < count; ++i) {
        bool underWater = false;
        // Water is sampled only when the physics flag reports contact. The test is made per
        // exhaust, so one flame can go out while the other burns on.
        if (m_physicalFlags & PHYS_TOUCHING_WATER) {
            const CVec3 at = MultiplyPoint(m, points[i]);
            float water = 0.0f;
            underWater = CWaterSurface::SampleHeight(at.x, at.y, at.z, &water) && at.z <= water;
        }
        // A reference to the member pointer, so an effect created below is stored in the car and
        // found again on the next call.
        CFxEffectInstance*& fx = *flames[i];
        if (fx) {
            fx->SetRateScale(s);
            // The play state is read first so that stop and start are called only on a change:
            // state 0 is stopped once the exhaust goes under, state 1 is started again once it is
            // out.
            if (underWater && fx->ReadPlayState() == 0) {
                fx->StopEmitting();
            } else if (!underWater && fx->ReadPlayState() == 1) {
                fx->StartPlaying();
            }
        } else if (!underWater && m_renderObject) {
            SgFrame* frame = reinterpret_cast<SgFrame*>(m_renderObject->parent);
            SgMatrix at{};
            at.right.x = at.up.y = at.at.z = 1.0f;
            at.pos = {points[i].x, points[i].y, points[i].z};
            // The placement holds the exhaust point in car space, and the frame's matrix is handed
            // over by pointer to carry it along. That pointer reaches into the car's own frame, so
            // the destructor must call OwnParentMatrix before it lets the effect go.
            fx = gFxCore.CreateEffectWithMatrix("nitro", &at, frame ? &frame->ltm : nullptr, false);
            if (fx) {
                fx->SetLocalEmission(1);
                fx->StartPlaying();
            }
        }
    }
}

// The level is cleared together with the effect, so dust that starts again fades in from nothing.
void CCarEntity::EndRotorDust()
{
    if (rotorDustEffect) {
        rotorDustEffect->MarkForDestruction();
        rotorDustEffect = nullptr;
    }
    rotorDustLevel = 0.0f;
}

void CCarEntity::UpdateRotorDust(float strength, float heightScale)
{
    // Kind 4 passes at any rotor speed, kind 3 only above 0.1125. Failing the test also ends dust
    // left from earlier calls.
    if (!(vehicleKind == 4 || (vehicleKind == 3 && rotorSpeed > 0.1125f))) {
        EndRotorDust();
        return;
    }

    // 2. The ground straight down, or the water above it.
    const CVec3 at = GetPosition();
    // With nothing hit, this depth stands in for the ground, so the height comes out very large
    // and the reach test below normally ends the dust.
    float ground = -1000.0f;
    bool sand = false, water = false;
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    if (CWorldGrid::TraceLine(at, CVec3(at.x, at.y, -1000.0f), hit, hitEntity, true, false, false, false, false)) {
        ground = hit.point.z;
        sand = CSurfaceTable::ms_table.GetFlagBit14(hit.surfaceB) != 0;
    }
    float waterLevel = 0.0f;
    // Water counts only when it lies above the traced ground: ground at 5 with water at 3 stays
    // land.
    if (CWaterSurface::SampleHeight(at.x, at.y, at.z, &waterLevel) && waterLevel > ground) {
        ground = waterLevel;
        water = true;
    }

    // 3.
    const float reach = (m_modelIndex == 501 || m_modelIndex == 465 ? 3.0f : 30.0f) * heightScale;
    const float height = at.z - ground;
    // The negated less-than also ends the dust when the height is not a number.
    if ((at - CGameCamera::GetPosition()).Length() >= 50.0f || !(height < reach)) {
        EndRotorDust();
        return;
    }

    // 4. Peds below feel the wash.
    if (CFrameClock::frameCounter % 20 == 0) {
        // Reached once in 20 frames, and only past the distance and reach tests above, so a craft
        // far from the camera posts nothing. The same limit decides whether to post and travels in
        // the event.
        const float limit = m_modelIndex == 520 ? 30.0f : 20.0f;
        if (height < limit)
            CGlobalEventQueue::Instance()->Post(CEventKind75(this, limit), 0);
    }

    // 5, 6, 7.
    if (!rotorDustEffect) {
        SgMatrix placement{};
        // The axes are filled in by hand because a zeroed matrix has no scale. No parent is given,
        // so the position has to be renewed on every call below.
        placement.right.x = placement.up.y = placement.at.z = 1.0f;
        placement.pos = {at.x, at.y, ground};
        rotorDustEffect = gFxCore.CreateEffectWithMatrix("heli_dust", &placement, nullptr, false);
        if (!rotorDustEffect)
            return;
        rotorDustEffect->StartPlaying();
    }
    // The target falls with the square of the closeness to the ground, and the level moves towards
    // it by at most 0.04 a call, so the dust never jumps. With reach 30, height 15 and strength 1,
    // k is 0.5 and the target 0.25; from zero the level arrives on the seventh call.
    const float k = reach != 0.0f ? (reach - height) / reach * strength : 0.0f;
    const float target = k * k;
    rotorDustLevel += std::clamp(target - rotorDustLevel, -0.04f, 0.04f);
    rotorDustEffect->SetRateScale(rotorDustLevel);
    rotorDustEffect->SetLocalPosition(CVec3(at.x, at.y, ground));
    // Exactly one emitter is on: 2 over water, otherwise 1 on sand, otherwise 0. Water wins even
    // when the ground beneath it is sand.
    rotorDustEffect->SetEmitterEnabled(0, !water && !sand);
    rotorDustEffect->SetEmitterEnabled(1, !water && sand);
    rotorDustEffect->SetEmitterEnabled(2, water);
}

// Cuts what lies in the front strip, then plays the spray from cutterSprayFrames. A hit sets the
// counter and each call uses up one, so the spray carries on after the car has stopped, as long as
// the player status holds.
void CCarEntity::ProcessCutter()
{
    if (GetStatus() != VEHICLE_STATUS_PLAYER)
        return;
    cutterWorking = true;
    const CPlacementMatrix& m = GetFullMatrix();

    // 2. Peds on odd frames, plants on even frames.
    if (moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y > 0.01f * 0.01f) {
        if (CFrameClock::frameCounter & 1u) {
            for (int32_t i = CEntityPools::ms_pedPool->m_count - 1; i >= 0; --i) {
                auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
                if (!ped || ped->IsPlayerType() || !InCutterStrip(m, ped->GetPosition()))
                    continue;
                ped->MarkForRemoval();
                // Each ped cut winds the counter back to 20, so a steady run of hits holds off the
                // body parts, which begin at 7.
                cutterSprayFrames = 20;
                soundEmitter.OnEvent(115, 0.0f);
            }
        } else {
            for (int32_t i = CEntityPools::ms_objectPool->m_count - 1; i >= 0; --i) {
                CWorldEntity* object = CEntityPools::ObjectAt(i);
                if (!object || !IsPlantModel(object->m_modelIndex) || !(object->m_flags & kEntityPlantFlag) ||
                    (object->m_flags & kEntityPlantSpent) || !InCutterStrip(m, object->GetPosition()))
                    continue;
                const CVec3 at = object->GetPosition();
                static_cast<CObjectEntity*>(object)->TakeDamage(&at, m.forward, this, 50, 99999.0f);
            }
        }
    }

    // 3, 4. The spray behind: body parts by the counter, blood every third frame.
    if (cutterSprayFrames == 0)
        return;
    const CVec3 point = MultiplyPoint(m, CVec3(-1.2f, -3.8f, 1.5f));
    CVec3 velocity = m.forward * -0.1f;
    velocity.x += EffectsRandom(0.05f);
    velocity.y += EffectsRandom(0.05f);
    if (CContentOptions::AllowsGore()) {
        int32_t which = -1;
        // Read before the decrement below. An undisturbed countdown throws an arm at 7, the torso
        // at 6, a leg at 4, the head at 3, a leg at 2 and an arm at 1. The value picked is an
        // index into the id table, not a model.
        switch (cutterSprayFrames) {
        case 1: case 7: which = CModelIdTable::DeadArm; break;
        case 2: case 4: which = CModelIdTable::DeadLeg; break;
        case 3: which = CModelIdTable::DeadHead; break;
        case 6: which = CModelIdTable::DeadTorso; break;
        default: break;
        }
        if (which >= 0)
            ThrowBodyPart(CModelIdTable::ids[which], point, velocity);
    }
    --cutterSprayFrames;
    // Tested after the decrement, so a count from 20 gives blood at 18, 15, 12, 9, 6, 3 and 0.
    if (cutterSprayFrames % 3 == 0 && CContentOptions::AllowsBlood()) {
        if (CFxEffectInstance* fx = CFxSystem::PreCreated(CFxSystem::FX_BLOOD))
            fx->EmitParticle(point, velocity, CFxParticleParams(0.15f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f), 0, 0.0f,
                             -1.0f, 1.2f, 0.6f);
    }
}

// Copies the car's orientation to a new temporary object and sends it off tumbling. The part
// enters the world last, once its placement, speeds and flags are complete.
void CCarEntity::ThrowBodyPart(int32_t model, const CVec3& point, const CVec3& velocity)
{
    if (!CModelIdTable::IsSet(model))
        return;
    CObjectEntity* part = CObjectEntity::Create(model);
    if (!part)
        return;
    part->EnsureMatrix();
    CPlacementMatrix& pm = part->GetFullMatrix();
    const CPlacementMatrix& m = GetFullMatrix();
    pm.right = m.right;
    pm.forward = m.forward;
    pm.up = m.up;
    pm.position = point;
    part->moveSpeed = velocity;
    part->turnSpeed = CVec3(EffectsRandom(0.04f), EffectsRandom(0.04f), EffectsRandom(0.04f));
    part->ownerKind = 3;
    part->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_AT_REST_MASK);
    ++CObjectEntity::temporaryCount;
    CWorldGrid::AddEntity(part);
}

void CCarEntity::CheckRunOver(CPedEntity* ped)
{
    if (!ped)
        return;
    const CVec3 at = ped->GetPosition();
    // One scan value serves all the cells visited, so a vehicle listed in several of them is
    // handled once for this ped.
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    const int32_t x0 = CWorldGrid::SectorColumn(at.x - 2.0f), x1 = CWorldGrid::SectorColumn(at.x + 2.0f);
    const int32_t y0 = CWorldGrid::SectorRow(at.y - 2.0f), y1 = CWorldGrid::SectorRow(at.y + 2.0f);
    // Two units around a ped never span more than two cells a side.
    for (int32_t row = y0; row <= y1 && row <= y0 + 1; ++row)
        for (int32_t column = x0; column <= x1 && column <= x0 + 1; ++column)
            CheckRunOverInList(ped, CWorldGrid::GetRepeatSector(column, row)->vehicles, mark);
}

void CCarEntity::CheckRunOverInList(CPedEntity* ped, CEntityDListNode* list, uint16_t mark)
{
    const CVec3 at = ped->GetPosition();
    for (CEntityDListNode* n = list; n; n = n->next) {
        auto* vehicle = static_cast<CVehicleEntity*>(n->item);
        if (vehicle->m_scanMark == mark)
            continue;
        // Marked before the range and speed tests, so a rejected vehicle is not tested again from
        // the next cell.
        vehicle->m_scanMark = mark;
        const CVec3 p = vehicle->GetPosition();
        if (std::fabs(p.x - at.x) >= 10.0f || std::fabs(p.y - at.y) >= 10.0f)
            continue;
        const CVec3& v = vehicle->moveSpeed;
        // The limit is a squared speed: the vehicle must move faster than about 0.224
        // horizontally.
        if (!(v.x * v.x + v.y * v.y > 0.05f))
            continue;
        const CCollisionShape* shape = vehicle->GetCollisionShape();
        if (!shape)
            continue;
        const auto& box = shape->box;
        const CPlacementMatrix& m = vehicle->GetFullMatrix();

        CVec3 wheelPoints[4];
        uint8_t* flags[4] = {};
        int32_t wheels = 0;
        float heavy = 0.0f, push = 0.0f;
        // Classes 0 and 9 are the ones that fill in wheels; any other leaves the count at zero and
        // the last loop does nothing.
        if (vehicle->physicsClass == 0) {
            auto* car = static_cast<CCarEntity*>(vehicle);
            const CVec3 corners[4] = {CVec3(-box.max.x, box.max.y, 0.0f), CVec3(-box.max.x, box.min.y, 0.0f),
                                      CVec3(box.max.x, box.max.y, 0.0f), CVec3(box.max.x, box.min.y, 0.0f)};
            for (int32_t i = 0; i < 4; ++i) {
                // A wheel takes part only with its flag clear and its compression below 1, the
                // value ClearWheelState gives a wheel without contact. Its position is
                // approximated by a corner of the collision box.
                if (car->wheelFlags[i] != 0 || !(car->wheelCompression[i] < 1.0f))
                    continue;
                wheelPoints[wheels] = MultiplyPoint(m, corners[i]);
                flags[wheels++] = &car->wheelFlags[i];
            }
            heavy = 500.0f;
            push = 50.0f;
        } else if (vehicle->physicsClass == 9) {
            auto* bike = static_cast<CMotorbikeEntity*>(vehicle);
            for (int32_t w = 0; w < 2; ++w) {
                // The bike's compression entries are read in steps of two: entry 0 for the front
                // wheel, entry 2 for the rear.
                if (bike->wheelFlags[w] != 0 || !(bike->wheelCompression[2 * w] < 1.0f))
                    continue;
                wheelPoints[wheels] = MultiplyPoint(m, CVec3(0.0f, 0.8f * (w == 0 ? box.max.y : box.min.y), 0.0f));
                flags[wheels++] = &bike->wheelFlags[w];
            }
            heavy = 100.0f;
            push = 10.0f;
        }

        for (int32_t k = 0; k < wheels; ++k) {
            const CVec3 d = wheelPoints[k] - at;
            if (!(std::fabs(d.z) < 2.0f) || !(d.x * d.x + d.y * d.y < 1.0f))
                continue;
            if (CContentOptions::AllowsBlood()) {
                *flags[k] = 1;
                vehicle->soundEmitter.OnEvent(120, 0.0f);
            }
            if (vehicle->m_mass > heavy) {
                const bool car = vehicle->physicsClass == 0;
                // For a car the push grows with the ped: mass 70 gives 0.07 times 50, or 3.5, with
                // the cap reached at mass 1000. A bike gets a flat 10. Each wheel that matches
                // adds its own push.
                const float up = car ? std::min(ped->m_mass / 1000.0f, 1.0f) * push : push;
                const float turn = car ? std::min(ped->m_turnMass / 2000.0f, 1.0f) * push : push;
                vehicle->ApplyMoveImpulse(CVec3(0.0f, 0.0f, up));
                vehicle->ApplyImpulseAtPoint(CVec3(0.0f, 0.0f, turn), wheelPoints[k] - p);
            }
            if (vehicle == CPlayerRecord::GetVehicle(-1, false))
                CControlPad::ForPlayer(0)->StartRumble(300, 70, 0);
        }
    }
}
