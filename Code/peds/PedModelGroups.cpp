#include "Code/peds/PedModelGroups.h"

#include "Code/Core/GameRandom.h"
#include "Code/streaming/ResourceStreamer.h"

int16_t CPedModelGroups::models[kGroupCount][kMaxModels];
int32_t CPedModelGroups::counts[kGroupCount];
CModelIdList CCarModelGroups::groups[kGroupCount];
int32_t CCarModelGroups::counts[kGroupCount];

void CModelIdList::Clear()
{
    for (int16_t& id : ids)
        id = -1;
}

int32_t CModelIdList::Count() const
{
    int32_t n = 0;
    while (n < kSize && ids[n] >= 0)
        ++n;
    return n;
}

// INTERIM: an entry drawn at random, used when loaded.
int32_t CModelIdList::PickWeighted() const
{
    const int32_t n = Count();
    if (n == 0)
        return -1;
    const int32_t id = ids[GameRandom() % n];
    return CResourceStreamer::IsModelLoaded(id) ? id : -1;
}

// INTERIM: the first loaded entry.
int32_t CModelIdList::PickLeastUsed(int32_t) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (CResourceStreamer::IsModelLoaded(ids[i]))
            return ids[i];
    return -1;
}

void CPedModelGroups::Clear()
{
    for (int32_t g = 0; g < kGroupCount; ++g) {
        for (int16_t& id : models[g])
            id = -1;
        counts[g] = 0;
    }
}

void CCarModelGroups::Clear()
{
    for (int32_t g = 0; g < kGroupCount; ++g) {
        groups[g].Clear();
        counts[g] = 0;
    }
}
