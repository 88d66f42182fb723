#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/ResourceStreamer.h"

// INTERIM: without the gang ped groups only the streamed-ped slots are emptied and the default ped is held; the gang
// models' release and the gang masks' reset come with the groups.
void CResourceStreamer::ReleasePedModelsForCutscene()
{
    ReleaseStreamedPedSlots(CModelGroups::kStreamedPedSlots);
    RequestResource(7, RESFLAG_GAME_HOLD);
}
