#include "Code/scene/ModelDefInterim.h"

#include "Code/streaming/CollisionShape.h"

// INTERIM: the model definition's collision ownership
void CModelDef::SetCollision(CCollisionShape* shape, bool owned)
{
    colShape = shape;
    if (owned)
        flags |= FLAG_OWNS_COLLISION;
    else
        flags &= static_cast<uint16_t>(~FLAG_OWNS_COLLISION);
}

// INTERIM: the model definition's collision ownership
void CModelDef::ReleaseCollision()
{
    if (colShape && (flags & FLAG_OWNS_COLLISION))
        delete colShape;
    colShape = nullptr;
}

// INTERIM: procedural surface marking
void MarkProceduralSurfaceModel(CModelDef*)
{
}
