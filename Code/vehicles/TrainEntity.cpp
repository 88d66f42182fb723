#include "Code/vehicles/TrainEntity.h"

// INTERIM: no track tables are read yet.
void CTrainEntity::LoadTracks() {}
// INTERIM: no track tables are read yet.
void CTrainEntity::FreeTracks() {}
