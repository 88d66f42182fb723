#pragma once
#include <cstdint>

// Up to 23 model ids; -1 marks an empty entry and the filled entries come first.
struct CModelIdList {
    static constexpr int32_t kSize = 23;
    int16_t ids[kSize];

    void Clear();
    int32_t Count() const;
    // INTERIM: the population's weighted pick: an entry drawn at random that is loaded, else -1.
    int32_t PickWeighted() const;
    // INTERIM: the least-used pick: the first loaded entry, else -1.
    int32_t PickLeastUsed(int32_t) const;
};

// The ped model groups of "PEDGRP.DAT": up to 21 model ids and a count per group.
struct CPedModelGroups {
    static constexpr int32_t kGroupCount = 57;
    static constexpr int32_t kMaxModels = 21;

    static int16_t models[kGroupCount][kMaxModels];
    static int32_t counts[kGroupCount];

    static void Clear();
};

// The car groups of "CARGRP.DAT", in the model-list form, and their counts.
struct CCarModelGroups {
    static constexpr int32_t kGroupCount = 34;
    static constexpr int32_t kMaxModels = CModelIdList::kSize;

    static CModelIdList groups[kGroupCount];
    static int32_t counts[kGroupCount];

    static void Clear();
};
