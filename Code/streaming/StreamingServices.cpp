/*
 * Destroys what is left in the collision shape pool, and brings in the collision and placement
 * data around the focus position in one call.
 */
#include "Code/streaming/StreamingServices.h"

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/PlacementFiles.h"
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
    GAME_STEP(CCollisionFiles::LoadAroundFocus());
    // The requests come before LoadRequestedNow, which is there to serve them without waiting for
    // later frames.
    CPlacementFiles::RequestAround(1, CPlayerRecord::GetFocusPosition(-1));
    CResourceStreamer::LoadRequestedNow(false);
}
