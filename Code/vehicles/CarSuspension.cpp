// The car's wheels on the ground: wheel-line collisions, springs and dampers, axle forces and tyre effects.
#include "Code/vehicles/CarEntity.h"

// INTERIM: the wheel-line collision: the physical entity's.
int32_t CCarEntity::CollideWith(CWorldEntity* other, CCollisionContact* contacts)
{
    return CPhysicalEntity::CollideWith(other, contacts);
}
// INTERIM: the collision passes: none.
void CCarEntity::ResolveCollisions() {}
// INTERIM: the wheel contacts: compressions back to 1.
void CCarEntity::ClearWheelContacts()
{
    for (float& c : wheelCompression)
        c = 1.0f;
}
// INTERIM: the axle forces: none.
void CCarEntity::ProcessAxle(int32_t, int32_t, const CVec3*, const CVec3*, int32_t, float, float, float, float) {}
// INTERIM: the springs: none.
void CCarEntity::ProcessWheels() {}
// INTERIM: the tyre effects on the compressions: none.
void CCarEntity::UpdateWheelsForDraw() {}
// INTERIM: the wheels in water: none.
void CCarEntity::WheelsInWater() {}
// INTERIM: the skid width: the base's.
float CCarEntity::WheelWidth(bool) { return 0.25f; }
// INTERIM: the wheel spheres: none.
bool CCarEntity::BuildWheelSpheres(CCollisionShape&) { return false; }
// INTERIM: the placement: position only.
void CCarEntity::PlaceAt(float x, float y, float z, bool) { SetPosition(CVec3(x, y, z)); }
// INTERIM: the attitude queries: level.
float CCarEntity::RollDegrees() const { return 0.0f; }
float CCarEntity::PitchRadians() const { return 0.0f; }
bool CCarEntity::IsAxleDriven(int32_t) const { return true; }
