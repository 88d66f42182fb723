// Rotor strikes: the disc a spinning rotor sweeps, tested against the entities of the grid around it.
#include "Code/vehicles/RotorStrikes.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/worldfx/FxSystem.h"

// Finds what a turning rotor touches and applies the results. ProcessRotorStrikes places one
// shared probe shape at the rotor hub and walks the grid cells under it; StrikeEntitiesInList
// filters the entities of each list and tests their shapes. Peds are thrown and hurt, while other
// entities give sparks, a physical response, recorded damage and a sound. The sweep relies on a
// fresh scan value to visit an entity once, and on the static probe, so one sweep must end before
// another starts.
uint32_t g_nextRotorStrikeSoundTime = 0;

namespace {

constexpr int32_t kWeaponRotor = 50;
constexpr int32_t kTorso = 3;
// A fixed turn rate for the blade velocity, whatever the rotor speed is: at 5 units from the hub
// the blade moves at 1.0.
constexpr float kRotorTurn = 0.2f;
constexpr int32_t kNeverStruckModel = 345;

// The probe shape and contact buffer shared by every sweep.
struct Probe {
    // The shape has a single sphere, which ProcessRotorStrikes resets for each sweep. The contacts
    // are overwritten by each shape test, so they must be used before the next entity is tested.
    CCollisionShape shape;
    CCollisionContact contacts[32];
    Probe() { shape.AllocateData(1, 0, 0, 0, 0, false); }
};

Probe& TheProbe()
{
    static Probe probe;
    return probe;
}

// A negative code returns the reversed axis, which also reverses the blade direction taken from
// the cross products. Codes other than 1 and 2 in size give the up axis.
CVec3 AxisVector(const CPlacementMatrix& m, int32_t axis)
{
    const int32_t a = axis < 0 ? -axis : axis;
    const CVec3 v = a == 1 ? m.right : (a == 2 ? m.forward : m.up);
    return axis < 0 ? -v : v;
}

// Throws the ped away from the aircraft, applies the damage, then posts the hurt event. The
// direction d runs level from the ped to the aircraft.
void StrikePed(CVehicleEntity* aircraft, CPedEntity* ped)
{
    CVec3 d = aircraft->GetPosition() - ped->GetPosition();
    d.z = 0.0f;
    // A ped exactly below or above the aircraft gives a zero vector that can't be normalised, so a
    // fixed direction stands in.
    if (d.LengthSquared() > 0.0f)
        d.MakeUnit();
    else
        d = CVec3(1.0f, 0.0f, 0.0f);
    // An attached ped is hurt but not pushed. For a free one the ground flag goes before the
    // upward impulse.
    if (!ped->attachedTo) {
        ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
        ped->ApplyMoveImpulse(CVec3(-5.0f * d.x, -5.0f * d.y, 5.0f));
    }
    CPedDamageInfo damage(aircraft, kWeaponRotor, kTorso, 0, 1000.0f);
    CEventHurt hurt(aircraft, static_cast<int32_t>(CFrameClock::gameTimeMs), kWeaponRotor, kTorso,
                    ped->GetSideOfDirection(d));
    // The result is filled in before the event is posted, so the event carries the outcome. A hurt
    // that doesn't concern the ped is marked as handled and deals no damage.
    if (hurt.ConcernsPed(ped))
        damage.ApplyToPed(ped, hurt.result, true);
    else
        hurt.result.handled = 1;
    if (ped->mind)
        ped->mind->eventQueue.Post(hurt, 0);
    if (CContentOptions::AllowsBlood() && ped->IsBoundingSphereInView())
        CFxSystem::EmitBlood(ped->GetPosition() + d * 0.35f + CVec3(0.0f, 0.0f, 0.6f), d * 0.01f, 1, 1.0f);
}

// The contact response for one strike on a non-ped entity; answers whether the aircraft hit it.
void StrikeContact(CVehicleEntity* aircraft, CWorldEntity* entity, CCollisionContact contact, const CVec3& axisV,
                   const CVec3& centre, float damageFactor)
{
    // The probe is a sphere, but the rotor is a flat disc, so contacts far from the disc plane are
    // dropped. With 4 units along the normal, an offset of 1.2 from the plane still passes and 2
    // doesn't.
    const float along = CVec3::Dot(contact.point - centre, axisV);
    const float inNormal = std::fabs(CVec3::Dot(contact.point - centre, contact.normal));
    if (!(std::fabs(along) <= 0.1f || std::fabs(along) <= 0.3f * inNormal))
        return;
    // Slides the contact onto the disc plane, so that the arm and the blade velocity are those of
    // a point on the rotor.
    contact.point -= axisV * along;
    const CVec3 arm = contact.point - centre;
    const CVec3 blade = CVec3::Cross(axisV * kRotorTurn, arm) + aircraft->moveSpeed;
    CFxSystem::EmitSparks(contact.point, blade, 8, 0, blade.Length() * 15.0f, CVec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f);

    // Rotor speed is kept on the car class; another kind of aircraft gets the sparks only.
    CCarEntity* car = dynamic_cast<CCarEntity*>(aircraft);
    if (!car)
        return;
    float impulse = 0.0f;
    // Only a fast rotor gives a physical response. It ends by setting the speed to 0.15, which
    // fails this test, so further contacts of the same sweep push no more.
    if (car->rotorSpeed > 0.15f) {
        CPhysicalEntity* other = entity->GetType() == ENTITY_TYPE_VEHICLE || entity->GetType() == ENTITY_TYPE_OBJECT
                                     ? static_cast<CPhysicalEntity*>(entity)
                                     : nullptr;
        if (other) {
            // The other body is made fully elastic for this one collision and gets its own value
            // back afterwards; leaving early in between would change it for good.
            const float elasticity = other->m_elasticity;
            other->m_elasticity = 1.0f;
            float otherImpulse = 0.0f;
            aircraft->ApplyMovingCollision(other, contact, impulse, otherImpulse);
            other->m_elasticity = elasticity;
        } else {
            aircraft->ApplyFixedCollision(entity, contact, impulse);
        }
        // The recoil acts against the blade's motion at the contact and turns the aircraft.
        aircraft->ApplyImpulseAtPoint(CVec3::Cross(axisV * kRotorTurn, arm) * (-0.0005f * aircraft->m_turnMass),
                                      contact.point - aircraft->GetPosition());
        car->rotorSpeed = 0.15f;
    } else if (car->rotorSpeed > 0.0f && car->rotorSpeed < 0.075f) {
        // A slow rotor has its speed negated; as the value is then below zero, the next contact
        // leaves it alone.
        car->rotorSpeed = -car->rotorSpeed;
    }
    // Mass sets a floor for the recorded impact: an aircraft of mass 3000 records at least 100
    // before the damage factor, even when no impulse was worked out.
    aircraft->RecordImpact(entity, contact, std::max(aircraft->m_mass * 100.0f / 3000.0f, impulse) * damageFactor,
                           1.0f);
}

void StrikeSound(CVehicleEntity* aircraft, CWorldEntity* entity, const CCollisionContact& contact)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // A next time more than 2000 ms ahead isn't believed, so sounds resume if the game clock jumps
    // back.
    if (now < g_nextRotorStrikeSoundTime && g_nextRotorStrikeSoundTime - now <= 2000)
        return;
    const uint8_t status = aircraft->GetStatus();
    CCollisionContact at = contact;
    if (status == VEHICLE_STATUS_PLAYER) {
        CVec3 toward = contact.point - CGameCamera::GetPosition();
        toward.MakeUnit();
        // For the player's aircraft the sound is placed 4 units from the camera in the direction
        // of the hit, so distance doesn't fade it. A remote aircraft uses the real point, and
        // others stay silent.
        at.point = CGameCamera::GetPosition() + toward * 4.0f;
    } else if (status != VEHICLE_STATUS_REMOTE) {
        return;
    }
    CAudioSystem::ReportCollision(aircraft, entity, 64, 63, at.point, &at.normal, false, 0.15f, 1.0f, false);
    // The next sound waits 150 to 249 ms; a random value of 32768 adds 50.
    g_nextRotorStrikeSoundTime = now + 150 + static_cast<uint32_t>((GameRandom() & 0xFFFF) * 100 / 65536);
}

// The sweep over one grid list: each entity once per sweep.
template <class Node>
void StrikeEntitiesInList(CVehicleEntity* aircraft, Node* list, CCollisionShape& shape,
                          const CPlacementMatrix& matrix, int32_t axis, const CVec3& centre, float damageFactor)
{
    Probe& probe = TheProbe();
    const CVec3 axisV = AxisVector(matrix, axis);
    const CVec3 worldCentre = matrix.right * centre.x + matrix.forward * centre.y + matrix.up * centre.z +
                              matrix.position;
    for (Node* n = list; n; n = n->next) {
        CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
        if (e == aircraft || !(e->m_flags & ENTITY_FLAG_USES_COLLISION) || e->m_scanMark == CWorldGrid::scanCounter)
            continue;
        // Marked before the remaining tests, so an entity rejected here isn't examined again when
        // another cell lists it.
        e->m_scanMark = CWorldGrid::scanCounter;
        if (e->m_modelIndex == kNeverStruckModel)
            continue;
        if (e->GetType() == ENTITY_TYPE_OBJECT && static_cast<CObjectEntity*>(e)->ownerKind == 3)
            continue;
        CCollisionShape* other = CWorldGrid::HitShape(e);
        if (!other)
            continue;
        // The sphere test and the shape test both read the matrix, so it must exist from here on.
        if (!e->m_matrix)
            e->EnsureMatrix();
        // Bounding spheres apart: the shapes cannot touch.
        const CPlacementMatrix& em = *e->m_matrix;
        const CVec3& c = other->sphere.centre;
        const CVec3 otherCentre = em.right * c.x + em.forward * c.y + em.up * c.z + em.position;
        const float reach = shape.sphere.radius + other->sphere.radius;
        if ((otherCentre - worldCentre).LengthSquared() > reach * reach)
            continue;
        const int32_t count = CCollisionTests::ShapeVsShape(matrix, shape, *e->m_matrix, *other, probe.contacts,
                                                            nullptr, nullptr, false);
        if (count <= 0)
            continue;
        // A ped is struck once however many contacts were found, and without the strike sound.
        if (e->GetType() == ENTITY_TYPE_PED) {
            StrikePed(aircraft, static_cast<CPedEntity*>(e));
            continue;
        }
        for (int32_t i = 0; i < count; ++i)
            StrikeContact(aircraft, e, probe.contacts[i], axisV, worldCentre, damageFactor);
        // One sound per entity, placed at the first contact as found, before StrikeContact's shift
        // onto the disc, which works on a copy.
        StrikeSound(aircraft, e, probe.contacts[0]);
    }
}

} // namespace

void ProcessRotorStrikes(CVehicleEntity* aircraft, const CPlacementMatrix& matrix, int32_t axis, const CVec3& centre,
                         float radius, float damageFactor)
{
    Probe& probe = TheProbe();
    CCollisionShape& shape = probe.shape;
    const int32_t a = axis < 0 ? -axis : axis;
    // The box is flat: the full radius in the disc plane and 0.05 to each side along the axis. The
    // sphere below keeps the full radius in all directions, which is why StrikeContact checks the
    // plane.
    CVec3 half(radius, radius, radius);
    (a == 1 ? half.x : (a == 2 ? half.y : half.z)) = 0.05f;
    shape.box.Set(centre - half, centre + half);
    shape.sphere.Set(centre, radius);
    if (shape.data && shape.data->numSpheres > 0)
        shape.data->spheres[0].Set(centre, radius, 0, 0, 0);

    const CVec3 p = matrix.right * centre.x + matrix.forward * centre.y + matrix.up * centre.z + matrix.position;
    auto cell = [](float v) { return CWorldGrid::ClampSector(CWorldGrid::SectorColumn(v)); };
    // The cells cover the square around the hub, clamped to the grid, so a rotor at the edge of
    // the world still gets valid cells.
    const int32_t x0 = cell(p.x - radius), x1 = cell(p.x + radius);
    const int32_t y0 = cell(p.y - radius), y1 = cell(p.y + radius);
    // Claimed once before the loop: claiming inside it would forget the marks and strike an entity
    // again in each cell that lists it.
    CWorldGrid::ClaimScanValue();
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            CWorldSector* sector = CWorldGrid::GetSector(x, y);
            CRepeatSector* repeat = CWorldGrid::GetRepeatSector(x, y);
            StrikeEntitiesInList(aircraft, sector->buildings, shape, matrix, axis, centre, damageFactor);
            StrikeEntitiesInList(aircraft, repeat->vehicles, shape, matrix, axis, centre, damageFactor);
            StrikeEntitiesInList(aircraft, repeat->peds, shape, matrix, axis, centre, 1.0f);
            StrikeEntitiesInList(aircraft, repeat->objects, shape, matrix, axis, centre, damageFactor);
        }
}
