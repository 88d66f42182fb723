/*
 * Runs moving stairs as chains of step objects that exist while the camera is near. Add stores
 * geometry and step counts in a free record; Update creates the steps on approach, advances one
 * phase between 0 and 1, places the steps from it and deletes them once the camera has gone. The
 * steps array is ordered slope, bottom, top, which creation and placement both rely on. Free drops
 * the steps and the owner link before a record is used again.
 */
#include "Code/worldfx/Escalators.h"

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"

namespace {

constexpr float kEscalatorStepSpacing = 0.4f;
// Equals spacing times phase rate, 0.4 x 0.04 = 0.016, so the speed given to a step matches the
// distance it is moved; change the three together.
constexpr float kEscalatorStepSpeed = 0.016f;
constexpr float kEscalatorPhaseRate = 0.04f;

CVec3 EscalatorUnit(const CVec3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : CVec3(0.0f, 0.0f, 0.0f);
}

// The height of the top of the slope step's bounding box, 0 without the model.
float EscalatorStepTop()
{
    const CModelDef* model = CModelDefStore::Get(CModelIdTable::ids[CModelIdTable::EscStep]);
    return model && model->colShape ? model->colShape->box.max.z : 0.0f;
}

int32_t EscalatorFreeObjectSlots()
{
    const CEntityPool* pool = CEntityPools::ms_objectPool;
    return pool ? pool->m_count - pool->CountInUse() : 0;
}

} // namespace

void CEscalators::Add(const CVec3& bottom, const CVec3& lowerBend, const CVec3& upperBend, const CVec3& top,
                      bool downward, CWorldEntity* owner)
{
    for (CEscalator& e : records) {
        if (e.used)
            continue;
        // The points are lowered by the step height so that the top of a step, not its origin,
        // lies on the given line.
        const CVec3 lowered(0.0f, 0.0f, EscalatorStepTop());
        e.bottom = bottom - lowered;
        e.lowerBend = lowerBend - lowered;
        e.upperBend = upperBend - lowered;
        e.top = top - lowered;
        const CVec3 d = EscalatorUnit(CVec3(e.bottom.x - e.lowerBend.x, e.bottom.y - e.lowerBend.y, 0.0f));
        e.matrix.right = CVec3(d.y, -d.x, 0.0f);
        e.matrix.forward = CVec3(d.x, d.y, 0.0f);
        e.matrix.up = CVec3(0.0f, 0.0f, 1.0f);
        e.matrix.position = CVec3(0.0f, 0.0f, 0.0f);
        e.used = true;
        e.stepsPresent = false;
        e.downward = downward;
        // One step per 0.4 of slope plus one: a slope of 5 gives 12.5 + 1, cut to 13. The flat
        // ends use pieces 3.2 long, eight spacings each: a length of 4 gives 1 + 1 = 2.
        e.slopeCount = static_cast<int32_t>((e.upperBend - e.lowerBend).Length() / kEscalatorStepSpacing + 1.0f);
        e.bottomCount = static_cast<int32_t>((e.lowerBend - e.bottom).Length() / 3.2f) + 1;
        e.topCount = static_cast<int32_t>((e.top - e.upperBend).Length() / 3.2f) + 1;
        e.centre = (e.bottom + e.top) * 0.5f;
        e.radius = (e.bottom - e.centre).Length();
        e.phase = 0.0f;
        e.owner = owner;
        // The address of this field is registered with the owner, so Free has to withdraw it
        // before the record is used again.
        if (owner)
            owner->TrackPointer(&e.owner);
        for (CObjectEntity*& s : e.steps)
            s = nullptr;
        return;
    }
}

void CEscalators::RemoveForEntity(CWorldEntity* entity)
{
    for (CEscalator& e : records)
        if (e.used && entity && e.owner == entity)
            e.Free();
}

void CEscalators::RemoveAll()
{
    for (CEscalator& e : records)
        if (e.used)
            e.Free();
}

void CEscalators::Update()
{
    for (CEscalator& e : records)
        if (e.used)
            e.Update();
}

void CEscalator::Free()
{
    DeleteSteps();
    if (owner)
        owner->UntrackPointer(&owner);
    owner = nullptr;
    used = false;
}

void CEscalator::DeleteSteps()
{
    for (CObjectEntity*& s : steps) {
        if (!s)
            continue;
        CWorldGrid::RemoveEntity(s);
        delete s;
        s = nullptr;
    }
    stepsPresent = false;
}

void CEscalator::CreateSteps()
{
    // The record holds 65 steps: a longer escalator runs without.
    if (StepCount() > kMaxSteps)
        return;
    const int32_t slopeModel = CModelIdTable::ids[CModelIdTable::EscStep];
    const int32_t flatModel = CModelIdTable::ids[CModelIdTable::EscStep8];
    if (!CModelIdTable::IsSet(slopeModel) || !CModelIdTable::IsSet(flatModel))
        return;
    for (int32_t i = 0; i < StepCount(); ++i) {
        auto* o = new CObjectEntity(i < slopeCount ? slopeModel : flatModel, true);
        o->EnsureMatrix();
        o->GetFullMatrix() = matrix;
        o->ownerKind = OBJECT_OWNER_HELD;
        o->SyncRenderFrame();
        CWorldGrid::AddEntity(o);
        steps[i] = o;
    }
    stepsPresent = true;
    phase = 0.0f;
}

void CEscalator::PlaceSteps()
{
    const float direction = downward ? -1.0f : 1.0f;
    auto place = [&](int32_t index, const CVec3& position, const CVec3& s) {
        CObjectEntity* o = steps[index];
        if (!o)
            return;
        CPlacementMatrix& m = o->GetFullMatrix();
        m = matrix;
        m.position = position;
        o->moveSpeed = s * (kEscalatorStepSpeed * direction);
        o->SyncRenderFrame();
        o->UpdateSectorLinks();
    };
    const CVec3 slope = EscalatorUnit(upperBend - lowerBend);
    for (int32_t i = 0; i < slopeCount; ++i) {
        // Measured down from the upper bend: at phase 0 step 0 stands 0.4 below it, near phase 1
        // almost on it. Step i then stands where step i - 1 stood at phase 0, so the chain looks
        // unbroken when the phase wraps.
        const float h = (static_cast<float>(i) - phase + 1.0f) * kEscalatorStepSpacing;
        place(i, upperBend - slope * h, slope);
    }
    const CVec3 low = EscalatorUnit(lowerBend - bottom);
    const CVec3 high = EscalatorUnit(top - upperBend);
    for (int32_t k = 1; k <= bottomCount; ++k) {
        // Centres of the 3.2 long pieces: 1.6 for the first, 4.8 for the second, shifted by up to
        // 0.4 with the phase.
        const float m = kEscalatorStepSpacing * static_cast<float>(8 * k - 4) + kEscalatorStepSpacing * phase;
        place(slopeCount + k - 1, bottom + low * m, low);
    }
    for (int32_t k = 1; k <= topCount; ++k) {
        const float m = kEscalatorStepSpacing * static_cast<float>(8 * k - 4) + kEscalatorStepSpacing * phase;
        place(slopeCount + bottomCount + k - 1, upperBend + high * m, high);
    }
}

void CEscalator::Update()
{
    const float distance = (CGameCamera::GetPosition() - centre).Length();
    if (!stepsPresent) {
        // Leaves at least ten object slots to others. Steps appear within radius + 20 and go
        // beyond radius + 23; the gap keeps a camera at the edge from making and deleting them
        // over and over.
        if (!(distance < radius + 20.0f) || !(EscalatorFreeObjectSlots() > StepCount() + 10))
            return;
        CreateSteps();
        if (!stepsPresent)
            return;
    }
    const float step = CFrameClock::timeStep;
    // With a time step of 1, down: 0.02 - 0.04 + 1 = 0.98; up: 0.98 + 0.04 = 1.02, which the floor
    // below brings back to 0.02.
    phase = downward ? phase - kEscalatorPhaseRate * step + 1.0f : phase + kEscalatorPhaseRate * step;
    phase -= std::floor(phase);
    PlaceSteps();
    if (distance > radius + 23.0f)
        DeleteSteps();
}
