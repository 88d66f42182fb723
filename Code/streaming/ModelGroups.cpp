#include "Code/streaming/ModelGroups.h"

#include <initializer_list>

#include "Code/streaming/ResourceStreamer.h"

int32_t CModelGroups::streamedPeds[kStreamedPedSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
int32_t CModelGroups::streamedPedCount = 0;
int32_t CModelGroups::currentTown = 0;
int32_t CModelGroups::specialFlag = 0;

namespace {

// Police ped and car by town; column 4 is the alternate pair.
const int32_t kPolicePeds[5] = {283, 280, 281, 282, 284};
const int32_t kPoliceCars[5] = {599, 596, 597, 598, 523};

void EmptySlot(int32_t slot)
{
    int32_t& model = CModelGroups::streamedPeds[slot];
    if (model >= 0)
        CResourceStreamer::ReleaseGameHold(model);
    model = -1;
}

} // namespace

void CModelGroups::Init()
{
    for (int32_t& model : streamedPeds)
        model = -1;
    streamedPedCount = 0;
}

void CModelGroups::SetSpecialFlag(int32_t value) { specialFlag = value; }

bool CResourceStreamer::IsModelLoaded(int32_t id) { return GetRecord(id).state == RESSTATE_LOADED; }

void CResourceStreamer::RequestDefaultPedAndCops()
{
    RequestResource(7, RESFLAG_GAME_HOLD);
    const int32_t town = CModelGroups::currentTown >= 0 && CModelGroups::currentTown < 4 ? CModelGroups::currentTown : 0;
    RequestResource(kPolicePeds[town], RESFLAG_GAME_HOLD);
    RequestResource(kPoliceCars[town], RESFLAG_GAME_HOLD);
}

void CResourceStreamer::RequestStartModels()
{
    for (int32_t id : {346, 334, 345})
        RequestResource(id, RESFLAG_GAME_HOLD);
}

int32_t CResourceStreamer::ChooseCopPedModel()
{
    const int32_t town = CModelGroups::currentTown;
    if (town >= 0 && town < 4 && IsModelLoaded(kPolicePeds[town]))
        return kPolicePeds[town];
    for (int32_t t = 0; t < 4; ++t)
        if (IsModelLoaded(kPolicePeds[t]))
            return kPolicePeds[t];
    return -1;
}

int32_t CResourceStreamer::GetStreamedPedModel(int32_t n)
{
    for (int32_t i = 0; i < CModelGroups::kStreamedPedSlots; ++i) {
        const int32_t model = CModelGroups::streamedPeds[(n + i) & 7];
        if (model >= 0 && IsModelLoaded(model))
            return model;
    }
    return 7;
}

void CResourceStreamer::SetStreamedPedModels(const int32_t (&ids)[8])
{
    for (int32_t slot = 0; slot < CModelGroups::kStreamedPedSlots; ++slot) {
        if (ids[slot] >= 0) {
            EmptySlot(slot);
            CModelGroups::streamedPeds[slot] = ids[slot];
            RequestResource(ids[slot], RESFLAG_KEEP);
        } else if (ids[slot] == -2) {
            EmptySlot(slot);
        }
    }
}

void CResourceStreamer::ReleaseStreamedPedSlots(int32_t n)
{
    for (int32_t slot = 0; slot < n && slot < CModelGroups::kStreamedPedSlots; ++slot)
        EmptySlot(slot);
}
