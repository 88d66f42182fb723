/*
 * Gives fixed clips a task type each, so a ped's reaction or gesture can be started without
 * passing anim ids about. A concrete class holds two constants, its type id and anim id, and hands
 * them to one of two bases: one for clips that run as the plain anim task does, one for clips
 * limited by a duration. A copy is built afresh from those constants, plus the duration for a
 * timed task. Saving goes through the base's WriteNamedRecord, called with the class's own id.
 */
#pragma once
#include <cstdint>

#include "Code/tasks/AnimTasks.h"

// The named anims: one clip of the standard anim group (group 0) each, with a fixed anim id, type id and blend (4.0
// in; the timed ones -4.0 out), so that they can be duplicated, saved and rebuilt from their type id alone (plus the
// duration for the timed ones). Playing, ending and aborting are the bases'.

// Base of the members on the plain anim task.
class CTaskSimpleNamedAnim : public CTaskSimplePlayAnim {
public:
    // Handed to the anim task as its blend value, so a change here alters how all the untimed
    // classes below blend in.
    static constexpr float kBlendDelta = 4.0f;

    // Fixes the group and the blend, which leaves a derived class to supply its anim id, type id
    // and tag. Both ids are int32_t, so swapping them still builds: the anim id comes first.
    CTaskSimpleNamedAnim(int32_t anim, int32_t type, const char* nameTag)
        : CTaskSimplePlayAnim(0, anim, type, nameTag, false, kBlendDelta)
    {
    }
    // The family's own query; no member answers true.
    virtual bool IsAmbientAnim() const { return false; }

protected:
    // The type id, then nothing more (the mismatch is only formatted).
    void WriteNamedRecord(int32_t classType) const;
};

// Base of the members on the timed anim task.
class CTaskSimpleNamedAnimTimed : public CTaskSimplePlayAnimTimed {
public:
    static constexpr float kBlendDelta = 4.0f;
    // Equal in size to kBlendDelta and opposite in sign: the one raises the clip's blend, the
    // other lowers it.
    static constexpr float kBlendOutDelta = -4.0f;

    // The duration sits between the two ids here, unlike in the untimed base. All three are
    // int32_t, so a wrong order builds without complaint and plays another clip for another time.
    CTaskSimpleNamedAnimTimed(int32_t anim, int32_t durationMs, int32_t type, const char* nameTag)
        : CTaskSimplePlayAnimTimed(0, anim, durationMs, type, nameTag, false, kBlendDelta, kBlendOutDelta)
    {
    }
    // Declared a second time because this base does not derive from CTaskSimpleNamedAnim. A caller
    // needs the right one of the two bases to ask the question.
    virtual bool IsAmbientAnim() const { return false; }

protected:
    // The type id, then the duration when the task answers the class's id.
    void WriteNamedRecord(int32_t classType) const;
};

// Type 229, anim 13.
class CTaskSimpleHailTaxi : public CTaskSimpleNamedAnim {
public:
    // Type ids end up in save records, so renumbering one changes what an existing save means.
    static constexpr int32_t kTypeId = 229;
    // CTaskSimpleHailTaxiAndPause plays this same clip with a time limit; a change of clip
    // probably concerns both.
    static constexpr int32_t kAnimId = 13;

    CTaskSimpleHailTaxi() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HailTaxi") {}
    // The copy comes from the default constructor, so it carries no playback progress and begins
    // the clip from its start.
    CTask* Duplicate() const override { return new CTaskSimpleHailTaxi; }
    // The class passes its own id, which the base compares with the id the task answers at run
    // time.
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 403, anim 34.
class CTaskSimpleHitFromBack : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 403;
    // The clips of the four HitFrom classes do not follow the order of their type ids: types 403,
    // 404, 405 and 406 use clips 34, 32, 33 and 35. Neither number can be worked out from the
    // other by a fixed offset.
    static constexpr int32_t kAnimId = 34;

    CTaskSimpleHitFromBack() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitFromBack") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitFromBack; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 404, anim 32.
class CTaskSimpleHitFromFront : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 404;
    static constexpr int32_t kAnimId = 32;

    CTaskSimpleHitFromFront() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitFromFront") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitFromFront; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 405, anim 33.
class CTaskSimpleHitFromLeft : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 405;
    static constexpr int32_t kAnimId = 33;

    CTaskSimpleHitFromLeft() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitFromLeft") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitFromLeft; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 406, anim 35.
class CTaskSimpleHitFromRight : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 406;
    static constexpr int32_t kAnimId = 35;

    CTaskSimpleHitFromRight() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitFromRight") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitFromRight; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 407, anim 30.
class CTaskSimpleHitByGunFromRear : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 407;
    // The gunshot set mirrors the HitFrom set side by side. A gunshot type id is 4 above its
    // HitFrom counterpart and its clip is 4 below: from the rear 407 and 30 against 403 and 34,
    // from the right 410 and 31 against 406 and 35.
    static constexpr int32_t kAnimId = 30;

    CTaskSimpleHitByGunFromRear() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitByGunFromRear") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitByGunFromRear; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 408, anim 28.
class CTaskSimpleHitByGunFromFront : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 408;
    static constexpr int32_t kAnimId = 28;

    CTaskSimpleHitByGunFromFront() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitByGunFromFront") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitByGunFromFront; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 409, anim 29.
class CTaskSimpleHitByGunFromLeft : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 409;
    static constexpr int32_t kAnimId = 29;

    CTaskSimpleHitByGunFromLeft() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitByGunFromLeft") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitByGunFromLeft; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 410, anim 31.
class CTaskSimpleHitByGunFromRight : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 410;
    static constexpr int32_t kAnimId = 31;

    CTaskSimpleHitByGunFromRight() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitByGunFromRight") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitByGunFromRight; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 411, anim 38.
class CTaskSimpleHitWall : public CTaskSimpleNamedAnim {
public:
    // Follows directly on the gunshot types by number, but has no side: one clip serves whatever
    // the direction.
    static constexpr int32_t kTypeId = 411;
    static constexpr int32_t kAnimId = 38;

    CTaskSimpleHitWall() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitWall") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitWall; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 412, anim 143.
class CTaskSimpleCower : public CTaskSimpleNamedAnim {
public:
    // Untimed, although its neighbour in both numbers, CTaskSimpleHandsUp with type 413 and clip
    // 142, takes a duration.
    static constexpr int32_t kTypeId = 412;
    static constexpr int32_t kAnimId = 143;

    CTaskSimpleCower() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "Cower") {}
    CTask* Duplicate() const override { return new CTaskSimpleCower; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 414, anim 40.
class CTaskSimpleHitFromBehind : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 414;
    // A different clip and type from CTaskSimpleHitFromBack, which has 403 and 34. The names are
    // close, so check the id when choosing between them.
    static constexpr int32_t kAnimId = 40;

    CTaskSimpleHitFromBehind() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "HitFromBehind") {}
    CTask* Duplicate() const override { return new CTaskSimpleHitFromBehind; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 420, anim 151.
class CTaskSimpleUseAtm : public CTaskSimpleNamedAnim {
public:
    // Types 420 and 421 are untimed while 419 and 422 on either side are timed. A range of type
    // ids therefore does not tell whether a record carries a duration; that has to be decided type
    // by type.
    static constexpr int32_t kTypeId = 420;
    static constexpr int32_t kAnimId = 151;

    CTaskSimpleUseAtm() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "UseAtm") {}
    CTask* Duplicate() const override { return new CTaskSimpleUseAtm; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 421, anim 135.
class CTaskSimpleScratchHead : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 421;
    static constexpr int32_t kAnimId = 135;

    CTaskSimpleScratchHead() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "ScratchHead") {}
    CTask* Duplicate() const override { return new CTaskSimpleScratchHead; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 423, anim 152.
class CTaskSimpleAbseil : public CTaskSimpleNamedAnim {
public:
    static constexpr int32_t kTypeId = 423;
    // Follows CTaskSimpleUseAtm's clip 151 by number, while their type ids 420 and 423 are three
    // apart.
    static constexpr int32_t kAnimId = 152;

    CTaskSimpleAbseil() : CTaskSimpleNamedAnim(kAnimId, kTypeId, "Abseil") {}
    CTask* Duplicate() const override { return new CTaskSimpleAbseil; }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 279, anim 13, for at most the duration.
class CTaskSimpleHailTaxiAndPause : public CTaskSimpleNamedAnimTimed {
public:
    static constexpr int32_t kTypeId = 279;
    static constexpr int32_t kAnimId = 13;

    // The single int argument is why this is explicit: a bare number can't turn into a task by
    // accident.
    explicit CTaskSimpleHailTaxiAndPause(int32_t durationMs) : CTaskSimpleNamedAnimTimed(kAnimId, durationMs, kTypeId, "HailTaxiAndPause") {}
    // Passes on the duration the task holds, but no elapsed time, so the copy is given that whole
    // duration again.
    CTask* Duplicate() const override { return new CTaskSimpleHailTaxiAndPause(duration); }
    // Reaches the timed base's WriteNamedRecord, which hides nothing from the caller but adds the
    // duration after the id.
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 413, anim 142, for at most the duration.
class CTaskSimpleHandsUp : public CTaskSimpleNamedAnimTimed {
public:
    static constexpr int32_t kTypeId = 413;
    // The ped that isn't the leader in CTaskComplexPartnerShove plays this same clip of group 0
    // through the plain anim task, so it isn't tied to this type.
    static constexpr int32_t kAnimId = 142;

    explicit CTaskSimpleHandsUp(int32_t durationMs) : CTaskSimpleNamedAnimTimed(kAnimId, durationMs, kTypeId, "HandsUp") {}
    CTask* Duplicate() const override { return new CTaskSimpleHandsUp(duration); }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 416, anim 12, for at most the duration.
class CTaskSimpleChat : public CTaskSimpleNamedAnimTimed {
public:
    static constexpr int32_t kTypeId = 416;
    static constexpr int32_t kAnimId = 12;

    // The partner tasks lean on this one with two kinds of duration. Small talk passes a few
    // seconds, such as 3000 to 6999 ms in a greeting, while a conversation line passes 999999 ms,
    // over 16 minutes, and is ended by an abort.
    explicit CTaskSimpleChat(int32_t durationMs) : CTaskSimpleNamedAnimTimed(kAnimId, durationMs, kTypeId, "Chat") {}
    CTask* Duplicate() const override { return new CTaskSimpleChat(duration); }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 419, anim 48, for at most the duration.
class CTaskSimpleDetonate : public CTaskSimpleNamedAnimTimed {
public:
    static constexpr int32_t kTypeId = 419;
    static constexpr int32_t kAnimId = 48;

    explicit CTaskSimpleDetonate(int32_t durationMs) : CTaskSimpleNamedAnimTimed(kAnimId, durationMs, kTypeId, "Detonate") {}
    // As with the other timed classes, the duration is the one value a copy needs beyond the
    // class's constants.
    CTask* Duplicate() const override { return new CTaskSimpleDetonate(duration); }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Type 422, anim 9, for at most the duration.
class CTaskSimpleLookAbout : public CTaskSimpleNamedAnimTimed {
public:
    static constexpr int32_t kTypeId = 422;
    // The lowest clip number in this family; the order of the classes follows their type ids
    // within each base, apart from the clips.
    static constexpr int32_t kAnimId = 9;

    explicit CTaskSimpleLookAbout(int32_t durationMs) : CTaskSimpleNamedAnimTimed(kAnimId, durationMs, kTypeId, "LookAbout") {}
    CTask* Duplicate() const override { return new CTaskSimpleLookAbout(duration); }
    void WriteSave() const override { WriteNamedRecord(kTypeId); }
};

// Tasks live in pool slots of one fixed size, so a class that outgrows its slot has to stop the
// build here. A member added to either base enlarges all the classes on it, and a new class needs
// a line of its own.
static_assert(sizeof(CTaskSimpleHailTaxi) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitFromBack) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitFromFront) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitFromLeft) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitFromRight) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitByGunFromRear) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitByGunFromFront) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitByGunFromLeft) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitByGunFromRight) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitWall) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCower) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHitFromBehind) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleUseAtm) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleScratchHead) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleAbseil) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHailTaxiAndPause) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleHandsUp) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleChat) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleDetonate) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleLookAbout) <= CEntityPools::kTaskSlotSize);
