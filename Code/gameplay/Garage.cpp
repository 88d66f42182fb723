// One garage: its volume, the geometric tests on entities, the door steps and the common steps of the frame.
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageInternal.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

namespace garage {

// Takes the occupants out and destroys them before the vehicle leaves the world and is freed, so
// the caller's pointer is dead afterwards.
void DeleteVehicle(CVehicleEntity* v)
{
    if (CPedEntity* driver = v->driver) {
        v->SetDriver(nullptr);
        CPedSpawner::DestroyPed(driver);
    }
    // seat refers to the array slot itself, so p holds the passenger across DropPassenger.
    for (CPedEntity*& seat : v->passengers)
        if (CPedEntity* p = seat) {
            v->DropPassenger(p);
            CPedSpawner::DestroyPed(p);
        }
    v->RemoveFromWorld();
    v->LeaveMovingList();
    delete v;
}

// Gives null for a free slot or a missing pool, so loops over VehicleSlots() must test each
// result.
CVehicleEntity* VehicleAt(int32_t slot)
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!pool || !pool->IsInUse(slot))
        return nullptr;
    return static_cast<CVehicleEntity*>(pool->Slot(slot));
}

int32_t VehicleSlots()
{
    return CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->m_count : 0;
}

} // namespace garage

namespace {

// Calls fn(sphere centre in world space, radius) for each collision sphere; false when the entity has none.
template <class Fn>
bool ForEachSphere(CWorldEntity* entity, Fn fn)
{
    // The result variable a caller sets beforehand is its answer for an entity without spheres,
    // since fn never runs then.
    const CCollisionShape* shape = entity->GetCollisionShape();
    if (!shape || !shape->data || shape->data->numSpheres <= 0)
        return false;
    const CPlacementMatrix& m = entity->GetFullMatrix();
    for (int32_t i = 0; i < shape->data->numSpheres; ++i) {
        const CCollisionSphere& s = shape->data->spheres[i];
        // A true from fn ends the walk early; the callers use it once one sphere has settled their
        // answer.
        if (fn(MultiplyPoint(m, s.centre), s.radius))
            break;
    }
    return true;
}

// Falls back to 0 without a model or collision shape, which leaves the bare position for the early
// rejection in IsEntityTouching.
float BoundingRadius(const CWorldEntity* entity)
{
    const CModelDef* def = entity->GetModel();
    return def && def->colShape ? def->colShape->sphere.radius : 0.0f;
}

bool IsWrecked(const CVehicleEntity* v)
{
    return v->GetStatus() == VEHICLE_STATUS_WRECKED;
}

} // namespace

void CGarage::SetTarget(CVehicleEntity* vehicle)
{
    CVehicleEntity::Track(targetVehicle, vehicle);
}

// ---------------------------------------------------------------------------------------------------------------
// Volume

bool CGarage::IsPointInside(const CVec3& p) const
{
    return IsPointInside(p, 0.0f);
}

// Tests the garage's own, possibly rotated volume. A positive margin grows it on all sides and a
// negative one shrinks it: with lengthA 10 and margin -1, a must lie between 1 and 9.
bool CGarage::IsPointInside(const CVec3& p, float margin) const
{
    if (p.z < bottomZ - margin || p.z > topZ + margin)
        return false;
    const float dx = p.x - cornerX, dy = p.y - cornerY;
    // The projections are compared directly with lengthA and lengthB, which holds only while both
    // axes have unit length.
    const float a = dx * axisAX + dy * axisAY;
    if (a < -margin || a > lengthA + margin)
        return false;
    const float b = dx * axisBX + dy * axisBY;
    return b >= -margin && b <= lengthB + margin;
}

// Measures to the box along the world axes, ignoring height, and gives 0 inside it. A point 3
// beyond maxX and 4 beyond maxY gives 25.
float CGarage::GroundDistanceSqToBox(float x, float y) const
{
    const float dx = x < minX ? minX - x : (x > maxX ? x - maxX : 0.0f);
    const float dy = y < minY ? minY - y : (y > maxY ? y - maxY : 0.0f);
    return dx * dx + dy * dy;
}

float CGarage::GroundDistanceToBox(float x, float y) const
{
    return std::sqrt(GroundDistanceSqToBox(x, y));
}

CVec3 CGarage::FloorCentre() const
{
    const float a = lengthA * 0.5f, b = lengthB * 0.5f;
    return CVec3(cornerX + axisAX * a + axisBX * b, cornerY + axisAY * a + axisBY * b, bottomZ);
}

// Uses the centre of the world-aligned box, while FloorCentre works from the corner and the
// garage's own axes.
float CGarage::DistanceToCentre(float x, float y) const
{
    const float dx = x - (minX + maxX) * 0.5f, dy = y - (minY + maxY) * 0.5f;
    return std::sqrt(dx * dx + dy * dy);
}

// ---------------------------------------------------------------------------------------------------------------
// Geometric tests

bool CGarage::IsEntityEntirelyInside(CWorldEntity* entity, float margin) const
{
    // The position is checked against the world-aligned box first, which spares the sphere walk
    // for distant entities and alone decides for an entity without spheres.
    const CVec3& p = entity->GetPosition();
    if (p.x < minX - margin || p.x > maxX + margin || p.y < minY - margin || p.y > maxY + margin ||
        p.z < bottomZ - margin || p.z > topZ + margin)
        return false;
    bool inside = true;
    ForEachSphere(entity, [&](const CVec3& c, float r) {
        // Subtracting the radius demands that the whole sphere fits: radius 0.5 with margin 0.25
        // needs a centre at least 0.25 inside each face.
        inside = IsPointInside(c, margin - r);
        return !inside;
    });
    return inside;
}

bool CGarage::IsEntityEntirelyOutside(CWorldEntity* entity, float margin) const
{
    // Height is not looked at here, so an entity whose position is above or below the box still
    // does not count as outside.
    const CVec3& p = entity->GetPosition();
    if (p.x > minX - margin && p.x < maxX + margin && p.y > minY - margin && p.y < maxY + margin)
        return false;
    bool outside = true;
    ForEachSphere(entity, [&](const CVec3& c, float r) {
        outside = !IsPointInside(c, r + margin);
        return !outside;
    });
    return outside;
}

// One sphere reaching the volume is enough; an entity without spheres never touches. The volume
// grows by the radius as a box, so near a corner a sphere that just misses can still count.
bool CGarage::IsEntityTouching(CWorldEntity* entity) const
{
    const CVec3& p = entity->GetPosition();
    const float r = BoundingRadius(entity);
    if (p.x < minX - r || p.x > maxX + r || p.y < minY - r || p.y > maxY + r || p.z < bottomZ - r || p.z > topZ + r)
        return false;
    bool touching = false;
    ForEachSphere(entity, [&](const CVec3& c, float radius) {
        touching = IsPointInside(c, radius);
        return touching;
    });
    return touching;
}

// True only when some sphere lies wholly beyond the volume grown by margin. A sphere cutting
// through a face does not count, and neither does an entity without spheres.
bool CGarage::IsEntityPartlyOutside(CWorldEntity* entity, float margin) const
{
    bool partly = false;
    ForEachSphere(entity, [&](const CVec3& c, float r) {
        partly = !IsPointInside(c, r + margin);
        return partly;
    });
    return partly;
}

bool CGarage::IsPlayerCarStoppedInside() const
{
    CPedEntity* ped = CGarageManager::PlayerPed();
    CVehicleEntity* v = CGarageManager::PlayerVehicle();
    if (!ped || !v || (v->physicsClass != 0 && v->physicsClass != 9))
        return false;
    // A running task of type 704 makes the answer false even when the car stands still inside.
    if (ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(704))
        return false;
    const CVec3& p = v->GetPosition();
    if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY)
        return false;
    const CVec3& s = v->moveSpeed;
    if (std::fabs(s.x) > 0.01f || std::fabs(s.y) > 0.01f || std::fabs(s.z) > 0.01f)
        return false;
    // Limits the speed as a whole to 0.01, which is stricter than the limit per axis: (0.008,
    // 0.008, 0) passes above but its square sum 0.000128 fails here.
    if (s.x * s.x + s.y * s.y + s.z * s.z > 0.0001f)
        return false;
    return IsEntityEntirelyInside(v, 0.0f);
}

// A car straddles when one of its spheres reaches the volume and another is wholly clear of it.
// Wrecks and the player's own car count too.
bool CGarage::IsAnyCarStraddlingDoor() const
{
    for (int32_t i = 0; i < garage::VehicleSlots(); ++i) {
        CVehicleEntity* v = garage::VehicleAt(i);
        if (v && IsEntityTouching(v) && IsEntityPartlyOutside(v, 0.0f))
            return true;
    }
    return false;
}

// Wrecks are ignored here, unlike in IsAnyCarStraddlingDoor. With except null no car is exempt.
bool CGarage::IsAnyOtherCarTouching(const CVehicleEntity* except) const
{
    for (int32_t i = 0; i < garage::VehicleSlots(); ++i) {
        CVehicleEntity* v = garage::VehicleAt(i);
        if (v && v != except && !IsWrecked(v) && IsEntityTouching(v))
            return true;
    }
    return false;
}

// Goes by the vehicle's position alone, so a car that merely reaches in with its front is not
// counted, while a wreck inside is.
int32_t CGarage::CountCarsInside(const CVehicleEntity* except) const
{
    int32_t n = 0;
    for (int32_t i = 0; i < garage::VehicleSlots(); ++i) {
        CVehicleEntity* v = garage::VehicleAt(i);
        if (v && v != except && IsPointInside(v->GetPosition()))
            ++n;
    }
    return n;
}

// Adds speed away from the box centre, level with the ground, rather than moving the car, so the
// effect builds up over repeated calls.
void CGarage::PushCarsOutOfDoorway(const CVehicleEntity* except) const
{
    const float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
    for (int32_t i = 0; i < garage::VehicleSlots(); ++i) {
        CVehicleEntity* v = garage::VehicleAt(i);
        if (!v || v == except || !IsEntityTouching(v))
            continue;
        // Pushed when a sphere centre lies outside the plain volume.
        bool centreOutside = false;
        ForEachSphere(v, [&](const CVec3& c, float) {
            centreOutside = !IsPointInside(c);
            return centreOutside;
        });
        if (!centreOutside)
            continue;
        float dx = v->GetPosition().x - cx, dy = v->GetPosition().y - cy;
        const float len = std::sqrt(dx * dx + dy * dy);
        // A car exactly on the centre has no direction; dx and dy are then already 0, so skipping
        // the division leaves it unpushed.
        if (len > 0.0f) {
            dx /= len;
            dy /= len;
        }
        // Scaling by timeStep keeps the acceleration the same at different frame rates.
        v->moveSpeed.x += 0.02f * CFrameClock::timeStep * dx;
        v->moveSpeed.y += 0.02f * CFrameClock::timeStep * dy;
    }
}

// Deletes at most one car per call, the one in the highest slot that qualifies. Cars whose
// position is inside, those with creationSource 2 and those whose occupants may not be removed are
// spared.
void CGarage::RemoveOneStraddlingCar() const
{
    for (int32_t i = garage::VehicleSlots() - 1; i >= 0; --i) {
        CVehicleEntity* v = garage::VehicleAt(i);
        if (!v || !IsEntityTouching(v) || IsPointInside(v->GetPosition()) || v->creationSource == 2 ||
            !v->OccupantsAreRemovable())
            continue;
        garage::DeleteVehicle(v);
        return;
    }
}

void CGarage::RemoveDerelictsInside() const
{
    for (int32_t i = garage::VehicleSlots() - 1; i >= 0; --i) {
        CVehicleEntity* v = garage::VehicleAt(i);
        if (!v || (v->physicsClass != 0 && v->physicsClass != 9) || !IsPointInside(v->GetPosition()))
            continue;
        // With a unit up vector, 0.5 means a tilt of 60 degrees, so a car on its side or roof is
        // removed as well as a wreck. Without a matrix the car is taken as upright.
        const float upZ = v->m_matrix ? v->m_matrix->up.z : 1.0f;
        if (IsWrecked(v) || upZ < 0.5f)
            garage::DeleteVehicle(v);
    }
}

// With the door shut, touching the volume is enough for a wreck to go, whether or not its position
// is inside.
void CGarage::RemoveWrecksTouching() const
{
    for (int32_t i = garage::VehicleSlots() - 1; i >= 0; --i) {
        CVehicleEntity* v = garage::VehicleAt(i);
        if (!v || (v->physicsClass != 0 && v->physicsClass != 9) || !IsWrecked(v) || !IsEntityTouching(v))
            continue;
        if (state != STATE_CLOSED) {
            // While the door is not shut only wrecks with a sphere wholly outside go.
            bool sphereOutside = false;
            ForEachSphere(v, [&](const CVec3& c, float r) {
                sphereOutside = !IsPointInside(c, r);
                return sphereOutside;
            });
            if (!sphereOutside)
                continue;
        }
        garage::DeleteVehicle(v);
    }
}

// Finds the two door objects closest to the box centre on the ground and returns that centre.
// Either pointer stays null when too few doors are found; a null garage gives the origin.
CVec3 CGarage::FindNearestDoors(const CGarage* garage, CObjectEntity*& first, CObjectEntity*& second)
{
    first = second = nullptr;
    if (!garage)
        return CVec3(0.0f, 0.0f, 0.0f);
    const CVec3 centre = garage->BoxCentre();
    // The index comes from pointer subtraction, so garage must be an element of ms_garages.
    const int32_t index = static_cast<int32_t>(garage - CGarageManager::ms_garages);
    float bestSq = 99999.9f * 99999.9f, secondSq = bestSq;
    CEntityPool* pool = CEntityPools::ms_objectPool;
    for (int32_t i = 0; pool && i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        auto* o = static_cast<CObjectEntity*>(pool->Slot(i));
        if (o->garageIndex != index || !CGarageManager::IsGarageDoorModel(o->m_modelIndex))
            continue;
        const float dx = o->GetPosition().x - centre.x, dy = o->GetPosition().y - centre.y;
        const float sq = dx * dx + dy * dy;
        // A new nearest door pushes the former one down to second. Squared distances 25, 9, 16 in
        // pool order end with 9 as first and 16 as second.
        if (sq < bestSq) {
            second = first;
            secondSq = bestSq;
            first = o;
            bestSq = sq;
        } else if (sq < secondSq) {
            second = o;
            secondSq = sq;
        }
    }
    return centre;
}

// ---------------------------------------------------------------------------------------------------------------
// Doors

void CGarage::DoorSoundEvent(int32_t event)
{
    CObjectEntity* first = nullptr;
    CObjectEntity* second = nullptr;
    FindNearestDoors(this, first, second);
    // The sound is placed at the nearest door only; a garage without a door object stays silent.
    if (first)
        doorSound.OnEvent(event, first->GetPosition(), 0.0f, 1.0f);
}

// door runs from 0 (shut) to 1 (open). Returns true once fully open but leaves state alone, so the
// caller must move on, or each further call sends event 160 again.
bool CGarage::StepDoorOpening()
{
    // At a timeStep of 1 a full opening takes about 91 steps, or about 910 for types 44 and 45.
    const float rate = (type == 44 || type == 45) ? 0.0011f : 0.011f;
    door += CFrameClock::timeStep * rate;
    const bool done = door >= 1.0f;
    if (done)
        door = 1.0f;
    DoorSoundEvent(done ? 160 : 159);
    return done;
}

// Mirrors StepDoorOpening, slightly faster at about 77 steps for a full closing at timeStep 1,
// with event 161 while moving and 162 when shut.
bool CGarage::StepDoorClosing()
{
    const float rate = (type == 44 || type == 45) ? 0.0013f : 0.013f;
    door -= CFrameClock::timeStep * rate;
    const bool done = door <= 0.0f;
    if (done)
        door = 0.0f;
    DoorSoundEvent(done ? 162 : 161);
    return done;
}

// Only changes state, and only from the states listed. door keeps its value, so a door caught
// halfway through closing reverses from where it is.
void CGarage::Open()
{
    if (state == STATE_CLOSED || state == STATE_CLOSING || state == STATE_CLOSED_WITH_VEHICLE)
        state = STATE_OPENING;
}

void CGarage::Close()
{
    if (state == STATE_OPEN || state == STATE_OPENING)
        state = STATE_CLOSING;
}

// ---------------------------------------------------------------------------------------------------------------
// The frame: player detection, the door collision bit, deactivation, then the type's state machine

void CGarage::DetectPlayer()
{
    // Only ever sets playerInGarage and the camera links, never clears them; when several garages
    // match, the last one updated holds the links.
    CPedEntity* ped = CGarageManager::PlayerPed();
    if (type == 13 || (flags & FLAG_NOT_DETECTED) || !ped)
        return;
    CVehicleEntity* v = CGarageManager::PlayerVehicle();
    // In a vehicle of model 571 the vehicle is tested in place of the ped.
    CWorldEntity* tested = (v && v->m_modelIndex == 571) ? static_cast<CWorldEntity*>(v) : ped;
    if (IsEntityEntirelyInside(tested, 0.25f)) {
        CGarageManager::playerInGarage = 1;
        CGameCamera::garageLink[0] = this;
    }
    // Link 1 needs only part of the vehicle within reach of the garage, while link 0 normally
    // needs the tested entity entirely inside.
    if (v && !IsEntityEntirelyOutside(v, 0.0f)) {
        CGameCamera::garageLink[1] = this;
        const CVec3& p = v->GetPosition();
        // Model 423 counts as inside by its position alone, in the box widened by 0.5 and without
        // a height check, even if its spheres do not fit.
        if (v->m_modelIndex == 423 && p.x >= minX - 0.5f && p.x <= maxX + 0.5f && p.y >= minY - 0.5f &&
            p.y <= maxY + 0.5f) {
            CGarageManager::playerInGarage = 1;
            CGameCamera::garageLink[0] = this;
        }
    }
}

void CGarage::Update(int32_t index)
{
    DetectPlayer();
    if (flags & FLAG_SWINGING_DOOR) {
        // The collision bit is dropped once an opening door passes 0.4 and returns as soon as
        // closing starts, even with door still near 1.
        if (state == STATE_OPEN || (state == STATE_OPENING && door > 0.4f))
            flags = static_cast<uint8_t>(flags & ~FLAG_DOOR_COLLIDES);
        else
            flags |= FLAG_DOOR_COLLIDES;
    }
    // A deactivated garage stops only when closed; in other states its state machine keeps
    // running. Player detection and the collision bit come before this return, so they stay
    // current regardless.
    if ((flags & FLAG_DEACTIVATED) && state == STATE_CLOSED)
        return;
    UpdateByType(index);
}
