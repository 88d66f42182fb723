/*
 * Fills and edits the gangs' weapon table and picks a ped model for a gang from its model group.
 */
#include "Code/peds/GangInfo.h"

#include "Code/Core/GameRandom.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedSpawner.h"
#include "Code/streaming/ResourceStreamer.h"

CGangInfo CGangInfo::gangs[kGangCount];

void CGangInfo::Init()
{
    struct Row {
        int32_t gang;
        int32_t a, b, c;
    };
    static constexpr Row kRows[] = {
        {0, 22, 28, 0}, {1, 22, 0, 0}, {2, 22, 0, 0}, {4, 22, 28, 0}, {5, 24, 0, 0}, {6, 22, 30, 0}, {7, 22, 28, 0},
    };
    for (const Row& r : kRows) {
        gangs[r.gang].weapons[0] = r.a;
        gangs[r.gang].weapons[1] = r.b;
        gangs[r.gang].weapons[2] = r.c;
    }
}

void CGangInfo::SetWeapons(int32_t gang, int32_t weapon1, int32_t weapon2, int32_t weapon3)
{
    if (gang < 0 || gang >= kGangCount)
        return;
    const int32_t w[3] = {weapon1, weapon2, weapon3};
    for (int32_t i = 0; i < 3; ++i)
        if (w[i] >= 0)
            gangs[gang].weapons[i] = w[i];
}

int32_t CPedEntity::ChooseGangModel(int32_t gang)
{
    if (gang < 0 || gang >= CGangInfo::kGangCount)
        return -1;
    // Gangs 0 to 9 use rows 18 to 27.
    const int32_t group = CPedSpawner::GroupForRow(18 + gang);
    if (group < 0)
        return -1;
    const int32_t count = CPedModelGroups::CountOf(group);
    if (count <= 0)
        return -1;
    // Any value but 255 selects the group's first model, without the loaded test made below.
    if (CGangInfo::gangs[gang].preferredModel != 255)
        return CPedModelGroups::models[group][0];
    const int32_t start = static_cast<int32_t>(static_cast<uint32_t>(GameRandom()) % static_cast<uint32_t>(count));
    // A step of count - 1 walks backwards modulo count: with 5 models and start 1 the order is 1,
    // 0, 4, 3, 2. Either direction tries each model once.
    const int32_t step = (GameRandom() & 1) ? 1 : count - 1;
    for (int32_t i = 0, k = start; i < count; ++i, k = (k + step) % count) {
        const int32_t model = CPedModelGroups::models[group][k];
        if (CResourceStreamer::IsModelLoaded(model))
            return model;
    }
    // Reached when no model of the group is loaded, so callers must be ready for -1 even for a
    // valid gang.
    return -1;
}
