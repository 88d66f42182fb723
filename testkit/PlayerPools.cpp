/*
 * Sets up and tears down the pools and player records around a world test. Stopping empties the
 * records first, while the pools still exist, and frees the entity pools last.
 */
#include "testkit/PlayerPools.h"

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"

namespace testkit {

namespace {

void ClearPlayers()
{
    for (CPlayerRecord& r : CPlayerRecord::ms_players)
        r.Clear();
    CPlayerRecord::currentPlayer = 0;
}

} // namespace

void StartPlayerPools()
{
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CTrackedRefStore::Init();
    ClearPlayers();
}

void StopPlayerPools()
{
    ClearPlayers();
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
}

} // namespace testkit
