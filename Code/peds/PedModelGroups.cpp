#include "Code/peds/PedModelGroups.h"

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
