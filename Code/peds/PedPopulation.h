#pragma once
#include <cstdint>

// Upper limit of the ped population: the population's max peds.
extern int32_t& pedPopulationMax;

// The population's interior ped models, kept in the streamer's eight streamed-ped slots.
class CPedPopulation {
public:
    // The model of the interior ped slot (0-7), or of the next slot whose model is loaded.
    static int32_t GetInteriorPedModel(int32_t slot);
    // Requests the interior ped models of a group kind (0 house, 1 shop, 2 office) with the keep flag.
    static void LoadInteriorPedModels(int32_t kind);
};
