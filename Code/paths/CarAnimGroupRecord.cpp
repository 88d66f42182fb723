/*
 * Tells, for one set of vehicle enter and exit animations, which group plays an animation, what
 * ramp value it has and how far its root travels. A vehicle reaches its record through ForVehicle
 * and Get. The bits in stepFlags choose between the record's two groups, and Displacement follows
 * the same choice to find the clip it measures, so the groups and flags must be filled in before
 * the first displacement is asked for.
 */
#include "Code/paths/CarAnimGroupRecord.h"

#include <cstring>

#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

CCarAnimGroupRecord::RootTranslationReader CCarAnimGroupRecord::ms_readRootTranslation =
    CCarAnimGroupRecord::ReadClipRootTranslation;

// Ids that share a bit also share a group, so a new id here must join the bit of its step. The
// highest bit is 17, which keeps the shift in GroupForAnim inside the 32-bit flags.
int32_t CCarAnimGroupRecord::StepBit(int32_t animId)
{
    switch (animId) {
    case 355: case 356: return 1;
    case 357: case 358: return 2;
    case 359: case 360: case 363: return 3;
    case 361: case 362: return 4;
    case 364: case 365: case 366: return 5;
    case 367: case 368: return 6;
    case 369: case 370: return 7;
    case 371: case 372: return 8;
    case 373: case 374: return 9;
    case 375: case 376: return 10;
    case 378: case 379: return 11;
    case 380: case 381: return 12;
    case 382: case 383: return 13;
    case 384: case 385: return 14;
    case 386: return 15;
    case 387: case 388: return 16;
    case 389: case 390: return 17;
    default: return 0;
    }
}

int32_t CCarAnimGroupRecord::GroupForAnim(int32_t animId) const
{
    // With stepFlags 0x10, anim 361 has bit 4, the shift leaves 1 and groupB plays it; anim 359
    // has bit 3 and gets groupA.
    return (stepFlags >> StepBit(animId)) & 1u ? groupB : groupA;
}

float CCarAnimGroupRecord::RampValue(int32_t animId) const
{
    if (animId >= 351 && animId <= 363)
        return rampEnter;
    if (animId >= 373 && animId <= 376)
        return rampGetOut;
    if (animId == 378 || animId == 379)
        return rampJacked;
    if (animId == 384 || animId == 385)
        return rampRollOut;
    if (animId == 387 || animId == 388)
        return rampFallOut;
    return 0.0f;
}

int32_t CCarAnimGroupRecord::DisplacementAnim(int32_t n)
{
    static const int16_t kAnims[kDisplacements] = {359, 361, 363, 373, 375, 378, 379};
    return n >= 1 && n < kDisplacements ? kAnims[n] : 359;
}

CVec3 CCarAnimGroupRecord::Displacement(int32_t n)
{
    if (n < 0 || n >= kDisplacements)
        return CVec3(0.0f, 0.0f, 0.0f);
    CVec3& d = displacement[n];
    // An exact zero vector marks a value not yet read. Once kept, it does not follow later changes
    // to the groups or stepFlags.
    if (d == CVec3(0.0f, 0.0f, 0.0f)) {
        const int32_t anim = DisplacementAnim(n);
        CVec3 t(0.0f, 0.0f, 0.0f);
        if (ms_readRootTranslation && ms_readRootTranslation(GroupForAnim(anim), anim, &t))
            d = t;
    }
    return d;
}

bool CCarAnimGroupRecord::ReadClipRootTranslation(int32_t group, int32_t animId, CVec3* out)
{
    CAnimAssocTemplate* t = CAnimLibrary::GetTemplate(group, animId);
    CAnimClip* clip = t ? t->clip : nullptr;
    if (!clip)
        return false;
    clip->Prepare();
    return RootTranslationOfClip(clip, out);
}

bool CCarAnimGroupRecord::RootTranslationOfClip(const CAnimClip* clip, CVec3* out)
{
    if (!clip || clip->numSequences <= 0 || !clip->sequences)
        return false;
    const CAnimSequence& root = clip->sequences[0];
    if (!root.HasTranslation() || root.numKeys <= 0 || !root.keys)
        return false;
    // The last key holds where the root ends up: with 20 keys, key 19 is read. On the false
    // returns above, out is left untouched.
    const int32_t last = root.numKeys - 1;
    *out = root.IsCompressed() ? root.UnpackTranslation(last) : root.Translation(last);
    return true;
}

CCarAnimGroupRecord& CCarAnimGroupRecord::Get(int32_t index)
{
    CHandlingData& store = CHandlingData::Store();
    // Both -1 and 30 land on record 0, so the reference returned lies inside the table.
    return store.anims[index >= 0 && index < kCount ? index : 0];
}

CCarAnimGroupRecord& CCarAnimGroupRecord::ForVehicle(const CVehicleEntity* vehicle)
{
    return Get(vehicle ? vehicle->EnterExitAnimGroup() : 0);
}

// Zeroing also drops the kept displacements, so they are read from the clips again.
void CCarAnimGroupRecord::ClearAll() { std::memset(CHandlingData::Store().anims, 0, sizeof(CHandlingData::Store().anims)); }
