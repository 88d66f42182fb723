#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CWorldEntity;

// Where a seeking ped should walk to reach an entity: one small strategy object per kind, held inside the seek task.
class CSeekTargetPoint {
public:
    virtual ~CSeekTargetPoint() = default;
    virtual void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const = 0;
};

// Sub-type 0. It names no point of its own; the entity's position is taken so that a seek of this kind (built only
// from saves and copies) has a defined target.
class CSeekPosCalculator : public CSeekTargetPoint {
public:
    void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const override;
};

// Sub-type 1: the entity's position.
class CSeekPosCalculatorEntity : public CSeekTargetPoint {
public:
    void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const override;
};

// Sub-type 2: at the radius from the entity, the angle turned from straight behind it.
class CSeekTargetPointRadial : public CSeekTargetPoint {
public:
    float radius = 0.0f;
    float angle = 0.0f;   // radians

    CSeekTargetPointRadial() = default;
    CSeekTargetPointRadial(float r, float a) : radius(r), angle(a) {}
    void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const override;
};

// Sub-type 3: the entity's position plus a world offset.
class CSeekTargetPointOffset : public CSeekTargetPoint {
public:
    CVec3 offset;

    CSeekTargetPointOffset() = default;
    explicit CSeekTargetPointOffset(const CVec3& o) : offset(o) {}
    void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const override;
};

// Sub-type 4: the point of the entity's box outline nearest to the ped.
class CSeekTargetPointBoxNearest : public CSeekTargetPoint {
public:
    void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const override;
};

// Sub-type 5: a point beside one of the six places along the long sides of the entity's box.
class CSeekTargetPointBoxSide : public CSeekTargetPoint {
public:
    int32_t side = 0;

    CSeekTargetPointBoxSide() = default;
    explicit CSeekTargetPointBoxSide(int32_t s) : side(s) {}
    void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const override;
};

// Sub-type 6: the entity's position moved clear of vehicles and peds.
class CSeekTargetPointEntity : public CSeekTargetPoint {
public:
    void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const override;
};

// Sub-type 7: a stored world point.
class CSeekTargetPointFixed : public CSeekTargetPoint {
public:
    CVec3 point;

    CSeekTargetPointFixed() = default;
    explicit CSeekTargetPointFixed(const CVec3& p) : point(p) {}
    void ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const override;
};
