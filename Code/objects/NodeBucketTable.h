#pragma once
#include <cstdint>

// One list bucket: the first and last node of a list and its length.
struct CNodeBucket {
    void* head = nullptr;
    void* tail = nullptr;
    int32_t count = 0;
};

// The 178 list buckets the model material plug-ins keep their node lists in.
class CNodeBucketTable {
public:
    static constexpr int32_t kCount = 178;
    using Bucket = CNodeBucket;

    // Entry 0..177; null for any other index.
    static Bucket* GetBucket(int32_t index) { return index >= 0 && index < kCount ? &ms_buckets[index] : nullptr; }

    inline static Bucket ms_buckets[kCount];
};
