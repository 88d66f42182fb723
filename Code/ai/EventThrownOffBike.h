#pragma once
#include <cstdint>

#include "Code/ai/Event.h"

// INTERIM: event type 8, a rider thrown off a bike: the bike and the cause (a weapon type or an impact code), and
// the full constructor's values kept as given; its tests keep the base behaviour.
class CEventThrownOffBike : public CEvent {
public:
    CEventThrownOffBike(CWorldEntity* vehicle, int32_t cause) : vehicle(vehicle), cause(cause) {}
    // (vehicle, rider velocity, push direction, cause, side, extra int, culprit, push force, extra, flags): flag bit 0
    // goes to riderFlags bit 0 and bit 8 to bit 1.
    CEventThrownOffBike(CWorldEntity* vehicle, const CVec3& velocity, const CVec3& push, int32_t cause, int32_t side,
                        int32_t extraInt, CWorldEntity* culprit, float pushForce, float extra, int32_t flags)
        : vehicle(vehicle), cause(cause), riderVelocity(velocity), pushDirection(push), pushForce(pushForce),
          extra(extra), extraInt(extraInt), culprit(culprit), side(static_cast<uint8_t>(side)),
          riderFlags(static_cast<uint8_t>((flags & 1) | ((flags >> 7) & 2)))
    {
    }
    int32_t TypeId() const override { return 8; }
    int32_t PriorityLevel() const override { return 70; }
    CEvent* Copy() const override { return new CEventThrownOffBike(*this); }
    float SoundLevel() const override { return 60.0f; }
    CEventRef vehicle;
    int32_t cause;
    CVec3 riderVelocity{0.0f, 0.0f, 0.0f};
    CVec3 pushDirection{0.0f, 0.0f, 0.0f};
    float pushForce = 0.0f;
    float extra = 0.0f;
    int32_t extraInt = 0;
    CEventRef culprit;
    uint8_t side = 0;
    uint8_t riderFlags = 0;
};
VRX_EVENT_FITS(CEventThrownOffBike);
