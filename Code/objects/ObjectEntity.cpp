#include "Code/objects/ObjectEntity.h"

#include "Code/Core/WorldGrid.h"
#include "Code/objects/ObjectPhysicsState.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/CollisionShape.h"

// INTERIM: see the declaration.
void CObjectEntity::Teleport(float x, float y, float z)
{
    CWorldGrid::RemoveEntity(this);
    SetPosition(CVec3(x, y, z));
    SyncRenderFrame();
    CWorldGrid::AddEntity(this);
}

// INTERIM: see the declaration.
bool CObjectEntity::CanGiveCover(const CObjectEntity* object, float upZ)
{
    if (object->objectState == 2)
        return false;
    const CModelDef* model = object->GetModel();
    if (model && model->GetModelType() == MODEL_TYPE_ATOMIC && model->SpecialKind() == 11)
        return false;
    const CCollisionShape* shape = object->GetCollisionShape();
    if (!shape)
        return false;
    const float height = shape->box.max.z - shape->box.min.z;
    return height > 0.75f && height < 1.25f && upZ > 0.9f;
}

// INTERIM: the validity rule of the object class.
bool CObjectEntity::IsValidInWorld(const CWorldEntity* object)
{
    const CEntityPool* pool = CEntityPools::ms_objectPool;
    if (!object || !pool || !pool->IsInUse(pool->IndexOf(object)))
        return false;
    const CObjectEntity* o = static_cast<const CObjectEntity*>(object);
    return o->HasFlag(ENTITY_FLAG_BIG) || o->m_sectorLinks != nullptr;
}

// INTERIM: object damage.
void CObjectEntity::TakeDamage(CWorldEntity* object, const CVec3&, const CVec3&, CWorldEntity*, int32_t weapon,
                               float amount)
{
    CObjectPhysicsState& s = CObjectPhysicsState::Get(object);
    ++s.damageCalls;
    s.lastWeapon = weapon;
    s.lastDamage = amount;
    if (object && object->GetType() == ENTITY_TYPE_OBJECT)
        static_cast<CObjectEntity*>(object)->lastDamageWeapon = static_cast<uint8_t>(weapon);
}

// INTERIM: see the declaration.
void CObjectEntity::RestorePlacement()
{
    m_flags |= 0x0cull;
    objectFlags &= ~kMovedFromPlacement;
    Teleport(placedPosition.x, placedPosition.y, placedPosition.z);
}

void CObjectEntity::SetSourceDummy(CWorldEntity* dummy)
{
    if (sourceDummy)
        sourceDummy->UntrackPointer(&sourceDummy);
    sourceDummy = dummy;
    if (dummy)
        dummy->TrackPointer(&sourceDummy);
}

void CObjectEntity::SetLastToucher(CWorldEntity* entity)
{
    if (lastToucher)
        lastToucher->UntrackPointer(&lastToucher);
    lastToucher = entity;
    if (entity)
        entity->TrackPointer(&lastToucher);
}

void CObjectEntity::SetLinkedVehicle(CWorldEntity* vehicle)
{
    if (linkedVehicle)
        linkedVehicle->UntrackPointer(&linkedVehicle);
    linkedVehicle = vehicle;
    if (vehicle)
        vehicle->TrackPointer(&linkedVehicle);
}

void CObjectEntity::SetColourModel(int32_t model)
{
    if (CModelDef* old = CModelDefStore::Get(colourModel))
        old->RemoveRef();
    colourModel = -1;
    if (CModelDef* def = CModelDefStore::Get(model)) {
        def->AddRef();
        colourModel = static_cast<int16_t>(model);
    }
}

void CObjectEntity::SetRemapTexture(SgTexture* texture, bool owned)
{
    if (remapOwned && remapTexture)
        SgTextureDestroy(remapTexture);
    remapTexture = texture;
    remapOwned = owned && texture;
    if (remapOwned)
        SgTextureAddRef(texture);
}
