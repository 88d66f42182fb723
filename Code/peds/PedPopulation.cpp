/*
 * Forwards interior ped model requests to the resource streamer and makes the population limit an
 * alias of the spawner's maxPeds.
 */
#include "Code/peds/PedPopulation.h"

#include "Code/peds/PedSpawner.h"
#include "Code/streaming/ResourceStreamer.h"

int32_t& pedPopulationMax = CPedSpawner::maxPeds;

int32_t CPedPopulation::GetInteriorPedModel(int32_t slot) { return CResourceStreamer::GetStreamedPedModel(slot); }

void CPedPopulation::LoadInteriorPedModels(int32_t kind) { CResourceStreamer::StreamInteriorPeds(kind); }
