#include "Code/streaming/StreamingServices.h"

#include "Code/Core/EntityPools.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"

uint8_t CResourceStreamer::loadingRedraw = 0;
uint8_t CResourceStreamer::restartFlag = 0;

void CCollisionShapeStore::FreeAll()
{
    CEntityPool* pool = CEntityPools::ms_collisionShapePool;
    if (!pool)
        return;
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i))
            delete static_cast<CCollisionShape*>(pool->Slot(i));
}

void CStaticWorld::LoadAroundPlayer()
{
    CStreamerWorldView view;
    CResourceStreamer::Converter().GetWorldView(view);
    CResourceStreamer::LoadCollisionAndPlacementNow(view.hasPlayer ? view.playerPosition : view.cameraPosition);
}
