#pragma once
#include <cstdint>

// Up to 23 model ids; -1 marks an empty entry and the filled entries come first.
struct CModelIdList {
    static constexpr int32_t kSize = 23;
    int16_t ids[kSize];

    void Clear();
    // Entries before the first negative one (0..23).
    int32_t Count() const;
    int32_t Get(int32_t index) const { return index >= 0 && index < kSize ? ids[index] : -1; }
    // Into the first empty entry; nothing when the list is full.
    void Add(int32_t model);
    // The first equal entry goes and the later ones move up; nothing when absent.
    void Remove(int32_t model);
    // Descending vehicle priority, stable.
    void SortByPriority();
    // The entry used by the fewest instances (ties to the smaller priority); -1 when the limit is below that entry's
    // priority or the list is empty.
    int32_t FindLeastUsed(int32_t limit) const;
    // A frequency-weighted draw; -1 when nothing can be drawn or ten draws were refused.
    int32_t PickWeighted(bool avoidCommon, bool roadClassesOnly) const;
    // INTERIM: the traffic's weighted pick: an entry drawn at random that is loaded, else -1.
    int32_t PickWeighted() const;
    // INTERIM: the traffic's least-used pick: the first loaded entry, else -1.
    int32_t PickLeastUsed(int32_t) const;
};

// The ped model groups of "PEDGRP.DAT": up to 21 model ids and a count per group.
struct CPedModelGroups {
    static constexpr int32_t kGroupCount = 57;
    static constexpr int32_t kMaxModels = 21;

    static int16_t models[kGroupCount][kMaxModels];
    static int32_t counts[kGroupCount];

    static void Clear();
    // The group's model count, clamped to 0..21; 0 for a group outside the table.
    static int32_t CountOf(int32_t group);
};

// The car groups of "CARGRP.DAT", in the model-list form, and their counts.
struct CCarModelGroups {
    static constexpr int32_t kGroupCount = 34;
    static constexpr int32_t kMaxModels = CModelIdList::kSize;

    static CModelIdList groups[kGroupCount];
    static int32_t counts[kGroupCount];

    static void Clear();
};
