#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// One dynamic-object record of "DATA\\OBJECT.DAT"; a model definition refers to one by its object tuning index.
// The values' meanings belong to the object code.
struct CObjectTuning {
    float value1;
    float value2;
    float value3;
    float value4;
    float derived;   // value 1 x 0.008 x (100 / file field 6)
    float value6;
    float value7;
    uint8_t byte1, byte2, byte3, byte4;
    uint8_t effectKind;
    CVec3 effectOffset;
    // The effect blueprint named on the line when the effect kind is 1 or more, else empty. Records compare by
    // this name, which stands for the blueprint it selects.
    char effectBlueprint[24];
    float value11, value12, value13, value14, value15;
    int32_t value16;
    uint8_t byte5;

    bool SameAs(const CObjectTuning& other) const;
};

// The 160 records: five defaults, then the distinct lines of the file.
class CObjectTuningStore {
public:
    static constexpr int32_t kCapacity = 160;
    static constexpr int32_t kDefaultCount = 5;

    static CObjectTuning ms_records[kCapacity];
    static int32_t ms_count;   // records in use, the defaults included

    // Writes the five defaults; the next free record is 5.
    static void WriteDefaults();
    static const CObjectTuning* Get(int32_t index)
    {
        return index >= 0 && index < ms_count ? &ms_records[index] : nullptr;
    }
};
