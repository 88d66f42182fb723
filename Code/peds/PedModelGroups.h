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
    // A frequency-weighted draw; -1 when nothing can be drawn or ten draws were refused. A draw is refused for a
    // model the mission script holds back, one loaded but still purgeable, and with avoid common one used 3 times.
    int32_t PickWeighted(bool avoidCommon, bool roadClassesOnly) const;
    // A weighted draw among the loaded car models of a car group; -1 when none can be drawn.
    static int32_t PickFromGroup(int32_t group);
    // A loaded car model of groups 0..9 from a random start, else the first loaded car that is not big, a moped or
    // a motorbike, else a police car.
    static int32_t PickRandomCarModel();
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
