#include "Code/streaming/StreamingServicesInterim.h"

#include "Code/Core/AppEvents.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/streaming/ResourceStreamer.h"

uint8_t CResourceStreamer::loadingRedraw = 0;

// INTERIM: nothing held by the collision-file store yet.
void CCollisionFileStore::Shutdown() {}
// INTERIM: no collision shapes are listed yet.
void CCollisionShapeStore::FreeAll() {}
// INTERIM: no static world is loaded around the player yet.
void CStaticWorld::LoadAroundPlayer() {}

// INTERIM: queued requests stay queued.
void CResourceStreamer::FlushRequests() {}
// INTERIM: unused resources stay loaded.
void CResourceStreamer::RemoveAllUnused() {}
