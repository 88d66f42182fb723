/*
 * Releases the level's world contents, then the streamer with its archives, then the models with
 * their texture dictionaries. The world goes first, since it looks its models up in the store that
 * the last step empties.
 */
#include "testkit/WorldTeardown.h"

#include "Code/Core/WorldGrid.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"

namespace testkit {

void ReleaseLevelWorld()
{
    CPlacementFiles::Shutdown();
    CWorldGrid::Shutdown();
    CCollisionTests::Shutdown();
    // An id without a model yields null and is passed over.
    for (int32_t id = 0; id < CModelDefStore::kCount; ++id)
        if (CModelDef* def = CModelDefStore::Get(id))
            def->ReleaseCollision();
}

void StopStreamer()
{
    CResourceStreamer::FlushChannels();
    CResourceStreamer::Shutdown();
    CArchiveReader::SyncAll();
    CArchiveReader::Shutdown();
    CArchiveReader::CloseAllArchives();
    CResourceStreamer::ClearArchiveList();
}

void ClearModelsAndDictionaries()
{
    CModelDefStore::Clear();
    for (int32_t i = 0; i < CTextureDictPool::kSlotCount; i++)
        CTextureDictPool::RemoveSlot(i);
    CTextureDictPool::Shutdown();
}

} // namespace testkit
