#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CAnimClip;
class CVehicleEntity;

// The enter and exit animation ids: index within a vehicle animation group is id - 351.
enum : int32_t {
    CAR_ANIM_FIRST = 351,
    CAR_ANIM_LAST = 390,
    CAR_ANIM_GROUP_FIRST = 88,   // the standard group; the 30 vehicle groups are 88 to 117
};

// One of the 30 enter/exit animation types a vehicle names through its handling record: which animation group plays
// each step of getting in and out, the type's options, ramps, door-swing windows and the cached root displacements of
// its main anims. The handling file fills the records field by field.
struct CCarAnimGroupRecord {
    static constexpr int32_t kCount = 30;
    static constexpr int32_t kDisplacements = 7;

    // options bits.
    static constexpr int32_t kNoCloseFromOutside = 0x1;
    static constexpr int32_t kNoCloseFromInside = 0x2;
    static constexpr int32_t kNarrowSeatWindow = 0x8;
    static constexpr int32_t kLockedDoorBlend = 0x20;
    static constexpr int32_t kNoOpenDoor = 0x40;

    uint8_t groupA;    // group of a step whose bit is clear
    uint8_t groupB;    // group of a step whose bit is set
    uint8_t unused[2];
    uint32_t stepFlags;
    int32_t options;
    float rampEnter;     // 351-363
    float rampRollOut;   // 384, 385
    float rampGetOut;    // 373-376
    float rampJacked;    // 378, 379
    float rampFallOut;   // 387, 388
    float doorSwingStart[4];   // open, close from inside, get out, close from outside
    float doorSwingEnd[4];
    CVec3 displacement[kDisplacements];   // anims 359, 361, 363, 373, 375, 378, 379; zero until computed

    // The step bit (0-17) of an enter/exit anim id; 0 for ids outside 355 to 390.
    static int32_t StepBit(int32_t animId);
    int32_t GroupForAnim(int32_t animId) const;
    // 0 for anims without a ramp.
    float RampValue(int32_t animId) const;
    // The root displacement n (0-6) of the record's main anims, read from its clip on first use and kept; zero when
    // the clip gives none (read again next time) or n lies outside 0-6.
    CVec3 Displacement(int32_t n);
    // The anim whose displacement index n holds.
    static int32_t DisplacementAnim(int32_t n);

    // The table of 30 records (held with the handling records).
    static CCarAnimGroupRecord& Get(int32_t index);
    // The record the vehicle's handling names; record 0 for an index outside the table.
    static CCarAnimGroupRecord& ForVehicle(const CVehicleEntity* vehicle);
    // Zeroes all 30 records (start-up).
    static void ClearAll();

    // Reads the root translation of the last keyframe of the clip of (group, anim); false when the clip is missing or
    // carries no root translation. Tests replace it to count keyframe reads.
    using RootTranslationReader = bool (*)(int32_t group, int32_t animId, CVec3* out);
    static bool ReadClipRootTranslation(int32_t group, int32_t animId, CVec3* out);
    static RootTranslationReader ms_readRootTranslation;
    // The translation of the last key of a clip's root track; false without one.
    static bool RootTranslationOfClip(const CAnimClip* clip, CVec3* out);
};
static_assert(sizeof(CCarAnimGroupRecord) == 37 * 4);
