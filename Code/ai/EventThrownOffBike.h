#pragma once
#include <cstdint>

#include "Code/ai/Event.h"

// Event type 8: a rider thrown off a bike. The responder takes the rider off, throws him and places him beside the
// bike through the three rider operations. Causes: 49 rammed, 53 water, 54 a fall, 0 and 55 a plain dismount.
class CEventThrownOffBike : public CEvent {
public:
    // riderFlags bits.
    static constexpr uint8_t kWasDriver = 1u << 0;
    static constexpr uint8_t kKeepsNoFallRider = 1u << 1;

    CEventThrownOffBike() = default;
    CEventThrownOffBike(CWorldEntity* vehicle, int32_t cause) : cause(static_cast<uint8_t>(cause)), vehicle(vehicle) {}
    // (vehicle, rider velocity, push direction, cause, side, extra int, culprit, push force, extra, flags): flag bit 0
    // goes to riderFlags bit 0 and bit 8 to bit 1.
    CEventThrownOffBike(CWorldEntity* vehicle, const CVec3& velocity, const CVec3& push, int32_t cause, int32_t side,
                        int32_t extraInt, CWorldEntity* culprit, float pushForce, float extra, int32_t flags)
        : riderVelocity(velocity), pushDirection(push), pushForce(pushForce), extra(extra), extraInt(extraInt),
          culprit(culprit), side(static_cast<uint8_t>(side)),
          riderFlags(static_cast<uint8_t>((flags & 1) | ((flags >> 7) & 2))), cause(static_cast<uint8_t>(cause)),
          vehicle(vehicle)
    {
    }
    // Copies keep every field but the seat exit.
    CEventThrownOffBike(const CEventThrownOffBike& o)
        : CEvent(o), riderVelocity(o.riderVelocity), pushDirection(o.pushDirection), pushForce(o.pushForce),
          extra(o.extra), extraInt(o.extraInt), culprit(o.culprit), side(o.side),
          riderFlags(static_cast<uint8_t>(o.riderFlags & 3)), cause(o.cause), doorId(0), vehicle(o.vehicle)
    {
    }
    int32_t TypeId() const override { return 8; }
    int32_t PriorityLevel() const override { return 70; }
    CEvent* Copy() const override { return new CEventThrownOffBike(*this); }
    float SoundLevel() const override { return 60.0f; }
    // The bike's driver (noted in wasDriver) or one of its first three passengers, alive; never for a bike of
    // status 12. A rider who never falls off needs the flag of bit 1.
    bool ConcernsPed(CPedEntity* ped) const override;
    bool IsPlayerCrime() const override { return true; }
    // A cop witness of a player culprit queues crime kind 5.
    void ReportPlayerCrime(CPedEntity* witness) override;
    // Every field but the seat exit; the entities are registered again.
    void CopyFrom(const CEventThrownOffBike& other);

    // Chooses the seat exit and takes the rider out of his seat at once.
    void TakeRiderOff(CPedEntity* rider);
    // Sets the rider's speed and push; answers the fall animation id (191 none).
    int32_t ThrowRider(CPedEntity* rider);
    // Turns the rider and places him beside the bike; false when no free place was found.
    bool PlaceRiderBeside(CPedEntity* rider);

    CVec3 riderVelocity{0.0f, 0.0f, 0.0f};
    CVec3 pushDirection{0.0f, 0.0f, 0.0f};
    float pushForce = 0.0f;
    float extra = 0.0f;
    int32_t extraInt = 0;
    CEventRef culprit;
    uint8_t side = 0;
    mutable uint8_t riderFlags = 0;
    uint8_t cause = 0;
    uint8_t doorId = 0;
    CEventRef vehicle;
};
VRX_EVENT_FITS(CEventThrownOffBike);
