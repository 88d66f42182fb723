#pragma once
#include <cstdint>

// INTERIM: the 40 effect records, made on the first call only; nothing is kept in them yet.
class CEffectRecords {
public:
    inline static int32_t created = 0;
    static void Create()
    {
        if (!created)
            created = 40;
    }
};
